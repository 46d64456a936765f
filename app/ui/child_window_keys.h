#pragma once

class QMdiSubWindow;
class QWidget;

namespace corvane {

// A child window's frame brings a window menu of its own whose Close item answers Ctrl+W as
// well as Ctrl+F4. Ctrl+W is the program's Write Data Key: two owners of one key cancel each
// other on a desktop ("Ambiguous shortcut overload"), so the frame gives up every key that one
// of `owner`'s own actions uses. The item stays (close button, the frame's menu, Ctrl+F4).
void KeepProgramShortcuts(QMdiSubWindow* frame, const QWidget* owner);

}  // namespace corvane
