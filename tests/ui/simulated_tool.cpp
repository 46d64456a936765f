// SPDX-License-Identifier: GPL-3.0-or-later
#include "simulated_tool.h"

#include <QAction>
#include <QLabel>
#include <QTimer>

#include "app/ui/settings.h"
#include "history/ui/key_history.h"
#include "link/ports.h"
#include "link/ui/key_link.h"

namespace corvane::test {

// Delegates to the private constructor with an empty file name, so with OwnFile the history ends
// up in history.sqlite inside the bench's temporary folder.
SimulatedTool::SimulatedTool(int model, History history) : SimulatedTool(model, history, {}) {}

SimulatedTool::SimulatedTool(int model, const QString& historyFile)
    : SimulatedTool(model, History::OwnFile, historyFile) {}

SimulatedTool::SimulatedTool(int model, History history, const QString& file) : shell(model) {
    if (history == History::OwnFile) {
        // For example, an empty file gives dir/history.sqlite. With SettingsDefault this block is
        // skipped, historyFile stays empty and no setting is written.
        historyFile = file.isEmpty() ? dir.filePath(QStringLiteral("history.sqlite")) : file;
        // Read as the history is installed, so it has to be there first.
        auto settings = OpenSettings();
        settings->setValue(QStringLiteral("history/file"), historyFile);
        settings->sync();
    }
    // The returned link is kept so that connect, startSim and the destructor can reach the port.
    // The timing is set only after the operations are installed, because it is set on the tool
    // that the link owns.
    link = InstallKeyOperations(*shell.window);
    InstallKeyHistory(*shell.window);
    link->tool().setTiming(kSimTiming);
}

SimulatedTool::~SimulatedTool() {
    // The destructor body runs before any member is destroyed, so the device is closed while the
    // shell and the simulator process still exist.
    link->closeDevice();
}

bool SimulatedTool::startSim(const QStringList& simArgs) {
    // Stored only now: a bench that never starts the simulator leaves the ports as they were.
    auto settings = OpenSettings();
    // With kSimPort 7 the key is "port/path7", which points that port number at the simulator's
    // pseudo-terminal.
    settings->setValue(QStringLiteral("port/path%1").arg(kSimPort), linkPath);
    settings->sync();
    return sim.start(
        QStringList{"--key", QString::fromStdString(keyFile), "--link", linkPath, "--verbose"} +
        simArgs);
}

bool SimulatedTool::connect(const QStringList& simArgs, const KeyImage& key, bool asUsbTool) {
    WriteImageFile(keyFile, key);
    // The key file has to be written first, because the simulator is handed its path through
    // --key.
    if (!startSim(simArgs)) return false;
    if (asUsbTool) {
        // The replacement lookup always reports port kSimPort at linkPath, so a USB search finds
        // the simulator.
        link->setUsbLookup([this] {
            UsbPortLookup found;
            found.found = true;
            found.portNumber = kSimPort;
            found.systemLocation = linkPath;
            return found;
        });
    }
    link->GetUsbPort();
    int n = kSimPort;
    // The number is passed through a local variable, and success is a return value of 0.
    return link->OpenPort(n) == 0;
}

QString SimulatedTool::panel(int n) {
    return window().statusPanel(n)->text();
}

void SimulatedTool::trigger(const char* name) {
    window().action(QString::fromLatin1(name))->trigger();
}

void SimulatedTool::duringTransfer(bool* acted, std::function<void()> act) {
    QObject::connect(&link->tool(), &ToolProtocol::blockTransferred, &window(),
                     [this, acted, act = std::move(act)](int done, int) {
                         // Only the answer for the second block counts. The *acted guard keeps the
                         // action to one run, because the connection stays in place for later
                         // blocks.
                         if (done != 2 || *acted) return;
                         *acted = true;
                         // A zero-delay single shot runs act from the event loop after the signal
                         // handler returns, rather than inside it.
                         QTimer::singleShot(0, &window(), act);
                     });
}

}  // namespace corvane::test
