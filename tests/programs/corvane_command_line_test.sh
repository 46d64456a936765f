#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The window program answers on the command line like any other program: --help and
# --version print and exit without a display; without a display, or with one that does not
# answer, it says so in one line and exits 1 (Qt alone would abort); an unknown --option is a
# usage error.
#   corvane_command_line_test.sh PATH_TO_CORVANE
set -uo pipefail
corvane="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# Runs the program in a bare environment plus the given variables: sets out, err, status.
run() {
  local vars=("$@")
  local args=()
  while [ ${#vars[@]} -gt 0 ] && [ "${vars[-1]}" != "--" ]; do
    args=("${vars[-1]}" "${args[@]}")
    unset 'vars[-1]'
  done
  unset 'vars[-1]'
  env -i PATH=/usr/bin:/bin HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" \
    XDG_RUNTIME_DIR="$scratch/runtime" "${vars[@]}" "$corvane" "${args[@]}" \
    >"$scratch/out" 2>"$scratch/err" </dev/null
  status=$?
  out="$(cat "$scratch/out")"
  err="$(cat "$scratch/err")"
}
mkdir -p "$scratch/home" "$scratch/config" "$scratch/runtime"
chmod 700 "$scratch/runtime"

# name | variables -- arguments | status | what stdout holds | what stderr holds (one line)
run -- --help
[ "$status" -eq 0 ] || fail "--help exit $status"
grep -q '^Usage: corvane ' <<<"$out" || fail "--help usage line: $out"
grep -q '/target=MODEL' <<<"$out" || fail "--help lists the slash options"
grep -q 'vtr-316' <<<"$out" || fail "--help lists the target models"
[ -z "$err" ] || fail "--help wrote on stderr: $err"

run -- /targ=vtr-316 --version
[ "$status" -eq 0 ] || fail "--version exit $status"
grep -qE '^corvane \(Corvane\) [0-9]+\.[0-9]+\.[0-9]+$' <<<"$(head -n 1 <<<"$out")" ||
  fail "--version: $out"

# A full stdout is an error, never a silent success.
if [ -w /dev/full ]; then
  env -i "$corvane" --help >/dev/full 2>/dev/null
  [ $? -ne 0 ] || fail "--help into a full disk exited 0"
fi

check_one_line_exit1() {
  local what="$1" pattern="$2"
  [ "$status" -eq 1 ] || fail "$what: exit $status (stderr: $err)"
  [ "$(grep -c . <<<"$err")" -eq 1 ] || fail "$what: not one line on stderr: $err"
  grep -q "$pattern" <<<"$err" || fail "$what: message: $err"
  [ -z "$out" ] || fail "$what: wrote on stdout: $out"
}

run -- /targ=vtr-316
check_one_line_exit1 "no display" '^corvane: no display'

# A display that does not answer: Qt's platform plugin gives up.
run DISPLAY=:87 -- /targ=vtr-316
check_one_line_exit1 "display :87 that is not there" '^corvane: cannot open the window'

# A platform that does not exist.
run QT_QPA_PLATFORM=no-such-platform -- /targ=vtr-316
check_one_line_exit1 "unknown Qt platform" '^corvane: cannot open the window'

run QT_QPA_PLATFORM=offscreen -- --no-such-option /targ=vtr-316
[ "$status" -eq 64 ] || fail "unknown option: exit $status"
grep -q "^corvane: unknown option '--no-such-option'" <<<"$err" || fail "unknown option: $err"

if [ "$failures" -ne 0 ]; then
  echo "$failures failed" >&2
  exit 1
fi
echo "corvane command line: all checks passed"
