// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/targets.h"
#include "keyimage/key_image.h"
#include "params/channel_set.h"

namespace corvane {

// Multiple-input monitoring (Rpn: dual indication) for three input combinations. Vtr and
// Vtr2 keep 32 channels at offsets 83 to 94, Rpn 18 channels at 55 to 63 (the spare bits
// of each set's third byte are written 0).
struct MultipleInput {
    ChannelSet greenYellow = 0;
    ChannelSet yellowRed = 0;
    ChannelSet greenRed = 0;
    bool operator==(const MultipleInput&) const = default;
};

// Channel positions of each set: 18 for Rpn, 32 for Vtr and Vtr2.
int MultipleInputChannels(Family family);

MultipleInput DecodeMultipleInput(const KeyImage& image, Family family);
void EncodeMultipleInput(const MultipleInput& model, Family family, KeyImage& image);
// Every channel of the family enabled in all three sets.
MultipleInput DefaultMultipleInput(Family family);

}  // namespace corvane
