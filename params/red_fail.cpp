// SPDX-License-Identifier: GPL-3.0-or-later
#include "params/red_fail.h"

namespace corvane {

RedFail DecodeRedFail(const KeyImage& image) {
    // The offset, the 3 and kRedFailChannels must match those in EncodeRedFail, so that both
    // address the same bits.
    return {ReadChannelSet(image, kRpnLayout.redFail.first, 3, kRedFailChannels)};
}

void EncodeRedFail(const RedFail& model, KeyImage& image) {
    WriteChannelSet(image, kRpnLayout.redFail.first, 3, kRedFailChannels, model.channels);
}

}  // namespace corvane
