// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/targets.h"
#include "keyimage/key_image.h"

namespace corvane {

// The differences between two key images of a family in plain words, one line each, by
// category and channel in the order of the Set Parameters menu ("Permissives: pair 2-6 only
// in B", "Current sense channel 4 threshold: 25 % -> 40 %"), then identification fields,
// bytes outside every category by offset, and the check value. Empty when the images are
// equal.
std::vector<std::string> KeyDifferences(const KeyImage& a, const KeyImage& b, Family family);

// The difference report: the two names, the family, the difference lines and a closing
// count, lines ending in CR LF.
std::string KeyDifferenceReport(const KeyImage& a, const KeyImage& b, Family family,
                                std::string_view nameA, std::string_view nameB);

// Caption of the window that shows a difference report.
inline constexpr std::string_view kKeyDifferenceCaption = "Key Differences";

}  // namespace corvane
