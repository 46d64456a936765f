// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "app/version.h"
#include "keyimage/key_image.h"

namespace corvane {

// What the buffer report needs besides the image. The clock texts come in ready-made
// (LongTimeText and LongDateText) so that the report never reads the clock.
struct ReportContext {
    int targetModel = 0;
    int targetType = 0;
    bool phasePedLabels = false;
    bool specialFunctionsEnabled = false;
    int versionMajor = kVersionMajor;
    int versionMinor = kVersionMinor;
    int versionRevision = kVersionRevision;
    std::string timeText;
    std::string dateText;
    // Control characters in the key's texts escaped ("{27}"), for a report shown on a
    // terminal; otherwise the texts are the key's bytes.
    bool escapeControls = false;
};

// The readable report of a key image, laid out for the target's family, lines ending in
// CR LF. A target outside the three families gives a single line break.
std::string BufferReport(const KeyImage& image, const ReportContext& context);

// What the display command shows: the report and its closing line.
std::string DisplayedBufferReport(const KeyImage& image, const ReportContext& context);

}  // namespace corvane
