#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by the desktop tests (sourced): a private X screen of 1366x768 with the openbox window
# manager, helpers to find windows and read the window manager's stacking order, and waits on
# conditions with an overall limit. Everything started here is stopped when the test ends.
set -euo pipefail

DESKTOP_WAIT_S=${DESKTOP_WAIT_S:-90}

# In the sanitizer build the X client libraries are not ours to check: they keep memory until
# the process ends, which LeakSanitizer would report, and libxkbcommon-x11 gives strndup a
# length beyond the reply it copies from, which the strndup interceptor reports as an overflow.
# The offscreen window tests check the program's own memory.
if [ -n "${ASAN_OPTIONS:-}" ]; then
  export ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0:intercept_strndup=0"
fi
desktop_scratch=$(mktemp -d)
desktop_pids=()

desktop_cleanup() {
  local p
  for ((i = ${#desktop_pids[@]} - 1; i >= 0; i--)); do
    p=${desktop_pids[$i]}
    kill "$p" 2>/dev/null || true
  done
  for p in "${desktop_pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$desktop_scratch"
}
trap desktop_cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  # What the screen showed, and what the program said, for the one who reads the failure.
  if [ -n "${DISPLAY:-}" ] && [ -n "${DESKTOP_SHOTS:-}" ]; then
    import -window root "$DESKTOP_SHOTS/failure.png" 2>/dev/null || true
  fi
  local log
  for log in xvfb openbox program; do
    [ -s "$desktop_scratch/$log.log" ] && sed "s/^/$log: /" "$desktop_scratch/$log.log" >&2
  done
  exit 1
}

# wait_until DESCRIPTION COMMAND...: runs COMMAND until it succeeds, at most DESKTOP_WAIT_S
# seconds in all (a limit for a machine that has stopped, not a timing assumption).
wait_until() {
  local what=$1
  shift
  local end=$((SECONDS + DESKTOP_WAIT_S))
  until "$@" >/dev/null 2>&1; do
    ((SECONDS < end)) || fail "timed out waiting for $what"
    sleep 0.05
  done
}

# Starts Xvfb on a free display (the server picks it) and openbox, and waits until the window
# manager has taken the screen.
start_desktop() {
  for tool in Xvfb openbox xprop xdotool import; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/common.sh installs it)"
  done
  local fdfile="$desktop_scratch/display"
  # Without -noreset the server starts over each time its last client leaves (the xprop that
  # asks whether it answers), and a client connecting meanwhile (openbox) is turned away.
  Xvfb -displayfd 3 -screen 0 1366x768x24 -nolisten tcp -noreset 3>"$fdfile" \
    >"$desktop_scratch/xvfb.log" 2>&1 &
  desktop_pids+=($!)
  wait_until "the X server" grep -q '[0-9]' "$fdfile"
  export DISPLAY=":$(tr -dc 0-9 <"$fdfile")"
  wait_until "the X server to answer" xprop -root _NET_SUPPORTED
  openbox --sm-disable >"$desktop_scratch/openbox.log" 2>&1 &
  desktop_pids+=($!)
  wait_until "the window manager" window_manager_running
  # The program's settings and folders are the test's own.
  export HOME="$desktop_scratch/home" XDG_CONFIG_HOME="$desktop_scratch/config"
  export XDG_CACHE_HOME="$desktop_scratch/cache" XDG_RUNTIME_DIR="$desktop_scratch/runtime"
  mkdir -p "$HOME" "$XDG_CONFIG_HOME/Corvane" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  unset QT_QPA_PLATFORM
}

window_manager_running() {
  xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'
}

# The managed windows, bottom to top, as decimal ids.
stacking() {
  local ids
  ids=$(xprop -root _NET_CLIENT_LIST_STACKING | sed -n 's/.*# //p' | tr ',' ' ')
  local id
  for id in $ids; do printf '%d\n' "$id"; done
}

# The position of a window in the stacking order (0 = bottom); -1 when it is not managed.
stack_index() {
  local i=0 id
  for id in $(stacking); do
    if [ "$id" = "$1" ]; then
      echo "$i"
      return
    fi
    i=$((i + 1))
  done
  echo -1
}

# The id of the visible window whose whole title matches the pattern (an extended regular
# expression, so a parenthesis is written \(); fails when there is none.
window_named() {
  xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1 | grep .
}

# The id of the visible window of that type (_NET_WM_WINDOW_TYPE_SPLASH, ...).
window_of_type() {
  local id
  for id in $(stacking); do
    if xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q "$1"; then
      echo "$id"
      return 0
    fi
  done
  return 1
}

# The window a window is transient for, decimal; empty when none.
transient_for() {
  local v
  v=$(xprop -id "$1" WM_TRANSIENT_FOR 2>/dev/null | sed -n 's/.*# //p')
  [ -n "$v" ] && printf '%d\n' "$v"
}

topmost() {
  stacking | tail -n 1
}

# Keys to the window that has the keyboard focus, as a user types them.
keys() {
  xdotool key --clearmodifiers "$@"
}

# The settings file of the program.
settings_file() {
  echo "$XDG_CONFIG_HOME/Corvane/Corvane.ini"
}

# Starts the simulated programming tool on a fixed path; its requests go to $desktop_scratch/devsim.log.
start_devsim() {
  local devsim=$1
  "$devsim" --verbose --key "$desktop_scratch/sim.key" --link "$desktop_scratch/tool" \
    </dev/null >"$desktop_scratch/devsim.out" 2>"$desktop_scratch/devsim.log" &
  desktop_pids+=($!)
  wait_until "the simulator's terminal" test -e "$desktop_scratch/tool"
}

start_program() {
  "$@" >"$desktop_scratch/program.log" 2>&1 &
  program_pid=$!
  desktop_pids+=("$program_pid")
}

program_log() {
  cat "$desktop_scratch/program.log"
}
