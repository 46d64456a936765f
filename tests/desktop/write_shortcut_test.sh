#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Ctrl+W (Write Data Key) from a parameter form on a real desktop: the child window's frame
# must not take the key, so the write reaches the simulated programming tool.
#   write_shortcut_test.sh CORVANE DEVSIM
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
start_program "$corvane" /prod
wait_until "the port window" window_named "Searching for Data Key Programmer"
port=$(window_named "Searching for Data Key Programmer")
wait_until "the keyboard focus in the port window" test "$(xdotool getwindowfocus)" = "$port"
keys Return
wait_until "the main window" window_named "Corvane   \\(Data Key Buffer = Unsaved\\)"
main=$(window_named "Corvane   \\(Data Key Buffer = Unsaved\\)")
wait_until "the keyboard focus in the main window" test "$(xdotool getwindowfocus)" = "$main"

# A form opened by its own key: Set Parameters > Special Functions (Shift+F1).
# Where the form opens: the top left of the window area (the clock elsewhere changes too).
shot() { import -window "$main" -crop 320x200+40+140 "$desktop_scratch/$1.ppm"; }
changed() {
  shot after
  ! cmp -s "$desktop_scratch/before.ppm" "$desktop_scratch/after.ppm"
}
shot before
keys shift+F1
# The form is a child window inside the main window: it shows as a change of its picture.
wait_until "the form to open" changed
grep -q "write #" "$desktop_scratch/devsim.log" && fail "a write before Ctrl+W"

# The form is the active window and has the keyboard focus.
keys ctrl+w
wait_until "the write to start (or the parameter check's question)" sh -c \
  "grep -q 'write #' '$desktop_scratch/devsim.log' || xdotool search --onlyvisible --name '^Parameter Check Errors\$'"
if window_named "Parameter Check Errors" >/dev/null; then
  box=$(window_named "Parameter Check Errors")
  [ "$(transient_for "$box")" = "$main" ] || fail "the question does not belong to the main window"
  [ "$(topmost)" = "$box" ] || fail "the question is not on top"
  keys alt+y
fi
wait_until "the whole image written" grep -q "write #16:" "$desktop_scratch/devsim.log"
wait_until "the outcome" window_named "Corvane"
keys Return
if grep -q "Ambiguous shortcut" "$desktop_scratch/program.log"; then
  fail "Qt found an ambiguous shortcut: $(grep Ambiguous "$desktop_scratch/program.log")"
fi
echo "1 passed, 0 failed"
