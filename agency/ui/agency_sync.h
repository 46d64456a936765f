// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QThread>
#include <QTimer>

#include <memory>

#include "agency/agency_sender.h"

namespace corvane {

class KeyHistory;
class MainWindow;

// The window program's side of the agency record. It listens to the key history (a row was
// recorded) and, on a thread of its own, sends the unsent rows after each operation and every
// few minutes; after a read or a verify it compares the key with the last key written for its
// monitor ID and, once the operation's own messages are answered, says so and offers the key
// differences report. A key operation never waits for any of it. One per main window, a child
// of it named "AgencySync".
class AgencySync : public QObject {
    Q_OBJECT
  public:
    AgencySync(MainWindow& window, KeyHistory& history);
    ~AgencySync() override;

    // Asks the worker for a push now (it runs after the ones already asked for).
    void pushSoon();
    // Settings changed: the next push connects with the new ones.
    void configure();
    // How often the window program sends when nothing else asks it to.
    static constexpr int kPeriodMs = 5 * 60 * 1000;

  signals:
    // A push ended: the rows sent, and "" or why it stopped short.
    void pushed(int sent, const QString& error);
    // The drift notice was shown (for tests and the status).
    void driftNoticed(const QString& monitorId);

  private:
    class Worker;
    void recorded(qint64 id);
    void notice(const KeyDrift& drift, const KeyImage& read);

    MainWindow& window_;
    QThread thread_;
    Worker* worker_ = nullptr;  // lives on thread_
    QTimer timer_;
};

// Makes the main window's agency sync (after its key history).
AgencySync* InstallAgencyRecord(MainWindow& window);

}  // namespace corvane
