// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>

#include "app/targets.h"
#include "keyimage/key_image.h"
#include "params/channel_set.h"

namespace corvane {

// Permissive channel pairs. A pair is unordered; the model keeps, for each lower channel a,
// the set of higher partners b. Rpn rows are read as stored, so a row may also hold bits of
// channels at or below its own (they stand for no pair, are never reported by permissive()
// and are written 0); Vtr and Vtr2 rows only ever hold higher partners.
// Vtr and Vtr2 store the 496 pairs of 32 channels as a packed triangle at offsets 1 to 62;
// Rpn stores, for channels 1 to 17, a 3-byte partner set each at offsets 1 to 51.
struct Permissives {
    int channels = 32;                      // 32 (Vtr, Vtr2) or 18 (Rpn)
    std::array<ChannelSet, 33> partners{};  // index = lower channel; [0] unused

    bool permissive(int a, int b) const;
    void set(int a, int b, bool on);
    bool operator==(const Permissives&) const = default;
};

// Index of pair (a, b), a < b <= 32, in the packed triangle: 0 for (1, 2) to 495 for (31, 32).
// Pair k is bit k mod 8 of offset 1 + k div 8.
constexpr int PermissivePairIndex(int a, int b) {
    return (a - 1) * (64 - a) / 2 + (b - a - 1);
}

Permissives DecodePermissives(const KeyImage& image, Family family);
// Writes the family's whole range (offsets 1 to 62, or 1 to 51 for Rpn).
void EncodePermissives(const Permissives& model, Family family, KeyImage& image);
// Writes only the rows (lower channels) firstRow to lastRow of the packed triangle: the Vtr2
// matrix is edited as rows 1 to 16 (offsets 1 to 47) and rows 17 to 31 (48 to 62).
void EncodePermissiveRows(const Permissives& model, int firstRow, int lastRow, KeyImage& image);

// No pair permissive.
Permissives DefaultPermissives(Family family);

// Clears, in the image itself, the Rpn partner bits that cannot stand for a pair (the
// diagonal, the channels below it and bits 2 to 7 of each row's third byte), then
// recomputes the check value. Returns whether any bit was cleared.
bool CheckMatrix(KeyImage& image);

}  // namespace corvane
