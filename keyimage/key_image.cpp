// SPDX-License-Identifier: GPL-3.0-or-later
#include "keyimage/key_image.h"

#include <algorithm>
#include <string>

#include "app/maker_info.h"
#include "app/targets.h"
#include "app/text_util.h"
#include "app/version.h"

namespace corvane {

namespace {

// Builds the byte-at-a-time table for reflected polynomial 0x8408. Entry i is i shifted right
// eight times, XORed with the polynomial whenever a 1 falls out. The static_assert below pins
// three entries, so a change to this loop fails at compile time.
constexpr std::array<std::uint16_t, 256> MakeCrcTable() {
    std::array<std::uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned crc = i;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0x8408 : crc >> 1;
        table[i] = static_cast<std::uint16_t>(crc);
    }
    return table;
}

constexpr std::array<std::uint16_t, 256> kCrcTable = MakeCrcTable();
static_assert(kCrcTable[1] == 0x1189 && kCrcTable[2] == 0x2312 && kCrcTable[255] == 0x0F78);

// Byte is uint8_t for images and char for text; the cast keeps a negative char from indexing
// outside the table. The register is kept as two bytes: each step is crc = (crc >> 8) ^ table[(crc
// ^ byte) & 0xFF], from 0xFFFF, complemented at the end, so count 0 gives 0x0000.
template <typename Byte>
CrcValue CalcCrcOver(const Byte* data, std::size_t count) {
    std::uint8_t low = 0xFF;
    std::uint8_t high = 0xFF;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint16_t entry = kCrcTable[static_cast<std::uint8_t>(data[i]) ^ low];
        low = static_cast<std::uint8_t>(high ^ (entry & 0xFF));
        high = static_cast<std::uint8_t>(entry >> 8);
    }
    return {static_cast<std::uint8_t>(low ^ 0xFF), static_cast<std::uint8_t>(high ^ 0xFF)};
}

constexpr const char* kCrLf = "\r\n";

std::string TwoParagraphs(const std::string& first, const std::string& second) {
    return first + kCrLf + kCrLf + second;
}

}  // namespace

const std::array<std::uint16_t, 256>& CRCTable() {
    return kCrcTable;
}

CrcValue CalcCRC(const std::uint8_t* data, std::size_t count) {
    return CalcCrcOver(data, count);
}

// A count past the end of text is cut to its length, so only the characters present are covered.
CrcValue CalcTextCRC(std::string_view text, std::size_t count) {
    return CalcCrcOver(text.data(), std::min(count, text.size()));
}

// Covers offsets 0 to 509 and stores the result low byte at 510, high byte at 511. Any field
// changed afterwards, StampImageHeader's included, leaves the check value stale until this runs
// again.
void SetBufferCRC(KeyImage& image) {
    const CrcValue crc = CalcCRC(image.data(), kOffsetCrcLow);
    image[kOffsetCrcLow] = crc.low;
    image[kOffsetCrcHigh] = crc.high;
}

// Runs over all 512 bytes, check value included. An image whose last two bytes were set by
// SetBufferCRC lands on kCrcResidue whatever its contents.
bool CheckBufferCRC(const KeyImage& image) {
    return CalcCRC(image.data(), image.size()) == kCrcResidue;
}

// Only Vtr2 touches appBufferValid; the other families leave it as the caller had it, and no
// family rewrites the check value.
void StampImageHeader(KeyImage& image, int targetModel, bool& appBufferValid) {
    const Family family = FamilyOf(targetModel);
    const KeyLayout& layout = KeyLayoutOf(family);
    switch (family) {
        case Family::Vtr:
            image[layout.formatVersion.first] = FormatVersion(family);
            break;
        case Family::Vtr2:
            image[layout.formatVersion.first] = FormatVersion(family);
            image[layout.appAreaLength.first] = kAppAreaLength;
            // Low byte at 501, high at 502. With length 9, this is where CheckImageHeader looks
            // for the ID: 510 - 9.
            image[layout.manufacturerId.first] = kManufacturerId & 0xFF;
            image[layout.manufacturerId.last] = kManufacturerId >> 8;
            appBufferValid = true;
            break;
        case Family::Rpn:
            image[layout.formatVersion.first] = FormatVersion(family);
            image[layout.modelCode.first] = static_cast<std::uint8_t>(targetModel);
            break;
        case Family::None:
            break;
    }
}

