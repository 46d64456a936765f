#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The practice programmer's window on a real desktop: it belongs to the main window, stands
# beside it, and a message box that comes while it is shown stands above it. Closing it opens
# the port that was open before.
#   practice_window_test.sh CORVANE DEVSIM
source "$(dirname "${BASH_SOURCE[0]}")/desktop_session.sh"
corvane=$1
devsim=$2
start_desktop
start_devsim "$devsim"
cat >"$(settings_file)" <<INI
[target]
model=50
type=1
[port]
portnum=7
path7=$desktop_scratch/tool
INI
start_program "$corvane"

acknowledge_port_window() {
  wait_until "the port window" window_named "Searching for Data Key Programmer"
  local port
  port=$(window_named "Searching for Data Key Programmer")
  wait_until "the keyboard focus in the port window" test "$(xdotool getwindowfocus)" = "$port"
  keys Return
  wait_until "the port window to close" sh -c \
    "! xdotool search --onlyvisible --name '^Searching for Data Key Programmer\$'"
}
acknowledge_port_window
wait_until "the main window" window_named "Corvane   \\(Data Key Buffer = Unsaved\\)"
main=$(window_named "Corvane   \\(Data Key Buffer = Unsaved\\)")
wait_until "the keyboard focus in the main window" test "$(xdotool getwindowfocus)" = "$main"

# Setup > Port > Practice Programmer.
keys alt+s
keys p
keys p
acknowledge_port_window
wait_until "the practice window" window_named "Practice Programmer"
practice=$(window_named "Practice Programmer")
[ "$(transient_for "$practice")" = "$main" ] || fail "the practice window does not belong to the main window"
xprop -id "$practice" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE &&
  fail "the practice window stays above everything"

# A message box from the main window: Help > Data Key Format.
xdotool windowactivate "$main"
wait_until "the keyboard focus in the main window" test "$(xdotool getwindowfocus)" = "$main"
keys alt+h
keys f
wait_until "the message box" window_named "About Data Key Format"
box=$(window_named "About Data Key Format")
wait_until "the box in the stacking order" test "$(stack_index "$box")" -ge 0
[ "$(stack_index "$box")" -gt "$(stack_index "$practice")" ] ||
  fail "the message box is beneath the practice window: $(stacking | tr '\n' ' ')"
[ "$(topmost)" = "$box" ] || fail "the message box is not on top: $(stacking | tr '\n' ' ')"
if [ -n "${DESKTOP_SHOTS:-}" ]; then import -window root "$DESKTOP_SHOTS/practice-and-box.png"; fi
keys Return
wait_until "the message box to close" sh -c "! xdotool search --onlyvisible --name '^About Data Key Format\$'"

# Closing the practice window opens port 7 again, through the port window.
xdotool windowactivate "$practice"
wait_until "the keyboard focus in the practice window" test "$(xdotool getwindowfocus)" = "$practice"
asked=$(wc -l <"$desktop_scratch/devsim.log")
keys alt+F4
acknowledge_port_window
[ "$(wc -l <"$desktop_scratch/devsim.log")" -gt "$asked" ] || fail "port 7 was not opened again"
echo "1 passed, 0 failed"
