// SPDX-License-Identifier: GPL-3.0-or-later
// The buffer report and the parameter check over an arbitrary image, for any target of the
// model table (or a model outside it), labels and special functions on or off.
// Input: target choice, flags, then the image.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/targets.h"
#include "fuzz/fuzz_input.h"
#include "reports/buffer_report.h"
#include "reports/parameter_check.h"

using namespace corvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input input(data, size);
    const auto table = ModelTable();
    const std::size_t choice = input.byte();
    TargetId target;
    if (choice < table.size()) {
        target = table[choice].id;
    } else {
        // Any other model and variant code, in and out of the families.
        target.model = static_cast<std::int16_t>(static_cast<std::int8_t>(input.byte()));
        target.type = static_cast<std::int16_t>(static_cast<std::int8_t>(input.byte()));
    }
    const std::uint8_t flags = input.byte();
    const KeyImage image = input.image();

    ReportContext report;
    report.targetModel = target.model;
    report.targetType = target.type;
    report.phasePedLabels = (flags & 1) != 0;
    report.specialFunctionsEnabled = (flags & 2) != 0;
    report.timeText = "9:05:07 PM";
    report.dateText = "Saturday, December 12, 2026";
    const std::string text = BufferReport(image, report);
    fuzz::Require(!text.empty());
    const std::string shown = DisplayedBufferReport(image, report);
    fuzz::Require(shown.size() >= text.size());

    ParameterCheckContext check{target.model, (flags & 1) != 0, report.timeText, report.dateText};
    const ParameterCheckResult result = CheckParameters(image, check);
    fuzz::Require(result.ran == (FamilyOf(target.model) != Family::None));
    fuzz::Require(result.ran || (result.errors == 0 && result.warnings == 0));
    return 0;
}
