#include <gtest/gtest.h>

#include <string>

#include "keyimage/key_image.h"

namespace corvane {
namespace {

TEST(Crc, CatalogueCheckValueOverDigits) {
    const std::string digits = "123456789";
    const CrcValue crc = CalcTextCRC(digits, digits.size());
    EXPECT_EQ(crc.low, 0x6E);
    EXPECT_EQ(crc.high, 0x90);
    EXPECT_EQ(CalcCRC(reinterpret_cast<const std::uint8_t*>(digits.data()), 9).word(), 0x906E);
}

}  // namespace
}  // namespace corvane
