// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/targets.h"
#include "keyimage/key_image.h"
#include "params/channel_set.h"

namespace corvane {

// Field check per channel and colour input, Vtr (offsets 146 to 157) and Vtr2 (215 to 226).
// Each colour is two 16-bit words, low byte first, which is the same as one 32-channel set.
struct FieldCheck {
    ChannelSet red = 0;
    ChannelSet yellow = 0;
    ChannelSet green = 0;
    bool operator==(const FieldCheck&) const = default;
};

std::size_t FieldCheckFirst(Family family);  // 146 or 215

FieldCheck DecodeFieldCheck(const KeyImage& image, Family family);
void EncodeFieldCheck(const FieldCheck& model, Family family, KeyImage& image);
// Every input of all 32 channels checked.
FieldCheck DefaultFieldCheck();

}  // namespace corvane
