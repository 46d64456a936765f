// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include "history/history_store.h"

namespace corvane {

// The history's settings, shared by the window program and the command-line tool:
//   [history]
//   file=/path/to/history.sqlite   (empty: $XDG_DATA_HOME/corvane/history.sqlite)
//   keepdays=N                     (0 or absent: keep every day)
//   keeprows=N                     (0 or absent: keep every row)
struct HistorySettings {
    std::string path;  // never empty: the default path when the setting is absent
    HistoryRetention retention;
};
HistorySettings ReadHistorySettings();
void WriteHistoryRetention(const HistoryRetention& retention);

}  // namespace corvane
