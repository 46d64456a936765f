// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "keyimage/hex_dump.h"

namespace corvane {
namespace {

// Splits only on CR LF pairs, so a bare LF would stay inside a line. The text after the last pair
// is always pushed, so text ending in CR LF would give a final empty line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find("\r\n", start);
        if (at == std::string::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, at - start));
        start = at + 2;
    }
}

// 512 bytes in rows of ten give 51 full lines plus one of two bytes (#511, offsets 510 and 511),
// 52 in all. The check value is stored low byte first: DD then 12 reads as 0x12DD, which is 4829.
TEST(HexDump, ZeroImageWithCheckValue) {
    KeyImage image{};
    SetBufferCRC(image);
    const std::string text = HexDumpText(image);
    const auto lines = Lines(text);
    ASSERT_EQ(lines.size(), 52u);
    EXPECT_EQ(lines.front(), "#1    00 00 00 00 00 00 00 00 00 00 ");
    EXPECT_EQ(lines.back(), "#511  DD 12 ");
    EXPECT_EQ(text.back(), ' ');
    EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1);  // no bare LF anywhere
    EXPECT_EQ(ChecksumHexText(StoredChecksum(image)), "12DD");
    EXPECT_EQ(ChecksumDecimalText(StoredChecksum(image)), "4829");
}

TEST(HexDump, LabelsAreSixCharactersWide) {
    const auto lines = Lines(HexDumpText(KeyImage{}));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string label = "#" + std::to_string(i * 10 + 1);
        label.resize(6, ' ');
        EXPECT_EQ(lines[i].substr(0, 6), label) << "line " << i;
        // Each byte takes three characters, two hex digits and a space, after a six-character
        // label: 36 characters a line, 12 on the last.
        EXPECT_EQ(lines[i].size(), 6 + 3 * (i == 51 ? 2 : 10)) << "line " << i;
    }
}

TEST(HexDump, BytesAreTwoHexCapitalsAtTheirPosition) {
    KeyImage image{};
    image[0] = 0x0A;
    image[9] = 0xFF;
    image[10] = 0x5c;
    image[509] = 0xB7;
    const auto lines = Lines(HexDumpText(image));
    EXPECT_EQ(lines[0], "#1    0A 00 00 00 00 00 00 00 00 FF ");
    EXPECT_EQ(lines[1].substr(0, 9), "#11   5C ");
    EXPECT_EQ(lines[50], "#501  00 00 00 00 00 00 00 00 00 B7 ");
}

// StoredChecksum reads offsets 510 and 511 as they are, low byte first, with no recomputation. The
// hex text drops leading zeros, so 0x000F prints as F and zero as 0.
TEST(Checksum, StoredValueIsNotRecomputed) {
    KeyImage image{};
    image[510] = 0x00;
    image[511] = 0x00;
    EXPECT_EQ(ChecksumHexText(StoredChecksum(image)), "0");
    image[510] = 0xFF;
    image[511] = 0xFF;
    EXPECT_EQ(ChecksumHexText(StoredChecksum(image)), "FFFF");
    EXPECT_EQ(ChecksumDecimalText(StoredChecksum(image)), "65535");
    image[510] = 0x0F;
    image[511] = 0x00;
    EXPECT_EQ(ChecksumHexText(StoredChecksum(image)), "F");
}

}  // namespace
}  // namespace corvane
