// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "keyimage/key_image.h"

namespace corvane {
namespace {

TEST(Crc, CatalogueCheckValueOverDigits) {
    const std::string digits = "123456789";
    // The CRC-16/X-25 check value over "123456789" is 0x906E. low holds 0x6E and high holds 0x90,
    // and word() joins them as high then low.
    const CrcValue crc = CalcTextCRC(digits, digits.size());
    EXPECT_EQ(crc.low, 0x6E);
    EXPECT_EQ(crc.high, 0x90);
    EXPECT_EQ(CalcCRC(reinterpret_cast<const std::uint8_t*>(digits.data()), 9).word(), 0x906E);
}

TEST(Crc, TableIsTheStandardX25Table) {
    const auto& table = CRCTable();
    EXPECT_EQ(table[0], 0x0000);
    EXPECT_EQ(table[1], 0x1189);
    EXPECT_EQ(table[2], 0x2312);
    // For this reflected table, entry 128 equals the polynomial 0x8408.
    EXPECT_EQ(table[128], 0x8408);
    EXPECT_EQ(table[255], 0x0F78);
}

TEST(Crc, TextCrcCoversOnlyTheGivenCount) {
    const std::string text = "123456789 and more";
    EXPECT_EQ(CalcTextCRC(text, 9).word(), 0x906E);
    // Characters are taken as their codes 0 to 255, not as signed chars.
    const std::string high = "\xFF\x80";
    const std::uint8_t bytes[] = {0xFF, 0x80};
    EXPECT_EQ(CalcTextCRC(high, 2), CalcCRC(bytes, 2));
}

TEST(Crc, ZeroImageGetsKnownCheckValueAndPasses) {
    KeyImage image{};
    SetBufferCRC(image);
    // The check value is stored low byte first, with 0xDD at 510 and 0x12 at 511.
    EXPECT_EQ(image[510], 0xDD);
    EXPECT_EQ(image[511], 0x12);
    EXPECT_TRUE(CheckBufferCRC(image));
}

TEST(Crc, ResidueOverImageWithItsOwnCheckValue) {
    KeyImage image{};
    // Fills bytes 0 to 509, with i * 7 + 3 wrapping past 255; SetBufferCRC then writes 510 and
    // 511.
    for (std::size_t i = 0; i < 510; ++i) image[i] = static_cast<std::uint8_t>(i * 7 + 3);
    SetBufferCRC(image);
    // Running the CRC over every byte, check value included, ends at the fixed residue.
    EXPECT_EQ(CalcCRC(image.data(), image.size()), kCrcResidue);
    EXPECT_TRUE(CheckBufferCRC(image));
}

TEST(Crc, EverySingleFlippedBitFailsTheCheck) {
    KeyImage image{};
    SetBufferCRC(image);
    int passed = 0;
    // Every one of the kKeySize * 8 single-bit flips, in the check bytes too, must fail.
    for (std::size_t offset = 0; offset < kKeySize; ++offset) {
        for (int bit = 0; bit < 8; ++bit) {
            KeyImage damaged = image;
            damaged[offset] ^= static_cast<std::uint8_t>(1u << bit);
            if (CheckBufferCRC(damaged)) ++passed;
        }
    }
    EXPECT_EQ(passed, 0);
}

TEST(Crc, StaleCheckValueFails) {
    KeyImage image{};
    SetBufferCRC(image);
    // Any change after SetBufferCRC fails the check until the value is written again.
    image[100] = 1;
    EXPECT_FALSE(CheckBufferCRC(image));
    SetBufferCRC(image);
    EXPECT_TRUE(CheckBufferCRC(image));
}

}  // namespace
}  // namespace corvane
