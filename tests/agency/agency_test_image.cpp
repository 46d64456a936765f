// SPDX-License-Identifier: GPL-3.0-or-later
#include "agency_fixture.h"
#include "keyimage/defaults.h"
#include "params/unit_data.h"

namespace corvane::test {

// Builds a default image that differs only by the seed in bytes 300 and 301, low byte first, then
// recomputes the check value, so seed 2 sets byte 300 to 2 and byte 301 to 0.
KeyImage TestImage(int seed) {
    KeyImage image = MakeDefaultBuffer(50, 1);
    image[300] = static_cast<std::uint8_t>(seed);
    image[301] = static_cast<std::uint8_t>(seed >> 8);
    SetBufferCRC(image);
    return image;
}

}  // namespace corvane::test
