// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>

#include "keyimage/key_image.h"

namespace corvane {

// A set of channels as one word: channel n (from 1) is bit n-1. Models use it for every
// per-channel flag so that tests and windows can compare whole sets at once.
using ChannelSet = std::uint32_t;

inline constexpr bool HasChannel(ChannelSet set, int n) {
    return n >= 1 && n <= 32 && ((set >> (n - 1)) & 1u) != 0;
}
inline constexpr ChannelSet WithChannel(ChannelSet set, int n, bool on) {
    if (n < 1 || n > 32) return set;
    const ChannelSet bit = ChannelSet{1} << (n - 1);
    return on ? (set | bit) : (set & ~bit);
}
// Channels 1 to count.
inline constexpr ChannelSet FirstChannels(int count) {
    if (count <= 0) return 0;
    if (count >= 32) return 0xFFFFFFFFu;
    return (ChannelSet{1} << count) - 1;
}

// A channel set stored least significant byte first in `bytes` bytes from `first`. Only
// channels 1 to `channels` are read; the spare bits of the last byte are ignored.
inline ChannelSet ReadChannelSet(const KeyImage& image, std::size_t first, int bytes,
                                 int channels) {
    ChannelSet set = 0;
    for (int i = 0; i < bytes; ++i) set |= ChannelSet{image[first + i]} << (8 * i);
    return set & FirstChannels(channels);
}

// Writes all `bytes` bytes of the set; bits of channels above `channels` are written 0.
inline void WriteChannelSet(KeyImage& image, std::size_t first, int bytes, int channels,
                            ChannelSet set) {
    set &= FirstChannels(channels);
    for (int i = 0; i < bytes; ++i) image[first + i] = static_cast<std::uint8_t>(set >> (8 * i));
}

// A run of channel sets of equal width, one after the other from `first` (a category's
// enable set and its maps, or the three colours of a field check).
struct ChannelSetLayout {
    std::size_t first;
    int bytes;     // 4 for 32-channel families, 3 for the Rpn family
    int channels;  // channels the sets hold; higher bits are ignored and written 0

    ChannelSet read(const KeyImage& image, int index = 0) const {
        return ReadChannelSet(image, first + static_cast<std::size_t>(index * bytes), bytes,
                              channels);
    }
    void write(KeyImage& image, ChannelSet set, int index = 0) const {
        WriteChannelSet(image, first + static_cast<std::size_t>(index * bytes), bytes, channels,
                        set);
    }
};

}  // namespace corvane
