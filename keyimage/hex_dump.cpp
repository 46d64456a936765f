// SPDX-License-Identifier: GPL-3.0-or-later
#include "keyimage/hex_dump.h"

#include "app/text_util.h"

namespace corvane {

std::string HexDumpText(const KeyImage& image) {
    std::string text;
    text.reserve(52 * 40);
    text += "#1    ";
    for (std::size_t p = 1; p <= kKeySize; ++p) {
        text += Hex2(image[p - 1]);
        text += ' ';
        // After every tenth byte except the last, a CR LF and the next label follow. p = 10 gives
        // "#11   " and p = 100 gives "#101  ", both six wide. The "#511" line holds two bytes and
        // ends in a space.
        if (p % 10 == 0 && p < kKeySize) {
            text += "\r\n#";
            text += std::to_string(p + 1);
            text += p <= 99 ? "   " : "  ";
        }
    }
    return text;
}

std::uint16_t StoredChecksum(const KeyImage& image) {
    // The high byte at offset 511 times 256, plus the low byte at 510.
    return static_cast<std::uint16_t>(image[kOffsetCrcHigh] * 256 + image[kOffsetCrcLow]);
}

std::string ChecksumHexText(std::uint16_t value) {
    return HexUpper(value);
}

std::string ChecksumDecimalText(std::uint16_t value) {
    return std::to_string(value);
}

}  // namespace corvane
