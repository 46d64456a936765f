// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/targets.h"
#include "keyimage/key_image.h"
#include "params/channel_set.h"

namespace corvane {

// Minimum yellow change and minimum yellow plus red clearance checks. Vtr and Vtr2 keep 32
// channels at offsets 95 to 102, Rpn 18 channels at 64 to 69.
struct Clearance {
    ChannelSet minYellow = 0;
    ChannelSet minYellowPlusRed = 0;
    bool operator==(const Clearance&) const = default;
};

// Channel positions of each set: 18 for Rpn, 32 for Vtr and Vtr2.
int ClearanceChannels(Family family);

Clearance DecodeClearance(const KeyImage& image, Family family);
void EncodeClearance(const Clearance& model, Family family, KeyImage& image);
// Both checks enabled on every channel of the family.
Clearance DefaultClearance(Family family);

}  // namespace corvane
