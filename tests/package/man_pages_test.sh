#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every man page renders without a warning from man and groff, and as a reader sees it at 80
# columns: no word or option broken with a hyphen at a line's end, no option tag split over
# two lines, and the commands and variables each page must name.
#   man_pages_test.sh PACKAGING_DIR
set -euo pipefail
dir="$1"
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v man >/dev/null || fail "man is not installed (scripts/common.sh installs man-db)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

render() {
  MANWIDTH=80 MAN_KEEP_FORMATTING= man --warnings -E UTF-8 -l "$dir/$1" \
    >"$scratch/$1.txt" 2>"$scratch/$1.err" || fail "man $1 exited with $?"
  [ ! -s "$scratch/$1.err" ] || { cat "$scratch/$1.err" >&2; fail "$1: warnings above"; }
  if grep -nE '[[:alnum:]]-$' "$scratch/$1.txt" >&2; then fail "$1: a word hyphenated at a line's end"; fi
  cat "$scratch/$1.txt"
}
# Asserts that the rendered page holds each of the texts (fixed strings).
holds() {
  local page="$1" text
  shift
  for text in "$@"; do
    grep -qF -- "$text" "$scratch/$page.txt" || fail "$page lacks: $text"
  done
}

for page in corvane.1 corvane-cli.1 corvane-devsim.1; do
  render "$page" >/dev/null
done

holds corvane-devsim.1 "fail silent" "fail crc" "fail keyerror"
holds corvane-cli.1 "ENVIRONMENT" "SEE ALSO" "FILES" "XDG_CONFIG_HOME" "XDG_DATA_HOME" \
  "PGHOST" "~/.config/Corvane/Corvane.ini" "/dev/ttyUSB" \
  "status [--device PATH | --port N] [--dk]" "/usr/share/doc/corvane/key-format.md"
holds corvane.1 "/comm=N" "-1 searches ports 1 to 4" "history.sqlite" "practice-vtr2.key" \
  "~/.config/Corvane/Corvane.ini"
echo "man pages render without warnings"
