// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/ui/key_history.h"

#include <QPointer>
#include <QTimer>

#include "app/ui/app_state.h"
#include "app/ui/dialogs.h"
#include "app/ui/main_window.h"
#include "app/version.h"
#include "history/ui/history_settings.h"
#include "history/ui/history_window.h"
#include "link/packets.h"
#include "link/ports.h"
#include "link/ui/key_link.h"

namespace corvane {

// Turns each finished key operation of the main window's key link into a history entry and adds it
// through the recorder. listenTo connects the link's operationDone signal to recordOperation,
// which fills the entry from the link's state and the result and hands it to record. record emits
// recorded on success; on a failure it may show a message later from the event loop. The same
// history supplies the link's production run numbers from its store, and InstallKeyHistory creates
// it as the window's child and binds the History menu command.
KeyHistory::KeyHistory(MainWindow& window) : QObject(&window), window_(window) {
    setObjectName(QStringLiteral("KeyHistory"));
    // Settings are read at once, so entries recorded from the start use the saved path and
    // retention.
    configure();
}

void KeyHistory::configure() {
    const HistorySettings settings = ReadHistorySettings();
    recorder_.configure(settings.path, settings.retention);
}

void KeyHistory::record(HistoryEntry& entry) {
    if (recorder_.record(entry)) {
        emit recorded(entry.id);
        return;
    }
    // When takeFirstFailure gives false, the failure passes without any message.
    if (!recorder_.takeFirstFailure()) return;
    const QString reason = QString::fromStdString(recorder_.lastError());
    // The zero-delay timer runs after the current handler returns, so the operation's own message
    // appears first. The reason is captured by value because the recorder's error text may change
    // before then.
    QTimer::singleShot(0, this, [this, reason] {
        window_.dialogs().inform(QString::fromUtf8(kProductName),
                                 QStringLiteral("The key history could not be written:\r\n") +
                                     reason +
                                     QStringLiteral("\r\n\r\nKey operations go on without it."),
                                 MessageIcon::Exclamation);
    });
}

namespace {

HistoryOperation OperationOf(KeyOperationDone::Kind kind) {
    switch (kind) {
        case KeyOperationDone::Read:
            return HistoryOperation::Read;
        case KeyOperationDone::Write:
            return HistoryOperation::Write;
        case KeyOperationDone::Verify:
            return HistoryOperation::Verify;
        case KeyOperationDone::ProductionWrite:
            return HistoryOperation::ProductionWrite;
        case KeyOperationDone::Compare:
            return HistoryOperation::Compare;
    }
    // Reached only for a kind outside the listed cases; such a kind is recorded as a read.
    return HistoryOperation::Read;
}

}  // namespace

void KeyHistory::listenTo(KeyLink& link) {
    connect(&link, &KeyLink::operationDone, this,
            [this, &link](const KeyOperationDone& done) { recordOperation(link, done); });
    // The QPointer makes the callback return 0 (no run number) rather than touch a deleted history
    // if the link outlives it.
    link.setProductionRunNumbers([history = QPointer<KeyHistory>(this)]() -> std::int64_t {
        return history ? history->nextRunNumber() : 0;
    });
}

void KeyHistory::recordOperation(KeyLink& link, const KeyOperationDone& done) {
    const AppState& state = link.state();
    HistoryEntry entry;
    entry.operation = OperationOf(done.kind);
    entry.targetModel = state.options.TargetModel;
    entry.targetType = state.options.TargetType;
    const int port = link.portNumber();
    if (link.UseProgrammingTool()) {
        // With no usable path the port is stored as text, e.g. port 3 with an empty path gives
        // "port 3".
        const QString path = port > 0 ? PortPath(port) : QString();
        entry.port = path.isEmpty() ? "port " + std::to_string(port) : path.toStdString();
        entry.firmware = FirmwareVersionText(link.tool().FirmwareVersion()) + " rev " +
                         FirmwareRevisionText(link.tool().FirmwareRevision());
    } else {
        entry.port = "reader port " + std::to_string(port);
    }
    entry.resultCode = done.result;
    entry.resultText = done.message;
    entry.ok = done.ok;
    // An unsaved image leaves keyFile empty instead of storing the placeholder name.
    if (state.KeyFileName() != kUnsavedFileName) entry.keyFile = state.KeyFileName().toStdString();
    // A write keeps what it sent; a read, verify or compare only an image it read whole.
    const bool sent =
        done.kind == KeyOperationDone::Write || done.kind == KeyOperationDone::ProductionWrite;
    entry.image =
        sent ? std::optional<KeyImage>(done.image) : HistoryReadImage(done.result, done.image);
    entry.runNumber = done.runNumber;
    entry.runPlace = done.runPlace;
    record(entry);
}

std::int64_t KeyHistory::nextRunNumber() {
    HistoryStore* store = recorder_.store();
    // Never made up: two runs with one number would mix their keys in the history.
    return store != nullptr ? store->nextRunNumber().value_or(0) : 0;
}

KeyHistory* InstallKeyHistory(MainWindow& window) {
    auto* history = new KeyHistory(window);
    window.setCommand(QStringLiteral("mnuFileHistory"), [history] { ShowHistoryWindow(*history); });
    // Only a link present at install time is followed; without one, no operations are recorded.
    if (KeyLink* link = FindKeyLink(window)) history->listenTo(*link);
    return history;
}

KeyHistory* FindKeyHistory(const MainWindow& window) {
    // Only direct children are searched, matching the object name the constructor sets.
    return window.findChild<KeyHistory*>(QStringLiteral("KeyHistory"), Qt::FindDirectChildrenOnly);
}

}  // namespace corvane
