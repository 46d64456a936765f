// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "cli/cli_command.h"
#include "history/history_store.h"
#include "history/ui/history_settings.h"

namespace corvane::cli {

// The history a command writes to or reads: --history FILE, else the settings' history/file,
// else the default path; the retention from the settings. --no-history turns recording off.
inline void ConfigureHistory(CliContext& context, HistoryRecorder& recorder) {
    const HistorySettings settings = ReadHistorySettings();
    const auto file = context.args().value("--history");
    recorder.configure(file && !file->empty() ? *file : settings.path, settings.retention);
    if (context.args().has("--no-history")) recorder.disable();
}

// Records an operation; a history that cannot be written costs one warning line, never the
// command's result.
inline void RecordHistory(CliContext& context, HistoryRecorder& recorder, HistoryEntry& entry) {
    if (!recorder.record(entry) && recorder.takeFirstFailure()) {
        context.error("warning: the key history could not be written: " + recorder.lastError());
    }
}

}  // namespace corvane::cli
