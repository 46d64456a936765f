// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <cstdint>
#include <optional>
#include <string>

#include "history/history_store.h"

namespace corvane {

class KeyLink;
class MainWindow;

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

  signals:
    // A row was added (the history window follows).
    void recorded(qint64 id);

  private:
    MainWindow& window_;
    HistoryRecorder recorder_;
};

// What a key operation of the window program hands to the history.
struct KeyOperationRecord {
    HistoryOperation operation = HistoryOperation::Read;
    std::int32_t result = 0;
    std::string message;  // what the user read
    bool ok = false;
    std::optional<KeyImage> image;  // the copy the operation sent or read
    std::int64_t runNumber = 0;     // production mode
    int runPlace = 0;
};

// Records an operation of the link with the run's facts: target, port, firmware, key file.
// Does nothing when the main window has no history installed.
void RecordKeyOperation(KeyLink& link, const KeyOperationRecord& record);

// The number of a new production run: one no run of the history has had; 0 (no run number)
// when the history cannot give one.
std::int64_t NextProductionRun(KeyLink& link);

// Makes the main window's history and binds File > History.... The window's own object name
// is "KeyHistory".
KeyHistory* InstallKeyHistory(MainWindow& window);
KeyHistory* FindKeyHistory(const MainWindow& window);

}  // namespace corvane
