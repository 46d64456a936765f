#pragma once

class QMenu;

namespace corvane {

class MainWindow;
class RecentFiles;

// What a desktop program is expected to do beyond its menus: File > Recent Key Files (the
// files opened or saved last, kept across runs), and a key file dropped on the window opens
// as File > Open would. Returns the recent-files list, which belongs to the window.
RecentFiles* InstallDesktopHabits(MainWindow& window);
// The window's list, once installed; nullptr before.
RecentFiles* RecentFilesOf(const MainWindow& window);

}  // namespace corvane
