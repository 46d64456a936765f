// SPDX-License-Identifier: GPL-3.0-or-later
#include "params/yellow_disable.h"

namespace corvane {

namespace {

// Rpn uses its own layout. Vtr, Vtr2 and any other family share the Vtr layout's start offset and
// byte count, and differ only in how many channel positions YellowDisableChannels gives.
ChannelSetLayout LayoutOf(Family family) {
    const KeyLayout& layout = family == Family::Rpn ? kRpnLayout : kVtrLayout;
    return {layout.yellowDisable.first, static_cast<int>(layout.channelSetBytes),
            YellowDisableChannels(family)};
}

}  // namespace

// The default branch covers Vtr2 and every other family, so Family::None also gets 32 positions.
int YellowDisableChannels(Family family) {
    switch (family) {
        case Family::Vtr:
            return 28;
        case Family::Rpn:
            return 18;
        default:
            return 32;
    }
}

// Reading and writing both go through the same ChannelSetLayout, so decode and encode agree on
// offset, byte count and channel count for each family.
YellowDisable DecodeYellowDisable(const KeyImage& image, Family family) {
    return {LayoutOf(family).read(image)};
}

void EncodeYellowDisable(const YellowDisable& model, Family family, KeyImage& image) {
    LayoutOf(family).write(image, model.channels);
}

}  // namespace corvane
