// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/targets.h"
#include "keyimage/key_image.h"
#include "params/channel_set.h"

namespace corvane {

// Channels whose yellow input the monitor ignores. Vtr: 28 channels at 103 to 106 (bits 4
// to 7 of 106 written 0); Vtr2: 32 channels at 103 to 106; Rpn: 18 channels at 70 to 72.
struct YellowDisable {
    ChannelSet channels = 0;
    bool operator==(const YellowDisable&) const = default;
};

// Channel positions of the family's set (28, 32 or 18).
int YellowDisableChannels(Family family);

YellowDisable DecodeYellowDisable(const KeyImage& image, Family family);
void EncodeYellowDisable(const YellowDisable& model, Family family, KeyImage& image);
// No channel disabled.
inline YellowDisable DefaultYellowDisable() {
    return {};
}

}  // namespace corvane
