// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <cstdint>

#include "history/history_store.h"

namespace corvane {

class KeyLink;
class MainWindow;
struct KeyOperationDone;

// The window program's history: the recorder of its key operations and File > History....
// One per main window, a child of it. A history that cannot be opened or written never stops
// a key operation; the user is told once per run.
class KeyHistory : public QObject {
    Q_OBJECT
  public:
    explicit KeyHistory(MainWindow& window);

    HistoryRecorder& recorder() { return recorder_; }
    MainWindow& window() const { return window_; }
    // Reads the settings again (file and retention).
    void configure();
    // Adds the entry; on the run's first failure the user is told, from the event loop so
    // that the operation's own message comes first.
    void record(HistoryEntry& entry);
    // Records every key operation of the link with the run's facts (target, port, firmware,
    // key file), and numbers the link's production runs.
    void listenTo(KeyLink& link);
    // The number of a new production run: one no run of the history has had; 0 (no run
    // number) when the history cannot give one.
    std::int64_t nextRunNumber();

  signals:
    // A row was added (the history window follows).
    void recorded(qint64 id);

  private:
    void recordOperation(KeyLink& link, const KeyOperationDone& done);

    MainWindow& window_;
    HistoryRecorder recorder_;
};

// Makes the main window's history and binds File > History.... The window's own object name
// is "KeyHistory". Installed after the key operations, it records those of the window's link.
KeyHistory* InstallKeyHistory(MainWindow& window);
KeyHistory* FindKeyHistory(const MainWindow& window);

}  // namespace corvane
