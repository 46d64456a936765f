// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>

#include "app/targets.h"
#include "keyimage/key_image.h"

namespace corvane {

// One flashing-yellow-arrow pair: three bytes (OLP, protected, opposing through).
// Channel fields hold what is stored so that a report shows the byte as it is; a form shows
// a protected or opposing value above 32 as none and writes it back as 0.
struct FyaPair {
    std::uint8_t olpChannel = 1;        // 1 to 32 (stored as channel - 1 in bits 0-4)
    bool enabled = false;               // OLP bit 5
    bool flashRateDetect = false;       // OLP bit 6
    std::uint8_t protectedChannel = 0;  // bits 0-5, 0 = none
    bool redYellowEnable = false;       // protected bit 6
    std::uint8_t opposingChannel = 0;   // bits 0-5, 0 = none
    bool yellowTrapDetect = false;      // opposing bit 6
    bool operator==(const FyaPair&) const = default;
};

struct FyaOffsets {
    std::size_t olp;
    std::size_t protectedChannel;
    std::size_t opposing;
};

// Pairs 1 to 6 in both families; Vtr2 pairs 7 and 8 lie at the end of the image, third
// byte first.
int FyaPairCount(Family family);  // 6 (Vtr), 8 (Vtr2), 0 otherwise
FyaOffsets FyaPairOffsets(Family family, int pair);

struct FyaAssignments {
    int pairCount = 6;
    std::array<FyaPair, 8> pairs{};  // [k - 1] is pair #k
    bool operator==(const FyaAssignments&) const = default;
};

FyaAssignments DecodeFya(const KeyImage& image, Family family);
// Bit 7 of every byte is written 0; protected and opposing channels above 32 are written 0.
void EncodeFya(const FyaAssignments& model, Family family, KeyImage& image);
// The pairs of the family's default image.
FyaAssignments DefaultFya(Family family);

}  // namespace corvane
