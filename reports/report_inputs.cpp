// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/report_inputs.h"

#include "reports/report_time.h"

namespace corvane {

// Fills a zeroed tm with the current time in local time through POSIX localtime_r, which writes
// into the caller's struct rather than a shared one.
std::tm LocalClockNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

// The clock becomes its two head texts here, so the report never reads the clock and the same
// inputs always give the same head.
ReportContext BufferReportContext(const ReportInputs& inputs) {
    ReportContext context;
    context.targetModel = inputs.targetModel;
    context.targetType = inputs.targetType;
    context.phasePedLabels = inputs.phasePedLabels;
    context.specialFunctionsEnabled = inputs.specialFunctionsEnabled;
    context.timeText = LongTimeText(inputs.clock);
    context.dateText = LongDateText(inputs.clock);
    context.escapeControls = inputs.escapeControls;
    return context;
}

// Takes only the model and the label choice from the inputs; the check has no use for type,
// special functions or escaping.
ParameterCheckContext CheckContext(const ReportInputs& inputs) {
    ParameterCheckContext context;
    context.targetModel = inputs.targetModel;
    context.phasePedLabels = inputs.phasePedLabels;
    // The same clock texts as the buffer report, so both read alike.
    context.timeText = LongTimeText(inputs.clock);
    context.dateText = LongDateText(inputs.clock);
    return context;
}

std::string BufferNameForComparison(const ReportInputs& inputs) {
    if (inputs.keyFileName.empty()) return "Data Key Buffer";
    return "Data Key Buffer (" + inputs.keyFileName + ")";
}

}  // namespace corvane
