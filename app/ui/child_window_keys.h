// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QMdiArea;
class QMdiSubWindow;
class QWidget;

namespace corvane {

// A child window's frame brings a window menu of its own whose Close item answers Ctrl+W as
// well as Ctrl+F4. Ctrl+W is the program's Write Data Key: two owners of one key cancel each
// other on a desktop ("Ambiguous shortcut overload"), so the frame gives up every key that one
// of `owner`'s own actions uses. The item stays (close button, the frame's menu, Ctrl+F4).
void KeepProgramShortcuts(QMdiSubWindow* frame, const QWidget* owner);

// Ctrl+F4 anywhere in `window` closes the active child window of `area`, whatever its kind,
// with the question a form asks about its unsaved edits. (The frame's own menu item shows the
// key but hears it only while that menu is open.)
void CloseActiveChildOnCtrlF4(QWidget* window, QMdiArea* area);

// Escape closes a child window that has no Close button of its own (a report, the check log,
// the hex view): its frame when it is in the window area, else the window itself.
void CloseOnEscape(QWidget* child);

}  // namespace corvane
