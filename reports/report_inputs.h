// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <ctime>
#include <string>

#include "app/targets.h"
#include "reports/buffer_report.h"
#include "reports/parameter_check.h"

namespace corvane {

// What the buffer report, the parameter check and the key comparison take from the program
// besides the images, gathered in one place: the windows fill it from the program's state,
// the command line from its options, and both make their report contexts from it alike.
struct ReportInputs {
    int targetModel = 0;
    int targetType = 0;
    bool phasePedLabels = false;  // channels named by phase/pedestrian labels
    bool specialFunctionsEnabled = false;
    std::tm clock{};          // the time the report head prints
    std::string keyFileName;  // the file the image in memory came from, "" for none
    // Control characters in the key's texts escaped, for a report shown on a terminal.
    bool escapeControls = false;

    Family family() const { return FamilyOf(targetModel); }
};

// The local time now, for ReportInputs::clock.
std::tm LocalClockNow();

ReportContext BufferReportContext(const ReportInputs& inputs);
ParameterCheckContext CheckContext(const ReportInputs& inputs);
// How the key comparison names the image in memory: "Data Key Buffer", followed by the key
// file's name in brackets when it came from one.
std::string BufferNameForComparison(const ReportInputs& inputs);

}  // namespace corvane
