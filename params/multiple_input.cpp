// SPDX-License-Identifier: GPL-3.0-or-later
#include "params/multiple_input.h"

namespace corvane {

namespace {

// Every family other than Rpn, including Vtr2 and None, falls through to the Vtr layout with 32
// channels.
ChannelSetLayout LayoutOf(Family family) {
    if (family == Family::Rpn)
        return {kRpnLayout.multipleInput.first, kRpnLayout.channelSetBytes, 18};
    return {kVtrLayout.multipleInput.first, kVtrLayout.channelSetBytes, 32};
}

}  // namespace

int MultipleInputChannels(Family family) {
    return LayoutOf(family).channels;
}

MultipleInput DecodeMultipleInput(const KeyImage& image, Family family) {
    const ChannelSetLayout l = LayoutOf(family);
    MultipleInput m;
    // The sets sit at indices 0, 1 and 2 of the layout in the order green-yellow, yellow-red,
    // green-red. EncodeMultipleInput uses the same indices, so both functions must keep this
    // order.
    m.greenYellow = l.read(image, 0);
    m.yellowRed = l.read(image, 1);
    m.greenRed = l.read(image, 2);
    return m;
}

void EncodeMultipleInput(const MultipleInput& model, Family family, KeyImage& image) {
    const ChannelSetLayout l = LayoutOf(family);
    l.write(image, model.greenYellow, 0);
    l.write(image, model.yellowRed, 1);
    l.write(image, model.greenRed, 2);
}

MultipleInput DefaultMultipleInput(Family family) {
    // For Rpn, FirstChannels(18) sets channels 1 to 18 in each of the three sets; for the other
    // families it sets all 32.
    const ChannelSet all = FirstChannels(LayoutOf(family).channels);
    return {all, all, all};
}

}  // namespace corvane
