// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "keyimage/key_image.h"

namespace corvane {

// The Vtr2 special function value at offset 503: bit 0 selects the 153.6 kbit/s SF#1 baud
// rate, bits 1 to 7 are reserved options stored as given.
struct SpecialFunctions {
    std::uint8_t value = 0;
    bool baud153k6() const { return (value & 1) != 0; }
    bool operator==(const SpecialFunctions&) const = default;
};

inline constexpr std::size_t kSpecialFunctionOffset = kVtr2Layout.specialFunction.first;

inline SpecialFunctions DecodeSpecialFunctions(const KeyImage& image) {
    return {image[kSpecialFunctionOffset]};
}
inline void EncodeSpecialFunctions(const SpecialFunctions& model, KeyImage& image) {
    image[kSpecialFunctionOffset] = model.value;
}
inline SpecialFunctions DefaultSpecialFunctions() {
    return {};
}

}  // namespace corvane
