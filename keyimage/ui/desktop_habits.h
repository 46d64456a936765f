// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QMenu;
class QString;

namespace corvane {

class MainWindow;
class RecentFiles;
class StartPanel;

// What a desktop program is expected to do beyond its menus: File > Recent Key Files (the
// files opened or saved last, kept across runs), and a key file dropped on the window opens
// as File > Open would. Returns the recent-files list, which belongs to the window.
RecentFiles* InstallDesktopHabits(MainWindow& window);
// The window's list, once installed; nullptr before.
RecentFiles* RecentFilesOf(const MainWindow& window);
// Opens a recent file as File > Open would; a file that has gone is dropped from the list with
// a message, and what is there but no file is refused as a dropped one is.
void OpenRecentKeyFile(MainWindow& window, const QString& path);
// The start panel lists the recent key files and opens them as the File menu's list does.
void ConnectStartPanel(MainWindow& window, StartPanel& panel, RecentFiles& recent);

}  // namespace corvane
