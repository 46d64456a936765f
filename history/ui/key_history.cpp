// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/ui/key_history.h"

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

KeyHistory::KeyHistory(MainWindow& window) : QObject(&window), window_(window) {
    setObjectName(QStringLiteral("KeyHistory"));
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
    if (!recorder_.takeFirstFailure()) return;
    const QString reason = QString::fromStdString(recorder_.lastError());
    QTimer::singleShot(0, this, [this, reason] {
        window_.dialogs().inform(QString::fromUtf8(kProductName),
                                 QStringLiteral("The key history could not be written:\r\n") +
                                     reason +
                                     QStringLiteral("\r\n\r\nKey operations go on without it."),
                                 MessageIcon::Exclamation);
    });
}

void RecordKeyOperation(KeyLink& link, const KeyOperationRecord& record) {
    KeyHistory* history = FindKeyHistory(link.window());
    if (history == nullptr) return;
    const AppState& state = link.state();
    HistoryEntry entry;
    entry.operation = record.operation;
    entry.targetModel = state.options.TargetModel;
    entry.targetType = state.options.TargetType;
    const int port = link.portNumber();
    if (link.UseProgrammingTool()) {
        const QString path = port > 0 ? PortPath(port) : QString();
        entry.port = path.isEmpty() ? "port " + std::to_string(port) : path.toStdString();
        entry.firmware = FirmwareVersionText(link.tool().FirmwareVersion()) + " rev " +
                         FirmwareRevisionText(link.tool().FirmwareRevision());
    } else {
        entry.port = "reader port " + std::to_string(port);
    }
    entry.resultCode = record.result;
    entry.resultText = record.message;
    entry.ok = record.ok;
    if (state.KeyFileName() != kUnsavedFileName) entry.keyFile = state.KeyFileName().toStdString();
    entry.image = record.image;
    entry.runNumber = record.runNumber;
    entry.runPlace = record.runPlace;
    history->record(entry);
}

std::int64_t NextProductionRun(KeyLink& link) {
    KeyHistory* history = FindKeyHistory(link.window());
    HistoryStore* store = history != nullptr ? history->recorder().store() : nullptr;
    // Never made up: two runs with one number would mix their keys in the history.
    return store != nullptr ? store->nextRunNumber().value_or(0) : 0;
}

KeyHistory* InstallKeyHistory(MainWindow& window) {
    auto* history = new KeyHistory(window);
    window.setCommand(QStringLiteral("mnuFileHistory"), [history] { ShowHistoryWindow(*history); });
    return history;
}

KeyHistory* FindKeyHistory(const MainWindow& window) {
    return window.findChild<KeyHistory*>(QStringLiteral("KeyHistory"), Qt::FindDirectChildrenOnly);
}

}  // namespace corvane
