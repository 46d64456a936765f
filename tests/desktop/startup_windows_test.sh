#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Start-up on a real desktop: the port window opens above the splash window (and on top of
# everything) while it waits for the user, and the program's message boxes stand above the
# window they belong to.
#   startup_windows_test.sh CORVANE DEVSIM
source "$(dirname "${BASH_SOURCE[0]}")/desktop_session.sh"
corvane=$1
devsim=$2
start_desktop
start_devsim "$devsim"
cat >"$(settings_file)" <<INI
[target]
model=41
type=1
[port]
portnum=7
path7=$desktop_scratch/tool
INI
start_program "$corvane"

# The port window shows its outcome and waits for the user; the splash is still up.
wait_until "the port window's outcome" window_named "Searching for Data Key Programmer"
port=$(window_named "Searching for Data Key Programmer")
splash=$(window_of_type _NET_WM_WINDOW_TYPE_SPLASH) || fail "no splash window while the port window is up"
wait_until "the port window in the stacking order" test "$(stack_index "$port")" -ge 0
p=$(stack_index "$port")
s=$(stack_index "$splash")
[ "$p" -gt "$s" ] || fail "the port window ($p) is beneath the splash window ($s): $(stacking | tr '\n' ' ')"
[ "$(topmost)" = "$port" ] || fail "the port window is not on top: $(stacking | tr '\n' ' ')"
[ "$(transient_for "$port")" = "$splash" ] || fail "the port window does not belong to the splash"
# It has the keyboard: Enter acknowledges it, and the main window follows.
wait_until "the keyboard focus in the port window" test "$(xdotool getwindowfocus)" = "$port"
keys Return
wait_until "the main window" window_named "Corvane   \\(Data Key Buffer = Unsaved\\)"
main=$(window_named "Corvane   \\(Data Key Buffer = Unsaved\\)")
wait_until "the splash to go" sh -c "! xprop -id $splash WM_STATE | grep -q Normal"

# A message box of the dialogs service: Help > Data Key Format.
wait_until "the keyboard focus in the main window" test "$(xdotool getwindowfocus)" = "$main"
keys alt+h
keys f
wait_until "the message box" window_named "About Data Key Format"
box=$(window_named "About Data Key Format")
[ "$(transient_for "$box")" = "$main" ] || fail "the message box does not belong to the main window"
wait_until "the box in the stacking order" test "$(stack_index "$box")" -ge 0
[ "$(stack_index "$box")" -gt "$(stack_index "$main")" ] || fail "the message box is beneath the main window"
[ "$(topmost)" = "$box" ] || fail "the message box is not on top: $(stacking | tr '\n' ' ')"
keys Return
wait_until "the message box to close" sh -c "! xdotool search --onlyvisible --name '^About Data Key Format$'"
echo "1 passed, 0 failed"
