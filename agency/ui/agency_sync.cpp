// SPDX-License-Identifier: GPL-3.0-or-later
#include "agency/ui/agency_sync.h"

#include <QApplication>
#include <QMetaObject>

#include "agency/ui/agency_settings.h"
#include "agency/ui/agency_window.h"
#include "app/targets.h"
#include "app/ui/dialogs.h"
#include "app/ui/main_window.h"
#include "app/version.h"
#include "history/ui/history_settings.h"
#include "history/ui/key_history.h"
#include "reports/key_diff.h"
#include "reports/ui/compare_commands.h"
#include "reports/ui/report_window.h"

namespace corvane {

// The worker's own history connection and agency client, used only on its thread.
class AgencySync::Worker : public QObject {
  public:
    // Drops the client and the open history so both are rebuilt from the current settings; a
    // connection that is empty or refused by AgencyConnectionProblem leaves no client, and push()
    // then reports a complete push of zero rows.
    void configure() {
        const AgencySettings settings = ReadAgencySettings();
        client_.reset();
        if (!settings.connection.empty() && AgencyConnectionProblem(settings.connection).empty())
            client_ = std::make_unique<AgencyClient>(settings.connection, settings.station);
        historyPath_ = ReadHistorySettings().path;
        // The path may have changed, so the store is closed here and store() reopens it lazily at
        // the new path.
        store_.reset();
    }

    // A failed open caches nothing, so each later call tries the path again instead of keeping a
    // broken store.
    HistoryStore* store() {
        if (!store_) {
            auto store = std::make_unique<HistoryStore>();
            if (!store->open(historyPath_)) return nullptr;
            store_ = std::move(store);
        }
        return store_.get();
    }

    // With no client the push counts as complete with no error, so pushed() reports nothing wrong
    // on a laptop without an agency record.
    AgencyPushResult push() {
        AgencyPushResult result;
        if (!client_) {
            result.complete = true;
            return result;
        }
        HistoryStore* history = store();
        if (history == nullptr) {
            result.error = "the key history cannot be opened";
            return result;
        }
        return PushUnsentHistory(*history, *client_);
    }

    // The drift of a recorded read or verify, if any. Only a laptop with an agency record
    // set up compares: offline, with the local history's last write.
    std::optional<std::pair<KeyDrift, KeyImage>> drift(qint64 id) {
        if (!client_) return std::nullopt;
        HistoryStore* history = store();
        if (history == nullptr) return std::nullopt;
        const std::optional<HistoryEntry> entry = history->find(id);
        if (!entry || !entry->image) return std::nullopt;
        // Any other operation is not compared: only a read or a verify has a key that should equal
        // the last write.
        if (entry->operation != HistoryOperation::Read &&
            entry->operation != HistoryOperation::Verify)
            return std::nullopt;
        // A client that could not connect for the push is not asked again.
        AgencyClient* agency = client_->connected() ? client_.get() : nullptr;
        const std::optional<KeyDrift> found = FindKeyDrift(*entry, agency, history);
        if (!found) return std::nullopt;
        // The read's image goes along so the GUI thread can build the differences report without
        // touching the worker's store.
        return std::make_pair(*found, *entry->image);
    }

