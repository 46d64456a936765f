// SPDX-License-Identifier: GPL-3.0-or-later
#include "params/virtual_channels.h"

namespace corvane {

// Vtr2 keys take the start offset from their own layout; every other family, Vtr included, takes
// it from the Vtr layout.
std::size_t VirtualChannelsFirst(Family family) {
    return (family == Family::Vtr2 ? kVtr2Layout : kVtrLayout).virtualChannels.first;
}

// Reads twelve consecutive bytes, three per virtual channel, at first + 3 × v + c. For example,
// byte 0x6A (106) for v = 1, c = 2 (the green input of channel 30) sits at first + 5 and decodes
// to channel 106 & 31 = 10, colour 106 >> 5 = 3 and spare bit clear.
VirtualChannels DecodeVirtualChannels(const KeyImage& image, Family family) {
    VirtualChannels m;
    const std::size_t first = VirtualChannelsFirst(family);
    for (std::size_t v = 0; v < 4; ++v) {
        for (std::size_t c = 0; c < 3; ++c) {
            const std::uint8_t b = image[first + 3 * v + c];
            m.source[v][c] = {static_cast<std::uint8_t>(b & 0x1F),
                              static_cast<std::uint8_t>((b >> 5) & 0x03), (b & 0x80) != 0};
        }
    }
    return m;
}

// Writes the same twelve bytes the decoder reads. Channel 10 with colour 3 becomes 3 × 32 + 10 =
// 106. The spare bit is never written, so a decoded byte with bit 7 set does not come back
// unchanged.
void EncodeVirtualChannels(const VirtualChannels& model, Family family, KeyImage& image) {
    const std::size_t first = VirtualChannelsFirst(family);
    for (std::size_t v = 0; v < 4; ++v) {
        for (std::size_t c = 0; c < 3; ++c) {
            const VirtualSource& s = model.source[v][c];
            // The assigned() check keeps the channel within 1 to 28, so it fits the five low bits
            // without a mask. An unassigned source becomes 0 whatever its colour.
            image[first + 3 * v + c] =
                s.assigned() ? static_cast<std::uint8_t>((s.colour & 0x03) << 5 | s.channel) : 0;
        }
    }
}

}  // namespace corvane
