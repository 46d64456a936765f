// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/message.h"
#include "keyimage/key_layout.h"

namespace corvane {

// The complete content of one Data Key; where each field lies is the family's KeyLayout.
using KeyImage = std::array<std::uint8_t, kKeySize>;

// Identification fields by their offsets.
inline constexpr std::size_t kOffsetFormatVersion = kFormatVersionBytes.first;
inline constexpr std::size_t kOffsetAppAreaLength = kVtr2Layout.appAreaLength.first;
inline constexpr std::size_t kOffsetManufacturerId = kVtr2Layout.manufacturerId.first;
inline constexpr std::size_t kOffsetRpnVariant = kRpnLayout.variantCode.first;
inline constexpr std::size_t kOffsetRpnModel = kRpnLayout.modelCode.first;
inline constexpr std::size_t kOffsetCrcLow = kCheckValueBytes.first;
inline constexpr std::size_t kOffsetCrcHigh = kCheckValueBytes.last;
inline constexpr std::uint8_t kAppAreaLength = 9;
inline constexpr std::uint16_t kManufacturerId = 0x000D;

// The Vtr2 application area is the last kAppAreaLength bytes before the check value and
// opens with the manufacturer ID; the stamped length must find the ID where it is written.
static_assert(kVtr2Layout.manufacturerId.first + kAppAreaLength == kCheckValueBytes.first);

// CRC-16/X-25: reflected polynomial 0x8408, initial 0xFFFF, final XOR 0xFFFF.
struct CrcValue {
    std::uint8_t low = 0;
    std::uint8_t high = 0;
    constexpr std::uint16_t word() const { return static_cast<std::uint16_t>(high << 8 | low); }
    bool operator==(const CrcValue&) const = default;
};

// What the check value of a block that ends in its own check value (low byte first) always
// comes to; a packet or image is accepted on exactly this value.
inline constexpr CrcValue kCrcResidue{0x47, 0x0F};

const std::array<std::uint16_t, 256>& CRCTable();

CrcValue CalcCRC(const std::uint8_t* data, std::size_t count);
CrcValue CalcTextCRC(std::string_view text, std::size_t count);
void SetBufferCRC(KeyImage& image);
bool CheckBufferCRC(const KeyImage& image);

// Writes the target family's identification fields. Vtr2 also makes the application area
// usable again.
void StampImageHeader(KeyImage& image, int targetModel, bool& appBufferValid);

struct HeaderCheckContext {
    int versionMajor;
    int versionMinor;
    std::string_view webAddress;
};
HeaderCheckContext DefaultHeaderCheckContext();

struct HeaderCheckResult {
    UserMessages messages;  // in the order they are shown
    bool appBufferValid;    // the flag after the check
};

// Compares the identification fields of an image just loaded with the target. Only the
// application-area step depends on fromKey (key reads, not key files). Nothing in the image
// changes; mismatches are warnings.
HeaderCheckResult CheckImageHeader(const KeyImage& image, int targetModel, bool fromKey,
                                   bool appBufferValid,
                                   const HeaderCheckContext& context = DefaultHeaderCheckContext());

}  // namespace corvane
