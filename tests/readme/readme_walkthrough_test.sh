#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the README's command-line walk-through as a reader would paste it: the code block after
# each "<!-- walkthrough -->" line, in order, in one shell, in an empty folder, with the built
# programs on PATH. Any command that fails fails the test.
#   readme_walkthrough_test.sh README.md BIN_DIR
set -euo pipefail
readme="$1"
bin="$(cd "$2" && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The blocks: indented by four blanks (blank lines inside belong to the block) or fenced.
awk '
  /^<!-- walkthrough -->[ \t]*$/ { want = 1; next }
  want && !inside && /^[ \t]*$/ { next }
  want && !inside && /^```/ { inside = "fence"; printf "\n# --- README line %d\n", NR; next }
  want && !inside && /^    / { inside = "indent"; printf "\n# --- README line %d\n", NR }
  want && !inside { printf "walkthrough marker without a code block before README line %d\n", NR > "/dev/stderr"; exit 1 }
  inside == "fence" && /^```/ { inside = ""; want = 0; next }
  inside == "fence" { print; next }
  inside == "indent" && (/^    / || /^[ \t]*$/) { sub(/^    /, ""); print; next }
  inside == "indent" { inside = ""; want = 0 }
' "$readme" >"$scratch/steps.sh" || fail "the README's walk-through blocks cannot be read"
[ "$(grep -c '^# --- README line' "$scratch/steps.sh")" -ge 5 ] ||
  fail "fewer walk-through blocks than expected in $readme"

# The walk-through runs on what scripts/run installs: a tool it uses besides the project's
# programs and the shell's own is in the build's package list.
build_packages="$(source "$(dirname "$readme")/scripts/common.sh" &&
  echo " ${CORVANE_BUILD_PACKAGES[*]} ")"
for tool in jq; do
  if grep -qE "(^|[|] *)$tool " "$scratch/steps.sh" && [[ "$build_packages" != *" $tool "* ]]; then
    fail "the walk-through uses $tool, which scripts/run does not install"
  fi
done

mkdir -p "$scratch/work" "$scratch/home" "$scratch/config" "$scratch/runtime"
chmod 700 "$scratch/runtime"
{
  echo 'set -eo pipefail'
  # A step that fails leaves no simulator behind.
  echo 'trap '\''kill $(jobs -p) 2>/dev/null || true'\'' EXIT'
  echo 'set -x'
  cat "$scratch/steps.sh"
} >"$scratch/walkthrough.sh"

status=0
(cd "$scratch/work" &&
  env PATH="$bin:$PATH" HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" \
    XDG_RUNTIME_DIR="$scratch/runtime" bash "$scratch/walkthrough.sh" </dev/null) ||
  status=$?
if [ "$status" -ne 0 ]; then
  echo "--- the walk-through as run:" >&2
  cat -n "$scratch/walkthrough.sh" >&2
  fail "a README walk-through step exited with $status (the step is the last + line above)"
fi
echo "README walk-through passed"
