// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

namespace corvane {

// The caption of channel n: its number, or with phase/pedestrian labels the label of the
// target's family (Vtr2 labels channels 1 to 14, the others 1 to 12). Labels keep their
// leading blank (" 2P"); callers that want none trim it.
std::string ChannelLabel(int n, bool phasePedLabels, int targetModel);

// The caption a parameter form gives channel n: the Vtr forms show ChannelLabel as it comes
// (" 4", leading blank and all), the Vtr2 forms without leading blanks ("2P"), and the Rpn
// forms always the number, labels or not.
std::string ChannelCaption(int n, bool phasePedLabels, int targetModel);

// Channel n as one bit of two 16-bit halves of a 32-channel set: low for 1 to 16, high for
// 17 to 32; both 0 for any other n. Both outputs are always assigned.
void ChannelMask(std::uint8_t n, std::int32_t& low, std::int32_t& high);

}  // namespace corvane
