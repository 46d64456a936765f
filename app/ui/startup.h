// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace corvane {

class AppState;
class Dialogs;
class KeyLink;
class MainWindow;
class TargetDialog;

struct StartupOptions {
    // Each of the splash window's two waits.
    int splashMs = 1000;
    // Runs the target dialog at the first start; true when the user chose OK. The default
    // shows it modally.
    std::function<bool(TargetDialog&)> runTargetDialog;
    // Where the maker's details are read from; "" for maker.ini beside the program.
    QString makerFile;
    // Adjusts the programmer link before the port is looked for (timing, a simulated tool).
    std::function<void(KeyLink&)> configureLink;
};

// The program's arguments as one command-line text, the way the options are written:
// "/target=vtr-316 /prod".
QString CommandLineText(const QStringList& arguments);

// The start-up sequence up to the shown main window with a new image: command line,
// settings, target dialog, splash, preparing the main window, the programmer's port, New.
// Returns the main window, or nothing when the program is to end (the serial key reader was
// asked for and none answered).
std::unique_ptr<MainWindow> RunStartup(const QString& commandLine, AppState& state,
                                       Dialogs& dialogs, const StartupOptions& options = {});

// The whole program: start-up, then the event loop until the main window closes.
int RunProgram(int argc, char** argv);

}  // namespace corvane
