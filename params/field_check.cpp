// SPDX-License-Identifier: GPL-3.0-or-later
#include "params/field_check.h"

namespace corvane {

std::size_t FieldCheckFirst(Family family) {
    // Every family other than Vtr2, Rpn included, gets the Vtr start.
    return (family == Family::Vtr2 ? kVtr2Layout : kVtrLayout).fieldCheck.first;
}

FieldCheck DecodeFieldCheck(const KeyImage& image, Family family) {
    // The three colours are consecutive 4-byte sets in red, yellow, green order. EncodeFieldCheck
    // writes them at the same indices.
    const ChannelSetLayout l{FieldCheckFirst(family), 4, 32};
    return {l.read(image, 0), l.read(image, 1), l.read(image, 2)};
}

void EncodeFieldCheck(const FieldCheck& model, Family family, KeyImage& image) {
    const ChannelSetLayout l{FieldCheckFirst(family), 4, 32};
    l.write(image, model.red, 0);
    l.write(image, model.yellow, 1);
    l.write(image, model.green, 2);
}

FieldCheck DefaultFieldCheck() {
    const ChannelSet all = FirstChannels(32);
    return {all, all, all};
}

}  // namespace corvane
