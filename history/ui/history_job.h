// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QObject>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "history/history_store.h"

namespace corvane {

// What a piece of history work came to.
struct HistoryJobResult {
    bool ok = true;
    bool cancelled = false;
    std::string error;      // the store's words when !ok
    std::int64_t rows = 0;  // rows deleted or written
    QByteArray bytes;       // an export's file contents
};

// One long piece of history work (prune, clear, export) on a thread of its own, with a
// connection of its own (an SQLite connection belongs to one thread). The store works in
// short transactions, so key operations and other programs record in between and the window
// never waits. Destroying the job cancels the work and waits for the thread: closing the
// window or the program mid-job leaves the history whole and writes no file.
class HistoryJob : public QObject {
    Q_OBJECT
  public:
    // The work: the store, opened; a flag that says to stop as soon as it can.
    using Work = std::function<HistoryJobResult(HistoryStore&, const std::atomic<bool>& cancel)>;

    explicit HistoryJob(QObject* parent = nullptr);
    ~HistoryJob() override;

    // Starts the work on the history at path; false while another job runs.
    bool start(const std::string& path, HistoryAccess access, const HistoryRetention& retention,
               Work work);
    bool running() const { return running_; }
    // Asks the work to stop and waits for its thread.
    void cancel();

  signals:
    // In the thread of the job's owner, after the work's thread has ended.
    void finished(const corvane::HistoryJobResult& result);

  private:
    void join();

    std::thread thread_;
    std::atomic<bool> cancel_{false};
    bool running_ = false;
};

}  // namespace corvane
