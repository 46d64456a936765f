// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

#include "keyimage/key_image.h"

namespace corvane {

// The hex view's text: 52 lines of "#n" labels six characters wide and up to ten bytes each,
// lines separated by CR LF, ending in a blank without a line break.
std::string HexDumpText(const KeyImage& image);

// The stored check value (offset 511 * 256 + offset 510), never recomputed.
std::uint16_t StoredChecksum(const KeyImage& image);
std::string ChecksumHexText(std::uint16_t value);      // "12DD"
std::string ChecksumDecimalText(std::uint16_t value);  // "4829"

}  // namespace corvane
