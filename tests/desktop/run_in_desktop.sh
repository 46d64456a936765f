#!/usr/bin/env bash
# Runs a test program on a private X screen with openbox: run_in_desktop.sh PROGRAM [ARGS...]
source "$(dirname "${BASH_SOURCE[0]}")/desktop_session.sh"
start_desktop
export QT_QPA_PLATFORM=xcb
# In the sanitizer build: the X client libraries keep memory until the process ends, which
# LeakSanitizer would report against the test; the offscreen window tests check the
# program's own memory for leaks.
if [ -n "${ASAN_OPTIONS:-}" ]; then
  export ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0"
fi
"$@"
