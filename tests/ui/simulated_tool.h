// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <string>

#include "link/tool_protocol.h"
#include "sim_process.h"
#include "ui_test_support.h"

namespace corvane {
class KeyLink;
}

namespace corvane::test {

// The real response time-out (a loaded machine must not turn a slow answer into a failure),
// no port-open delay.
inline constexpr ToolProtocol::Timing kSimTiming{20, 1000, 0};

// The port number that leads to the simulator through the settings.
inline constexpr int kSimPort = 7;

// A shown main window with its key operations and the key history they record, and the
// device simulator on a pseudo-terminal of its own, which port kSimPort opens once it runs.
// Everything lives in a folder of the bench's own: the link, the simulator's key file and,
// unless told otherwise, the history.
class SimulatedTool {
  public:
    // Where the key operations record their history.
    enum class History {
        OwnFile,          // historyFile, in the bench's folder
        SettingsDefault,  // where the settings say without a file of their own
    };
    explicit SimulatedTool(int model = 50, History history = History::OwnFile);
    // The history in the file given (one that exists already, or one that cannot be opened).
    SimulatedTool(int model, const QString& historyFile);
    ~SimulatedTool();
    SimulatedTool(const SimulatedTool&) = delete;
    SimulatedTool& operator=(const SimulatedTool&) = delete;

    // Starts the simulator on the link with the key file as it is and the arguments given.
    bool startSim(const QStringList& simArgs = {});
    // Starts the simulator with the key and opens port kSimPort; asUsbTool makes that port the
    // USB tool's.
    bool connect(const QStringList& simArgs = {}, const KeyImage& key = PatternImage(5),
                 bool asUsbTool = false);

    MainWindow& window() { return *shell.window; }
    ScriptedDialogs& dialogs() { return shell.dialogs; }
    // The text of status panel n.
    QString panel(int n);
    // Triggers the main window's action of that name, as its menu command does.
    void trigger(const char* name);
    // Runs act once from the event loop, as a menu command comes, when the tool has answered
    // for the second block of the operation under way; *acted tells whether it came.
    void duringTransfer(bool* acted, std::function<void()> act);

    PortWindowAcknowledger portWindows;
    QTemporaryDir dir;
    QString linkPath = dir.filePath(QStringLiteral("tool"));
    std::string keyFile = dir.filePath(QStringLiteral("key.bin")).toStdString();
    // Empty when the history is where the settings say.
    QString historyFile;
    Shell shell;
    KeyLink* link = nullptr;
    SimProcess sim;

  private:
    SimulatedTool(int model, History history, const QString& historyFile);
};

}  // namespace corvane::test
