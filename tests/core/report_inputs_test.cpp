// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "reports/report_inputs.h"
#include "reports/report_time.h"

namespace corvane {
namespace {

// Sets each flag from the arguments and takes the clock from a fixed text. The parse result is
// dereferenced directly, so that text must be one ParseClockText accepts.
ReportInputs Inputs(int model, int type, bool labels, bool special, bool escape) {
    ReportInputs inputs;
    inputs.targetModel = model;
    inputs.targetType = type;
    inputs.phasePedLabels = labels;
    inputs.specialFunctionsEnabled = special;
    inputs.clock = *ParseClockText("2026-12-12 21:05:07");
    inputs.escapeControls = escape;
    return inputs;
}

// The buffer report and the check made from the same inputs carry the same target, labels
// and clock texts; only the report takes the type, the special functions and the escaping.
TEST(ReportInputs, BothContextsTakeTheSameSettings) {
    // Across the rows every flag takes both values, so a field that ignored its input would fail
    // at least one row.
    const ReportInputs cases[] = {
        Inputs(41, 1, false, false, false),
        Inputs(50, 2, true, true, true),
        Inputs(7740, 0, true, false, true),
    };
    for (const ReportInputs& in : cases) {
        SCOPED_TRACE(in.targetModel);
        const ReportContext report = BufferReportContext(in);
        const ParameterCheckContext check = CheckContext(in);
        EXPECT_EQ(report.targetModel, in.targetModel);
        EXPECT_EQ(report.targetType, in.targetType);
        EXPECT_EQ(report.phasePedLabels, in.phasePedLabels);
        EXPECT_EQ(report.specialFunctionsEnabled, in.specialFunctionsEnabled);
        EXPECT_EQ(report.escapeControls, in.escapeControls);
        // The 24-hour 21:05:07 is expected in 12-hour form, with PM and no leading zero on the
        // hour.
        EXPECT_EQ(report.timeText, "9:05:07 PM");
        EXPECT_EQ(report.dateText, "Saturday, December 12, 2026");
        EXPECT_EQ(check.targetModel, in.targetModel);
        EXPECT_EQ(check.phasePedLabels, in.phasePedLabels);
        EXPECT_EQ(check.timeText, report.timeText);
        EXPECT_EQ(check.dateText, report.dateText);
    }
}

// Default inputs carry no key file name and give the bare buffer name. Once a name is set, the
// path is added in parentheses exactly as given, spaces included.
TEST(ReportInputs, ComparisonNamesTheBufferByItsFile) {
    ReportInputs inputs;
    EXPECT_EQ(BufferNameForComparison(inputs), "Data Key Buffer");
    inputs.keyFileName = "/home/tech/keys/Cabinet 7.key";
    EXPECT_EQ(BufferNameForComparison(inputs), "Data Key Buffer (/home/tech/keys/Cabinet 7.key)");
}

}  // namespace
}  // namespace corvane
