// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>

#include "app/targets.h"
#include "keyimage/key_image.h"

namespace corvane {

// Source of one colour input of a virtual channel (29 to 32), one byte: bits 0-4 source
// channel (0 = none), bits 5-6 source colour (1 red, 2 yellow, 3 green), bit 7 spare.
// The fields hold what is stored, so that a report can show a byte as it is; a form shows
// a source above 28 as none.
struct VirtualSource {
    std::uint8_t channel = 0;  // 0 to 31 as stored
    std::uint8_t colour = 0;   // 0 to 3 as stored
    bool spareBit = false;     // bit 7 as stored; always written 0

    // A source a form can show: a physical channel 1 to 28.
    bool assigned() const { return channel >= 1 && channel <= kMaxSourceChannel; }
    // The stored byte was 0.
    bool empty() const { return channel == 0 && colour == 0 && !spareBit; }
    bool operator==(const VirtualSource&) const = default;

    static constexpr std::uint8_t kMaxSourceChannel = 28;
};

enum class SourceColour : std::uint8_t { None = 0, Red = 1, Yellow = 2, Green = 3 };

// Index [v - 29][c], c = 0 red, 1 yellow, 2 green input of virtual channel v.
struct VirtualChannels {
    std::array<std::array<VirtualSource, 3>, 4> source{};
    bool operator==(const VirtualChannels&) const = default;
};

std::size_t VirtualChannelsFirst(Family family);  // 160 (Vtr) or 229 (Vtr2)

VirtualChannels DecodeVirtualChannels(const KeyImage& image, Family family);
// A source that is not assigned (none, or a channel above 28) is written 0; otherwise
// colour x 32 + channel, bit 7 clear.
void EncodeVirtualChannels(const VirtualChannels& model, Family family, KeyImage& image);
// Every input unassigned.
inline VirtualChannels DefaultVirtualChannels() {
    return {};
}

}  // namespace corvane
