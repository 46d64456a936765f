#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# corvane-devsim in the background of an interactive shell keeps running (a job that reads the
# terminal is stopped by the shell) and takes its commands from the --control pipe; its
# version; a --control path that is not a pipe is refused and left alone.
#   devsim_shell_test.sh PATH_TO_DEVSIM
set -uo pipefail
devsim="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

version="$("$devsim" --version)" || fail "--version exit $?"
grep -qE '^corvane-devsim \(Corvane\) [0-9]+\.[0-9]+\.[0-9]+$' <<<"$version" ||
  fail "--version: $version"

touch "$scratch/plain"
err="$("$devsim" --control "$scratch/plain" --link "$scratch/t0" 2>&1 </dev/null)"
[ $? -eq 1 ] || fail "a regular file as --control was accepted"
grep -q "is not a named pipe" <<<"$err" || fail "--control on a file: $err"
[ -f "$scratch/plain" ] && [ ! -p "$scratch/plain" ] || fail "the file was replaced"
[ ! -e "$scratch/t0" ] || fail "the link was left behind after a refused start"

# An interactive shell on a terminal of its own (script), with job control, typing lines
# while the simulator runs in the background.
if command -v script >/dev/null; then
  link="$scratch/tool"
  pipe="$scratch/control"
  cat >"$scratch/typed" <<TYPED
'$devsim' --link '$link' --control '$pipe' &
until [ -e '$link' ]; do sleep 0.1; done
echo a line the shell reads
echo insert > '$pipe'
jobs -l
echo quit > '$pipe'
wait
echo "WAITED \$?"
exit
TYPED
  timeout 40 script -qec "bash --norc --noprofile -i" /dev/null <"$scratch/typed" \
    >"$scratch/screen" 2>&1
  screen="$(tr -d '\r' <"$scratch/screen" | sed 's/\x1b\[[0-9;?]*[a-zA-Z]//g')"
  # The background job writes to the terminal while the shell echoes the next typed lines, so
  # its answer may land anywhere on a line; no typed line holds the word.
  grep -q 'inserted' <<<"$screen" || fail "no answer to insert from the background job"
  grep -q 'Stopped' <<<"$screen" && fail "the background simulator was stopped"
  grep -q '^WAITED 0$' <<<"$screen" || fail "the simulator did not end on quit"
  [ ! -e "$pipe" ] && [ ! -e "$link" ] || fail "the pipe or link was left behind"
  if [ "$failures" -ne 0 ]; then
    echo "--- the shell's screen:" >&2
    cat -v "$scratch/screen" >&2
  fi
else
  echo "script (bsdutils) not found: background check skipped"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures failed" >&2
  exit 1
fi
echo "corvane-devsim in the shell: all checks passed"
