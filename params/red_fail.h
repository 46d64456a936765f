// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "keyimage/key_image.h"
#include "params/channel_set.h"

namespace corvane {

// Red fail monitoring of the Rpn family: channels 1 to 18 at offsets 52 to 54 (bits 2 to 7
// of 54 written 0).
struct RedFail {
    ChannelSet channels = 0;
    bool operator==(const RedFail&) const = default;
};

inline constexpr int kRedFailChannels = 18;

RedFail DecodeRedFail(const KeyImage& image);
void EncodeRedFail(const RedFail& model, KeyImage& image);
// All 18 channels monitored.
inline RedFail DefaultRedFail() {
    return {FirstChannels(kRedFailChannels)};
}

}  // namespace corvane
