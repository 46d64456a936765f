// SPDX-License-Identifier: GPL-3.0-or-later
#include "params/clearance.h"

namespace corvane {

namespace {

// Rpn takes the Rpn layout's clearance start and set size with 18 channel positions; every other
// family, Vtr2 included, takes the Vtr layout with 32.
ChannelSetLayout LayoutOf(Family family) {
    if (family == Family::Rpn) return {kRpnLayout.clearance.first, kRpnLayout.channelSetBytes, 18};
    return {kVtrLayout.clearance.first, kVtrLayout.channelSetBytes, 32};
}

}  // namespace

int ClearanceChannels(Family family) {
    return LayoutOf(family).channels;
}

Clearance DecodeClearance(const KeyImage& image, Family family) {
    const ChannelSetLayout l = LayoutOf(family);
    // Set 0 holds the minimum yellow check and set 1 the yellow plus red check; EncodeClearance
    // writes them at the same indices.
    return {l.read(image, 0), l.read(image, 1)};
}

void EncodeClearance(const Clearance& model, Family family, KeyImage& image) {
    const ChannelSetLayout l = LayoutOf(family);
    l.write(image, model.minYellow, 0);
    l.write(image, model.minYellowPlusRed, 1);
}

Clearance DefaultClearance(Family family) {
    const ChannelSet all = FirstChannels(LayoutOf(family).channels);
    return {all, all};
}

}  // namespace corvane