HeaderCheckContext DefaultHeaderCheckContext() {
    return {kVersionMajor, kVersionMinor, DefaultMakerInfo().webAddress};
}

HeaderCheckResult CheckImageHeader(const KeyImage& image, int targetModel, bool fromKey,
                                   bool appBufferValid, const HeaderCheckContext& context) {
    // The flag starts as the caller's and changes only for a Vtr2 image read from a key. Messages
    // are appended application area first, then format version, then model.
    HeaderCheckResult result{{}, appBufferValid};
    const Family family = FamilyOf(targetModel);
    // Copied into a string so the messages can be built by joining with +.
    const std::string web(context.webAddress);

    const std::string appAreaTitle = "Datakey Application Specific Buffer Error";
    const std::string appAreaAdvice =
        "The resulting data shown in the Parameter Forms may not be correct. Please check the "
        "ZTX web site (" +
        web + ") for a newer version of Corvane.";
    const std::string rewriteAdvice =
        "The resulting data shown in the Parameter Forms may not be correct. The Datakey "
        "should be rewritten with the correctly formatted data.";

    if (family == Family::Vtr2 && fromKey) {
        result.appBufferValid = true;
        const unsigned n = image[kOffsetAppAreaLength];
        // A length from 0 to 9 places the area between offsets 510 and 501, so both ID bytes stay
        // inside the image. A length of 10 or more is reported as not matching this program
        // version.
        if (n < 10) {
            // The area grows down from the check value: the manufacturer ID is its first word.
            const std::size_t area = kCheckValueBytes.first - n;
            if (image[area + 1] != (kManufacturerId >> 8) ||
                image[area] != (kManufacturerId & 0xFF)) {
                result.messages.push_back(
                    {appAreaTitle,
                     TwoParagraphs("The Application Specific Buffer contents read from the Datakey "
                                   "does not match the ZTX Manufacturer ID number (0x" +
                                       HexUpper(kManufacturerId) + ").",
                                   appAreaAdvice),
                     MessageIcon::Critical});
                result.appBufferValid = false;
            }
        } else {
            result.messages.push_back(
                {appAreaTitle,
                 TwoParagraphs(
                     "The Application Specific Buffer contents read from the Datakey does "
                     "not match this version of the Corvane program (v" +
                         std::to_string(context.versionMajor) + "." +
                         std::to_string(context.versionMinor) + ").",
                     appAreaAdvice),
                 MessageIcon::Critical});
            result.appBufferValid = false;
        }
    }

    // Checked for every family, None included.
    const int expectedVersion = FormatVersion(family);
    const int readVersion = image[kOffsetFormatVersion];
    if (readVersion != expectedVersion) {
        result.messages.push_back(
            {"Datakey Format Version Error",
             TwoParagraphs("The Datakey Format Version read from the Datakey (" +
                               std::to_string(readVersion) +
                               ") does not match the version of this program (" +
                               std::to_string(expectedVersion) + ").",
                           rewriteAdvice),
             MessageIcon::Critical});
    }

    if (family == Family::Rpn) {
        // Byte 509 is compared with the whole int, so a target model above 255 never matches.
        const int readModel = image[kOffsetRpnModel];
        if (readModel != targetModel) {
            result.messages.push_back(
                {"Datakey Model Version Error",
                 TwoParagraphs("The Datakey Monitor Model read from the Datakey (" +
                                   std::to_string(readModel) +
                                   ") does not match the target model of this program (" +
                                   std::to_string(targetModel) + ").",
                               rewriteAdvice),
                 MessageIcon::Critical});
        }
    }
    return result;
}

}  // namespace corvane