  private:
    std::unique_ptr<AgencyClient> client_;
    std::unique_ptr<HistoryStore> store_;
    std::string historyPath_;
};

// The worker moves to thread_ before the thread starts and before configure() is queued, so its
// calls run on that thread in the order they were asked: configure first, then the first push.
AgencySync::AgencySync(MainWindow& window, KeyHistory& history)
    : QObject(&window), window_(window) {
    setObjectName(QStringLiteral("AgencySync"));
    // Made without a parent so it can be moved to another thread; the destructor deletes it by
    // hand.
    worker_ = new Worker;
    worker_->moveToThread(&thread_);
    thread_.start();
    configure();
    connect(&history, &KeyHistory::recorded, this, &AgencySync::recorded);
    timer_.setInterval(kPeriodMs);
    connect(&timer_, &QTimer::timeout, this, &AgencySync::pushSoon);
    timer_.start();
    pushSoon();
}

AgencySync::~AgencySync() {
    // quit() ends the worker's event loop once the call it is running returns, and wait() blocks
    // until then, so a long push delays closing the window.
    thread_.quit();
    thread_.wait();
    // The thread has ended: nothing else touches the worker.
    delete worker_;
}

void AgencySync::configure() {
    // Queued to the worker's thread, so it takes effect after pushes already asked for and before
    // later ones.
    QMetaObject::invokeMethod(worker_, [w = worker_] { w->configure(); });
}

void AgencySync::pushSoon() {
    // The result crosses back to this object's thread as plain values: only the sent count and the
    // error text.
    QMetaObject::invokeMethod(worker_, [this, w = worker_] {
        const AgencyPushResult result = w->push();
        const int sent = static_cast<int>(result.sent);
        const QString error = QString::fromStdString(result.error);
        QMetaObject::invokeMethod(this, [this, sent, error] { emit pushed(sent, error); });
    });
}

void AgencySync::recorded(qint64 id) {
    QMetaObject::invokeMethod(worker_, [this, w = worker_, id] {
        // Pushing first puts the new row at the agency before drift is looked for, and drift()
        // asks the agency only if that push left the client connected.
        const AgencyPushResult result = w->push();
        const auto found = w->drift(id);
        const int sent = static_cast<int>(result.sent);
        const QString error = QString::fromStdString(result.error);
        QMetaObject::invokeMethod(this, [this, sent, error, found] {
            emit pushed(sent, error);
            if (found) notice(found->first, found->second);
        });
    });
}

void AgencySync::notice(const KeyDrift& drift, const KeyImage& read) {
    // After the operation's own messages: while one of them is open, look again shortly.
    if (QApplication::activeModalWidget() != nullptr) {
        // Each retry checks again, so with a message open for 3 seconds the notice is tried about
        // 15 times and then shown once.
        QTimer::singleShot(200, this, [this, drift, read] { notice(drift, read); });
        return;
    }
    const QString monitor = QString::fromStdString(drift.monitorId);
    const QString by = drift.fromAgency
                           ? QStringLiteral(" by ") + QString::fromStdString(drift.databaseUser) +
                                 QStringLiteral(" on ") + QString::fromStdString(drift.station)
                           : QStringLiteral(" on this laptop");
    const QString text = QStringLiteral("The key read is not the key last written for monitor ") +
                         monitor + QStringLiteral(".\r\n\r\nLast written: ") +
                         QString::fromStdString(HistoryLocalTimeText(drift.writtenUtcMs)) + by +
                         QStringLiteral("\r\nDifferences: ") + QString::number(drift.differences) +
                         QStringLiteral("\r\n\r\nShow the key differences?");
    // Emitted before the question, so listeners learn of the drift whether or not the user asks
    // for the report.
    emit driftNoticed(monitor);
    if (!window_.dialogs().askYesNo(QStringLiteral("Agency Record"), text)) return;
    // The report's key family comes from the format version in the read image, not in the written
    // one.
    const Family family = FamilyOfFormatVersion(read[kOffsetFormatVersion]);
    const std::string report = KeyDifferenceReport(
        drift.written, read, family, "Last written for " + drift.monitorId, "Key read");
    ReportWindow* window = ShowReportWindow(window_, kCompareWindowName);
    if (window == nullptr) return;
    window->setReportText(QString::fromStdString(report));
    window->setWindowTitle(QString::fromUtf8(kKeyDifferenceCaption.data(),
                                             static_cast<qsizetype>(kKeyDifferenceCaption.size())));
}

// Needs the key history to be installed already: without it no menu command is set and nullptr is
// returned. The sync is a child of the window, which owns it.
AgencySync* InstallAgencyRecord(MainWindow& window) {
    KeyHistory* history = FindKeyHistory(window);
    if (history == nullptr) return nullptr;
    window.setCommand(QStringLiteral("mnuFileAgency"), [&window] { ShowAgencyWindow(window); });
    window.setCommand(QStringLiteral("mnuSetupAgency"), [&window] { RunAgencySetup(window); });
    return new AgencySync(window, *history);
}

}  // namespace corvane
