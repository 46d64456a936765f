// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>

#include "keyimage/key_image.h"
#include "params/channel_set.h"

namespace corvane {

// Lack-of-signal monitoring of the Vtr and Vtr2 families (offsets 63 to 82): the enable set
// and four dark channel maps, in which a set channel is not monitored.
struct LackOfSignal {
    ChannelSet enable = 0;
    std::array<ChannelSet, 4> darkMap{};  // maps #1 to #4
    bool operator==(const LackOfSignal&) const = default;
};

inline constexpr std::size_t kLackOfSignalFirst = kVtrLayout.lackOfSignal.first;
static_assert(kVtr2Layout.lackOfSignal.first == kLackOfSignalFirst);

LackOfSignal DecodeLackOfSignal(const KeyImage& image);
void EncodeLackOfSignal(const LackOfSignal& model, KeyImage& image);
// All 32 channels monitored, no dark channels.
LackOfSignal DefaultLackOfSignal();

}  // namespace corvane
