// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>

#include "app/targets.h"

namespace corvane {

// A Data Key holds 512 bytes; offsets count from 0.
inline constexpr std::size_t kKeySize = 512;

// Inclusive range of image offsets. A range whose last offset lies before its first holds
// no offset at all (a field that a family does not have).
struct ByteRange {
    std::size_t first;
    std::size_t last;
    constexpr std::size_t size() const { return last - first + 1; }
    constexpr bool empty() const { return last < first; }
    constexpr bool contains(std::size_t offset) const { return offset >= first && offset <= last; }
};

// `count` bytes from offset `first`.
constexpr ByteRange Region(std::size_t first, std::size_t count) {
    return {first, first + count - 1};
}
// From the first byte of `a` to the last byte of `b`.
constexpr ByteRange Through(ByteRange a, ByteRange b) {
    return {a.first, b.last};
}
inline constexpr ByteRange kNoBytes{1, 0};

// Every family starts with its format version and ends with the check value.
inline constexpr ByteRange kFormatVersionBytes = Region(0, 1);
inline constexpr ByteRange kCheckValueBytes = Region(510, 2);  // low byte first

// Where each field of a family's key image lies. All families share the field names; a
// field the family does not have is kNoBytes. A field that holds several channel sets keeps
// them one after the other, `channelSetBytes` bytes each, least significant byte first.
struct KeyLayout {
    std::size_t channelSetBytes;

    // Identification fields and check value.
    ByteRange formatVersion;
    ByteRange appAreaLength;   // Vtr2: length of the application area before the check value
    ByteRange manufacturerId;  // Vtr2: first word of the application area, low byte first
    ByteRange variantCode;     // Rpn: the image's TargetType (default image only)
    ByteRange modelCode;       // Rpn: the image's TargetModel
    ByteRange checkValue;

    // Parameter categories.
    ByteRange permissives;
    ByteRange redFail;        // Rpn
    ByteRange lackOfSignal;   // enable, then dark maps #1 to #4
    ByteRange multipleInput;  // green-yellow, yellow-red, green-red (Rpn: dual indication)
    ByteRange clearance;      // minimum yellow, then minimum yellow plus red
    ByteRange yellowDisable;
    ByteRange currentSenseEnable;      // Vtr: one set; Vtr2: red, yellow, green no-load enables
    ByteRange currentSenseFullScale;   // Vtr: two bits per channel
    ByteRange currentSenseThresholds;  // Vtr: one per channel; Vtr2: red, yellow, green runs
    ByteRange fieldCheck;              // red, yellow, green
    ByteRange virtualChannels;         // red, yellow, green source of channels 29 to 32
    ByteRange fyaFirstBytes;           // flashing-yellow-arrow pairs 1 to 6: OLP channel
    ByteRange fyaSecondBytes;          // protected channel
    ByteRange fyaThirdBytes;           // opposing through channel
    ByteRange fyaPair8;                // Vtr2, in the application area: third byte first
    ByteRange fyaPair7;
    ByteRange specialFunction;  // Vtr2, in the application area

    // Unit data.
    ByteRange minimumFlash;
    ByteRange unitOptions;      // supply monitors (Rpn: the eleven options, two bytes)
    ByteRange commPorts;        // Rpn: COMM1, then comm 2
    ByteRange outputAssembly;   // Vtr: assembly positions #1 to #4
    ByteRange channelEnable;    // Vtr2: switch-pack channel enables
    ByteRange monitorId;        // text
    ByteRange userId;           // text
    ByteRange monitorIdNumber;  // Rpn: unsigned 32 bits, least significant byte first
    ByteRange monitorName;      // Rpn: text
    ByteRange fyaByte;          // Rpn: flashing-yellow-arrow mode and pairs
    ByteRange ethernetFlags;
    ByteRange ipAddress;  // first octet at the highest offset
    ByteRange subnetMask;
    ByteRange gateway;
    ByteRange hostName;

    constexpr std::array<ByteRange, 6> identificationFields() const {
        return {formatVersion, appAreaLength, manufacturerId, variantCode, modelCode, checkValue};
    }
    constexpr std::array<ByteRange, 32> parameterFields() const {
        return {permissives,
                redFail,
                lackOfSignal,
                multipleInput,
                clearance,
                yellowDisable,
                currentSenseEnable,
                currentSenseFullScale,
                currentSenseThresholds,
                fieldCheck,
                virtualChannels,
                fyaFirstBytes,
                fyaSecondBytes,
                fyaThirdBytes,
                fyaPair8,
                fyaPair7,
                specialFunction,
                minimumFlash,
                unitOptions,
                commPorts,
                outputAssembly,
                channelEnable,
                monitorId,
                userId,
                monitorIdNumber,
                monitorName,
                fyaByte,
                ethernetFlags,
                ipAddress,
                subnetMask,
                gateway,
                hostName};
    }
    // The offset of channel set `index` (from 0) of a field.
    constexpr std::size_t setAt(ByteRange field, int index) const {
        return field.first + static_cast<std::size_t>(index) * channelSetBytes;
    }
};

// Identification fields only, for an image without a target family.
inline constexpr KeyLayout kNoFamilyLayout{
    .channelSetBytes = 4,
    .formatVersion = kFormatVersionBytes,
    .appAreaLength = kNoBytes,
    .manufacturerId = kNoBytes,
    .variantCode = kNoBytes,
    .modelCode = kNoBytes,
    .checkValue = kCheckValueBytes,
    .permissives = kNoBytes,
    .redFail = kNoBytes,
    .lackOfSignal = kNoBytes,
    .multipleInput = kNoBytes,
    .clearance = kNoBytes,
    .yellowDisable = kNoBytes,
    .currentSenseEnable = kNoBytes,
    .currentSenseFullScale = kNoBytes,
    .currentSenseThresholds = kNoBytes,
    .fieldCheck = kNoBytes,
    .virtualChannels = kNoBytes,
    .fyaFirstBytes = kNoBytes,
    .fyaSecondBytes = kNoBytes,
    .fyaThirdBytes = kNoBytes,
    .fyaPair8 = kNoBytes,
    .fyaPair7 = kNoBytes,
    .specialFunction = kNoBytes,
    .minimumFlash = kNoBytes,
    .unitOptions = kNoBytes,
    .commPorts = kNoBytes,
    .outputAssembly = kNoBytes,
    .channelEnable = kNoBytes,
    .monitorId = kNoBytes,
    .userId = kNoBytes,
    .monitorIdNumber = kNoBytes,
    .monitorName = kNoBytes,
    .fyaByte = kNoBytes,
    .ethernetFlags = kNoBytes,
    .ipAddress = kNoBytes,
    .subnetMask = kNoBytes,
    .gateway = kNoBytes,
    .hostName = kNoBytes,
};

// Vtr family (models 40 to 46): 32 channel positions.
inline constexpr KeyLayout kVtrLayout{
    .channelSetBytes = 4,
    .formatVersion = kFormatVersionBytes,
    .appAreaLength = kNoBytes,
    .manufacturerId = kNoBytes,
    .variantCode = kNoBytes,
    .modelCode = kNoBytes,
    .checkValue = kCheckValueBytes,
    .permissives = Region(1, 62),
    .redFail = kNoBytes,
    .lackOfSignal = Region(63, 20),
    .multipleInput = Region(83, 12),
    .clearance = Region(95, 8),
    .yellowDisable = Region(103, 4),
    .currentSenseEnable = Region(107, 4),
    .currentSenseFullScale = Region(111, 7),
    .currentSenseThresholds = Region(118, 28),
    .fieldCheck = Region(146, 12),
    .virtualChannels = Region(160, 12),
    .fyaFirstBytes = Region(284, 6),
    .fyaSecondBytes = Region(290, 6),
    .fyaThirdBytes = Region(296, 6),
    .fyaPair8 = kNoBytes,
    .fyaPair7 = kNoBytes,
    .specialFunction = kNoBytes,
    .minimumFlash = Region(158, 1),
    .unitOptions = Region(159, 1),
    .commPorts = kNoBytes,
    .outputAssembly = Region(172, 4),
    .channelEnable = kNoBytes,
    .monitorId = Region(176, 40),
    .userId = Region(216, 40),
    .monitorIdNumber = kNoBytes,
    .monitorName = kNoBytes,
    .fyaByte = kNoBytes,
    .ethernetFlags = Region(256, 1),
    .ipAddress = Region(257, 4),
    .subnetMask = Region(261, 4),
    .gateway = Region(265, 4),
    .hostName = Region(269, 15),
};

// Vtr2 family (models 50, 51): 32 or 28 channels, an application area at the end.
inline constexpr KeyLayout kVtr2Layout{
    .channelSetBytes = 4,
    .formatVersion = kFormatVersionBytes,
    .appAreaLength = Region(371, 1),
    .manufacturerId = Region(501, 2),
    .variantCode = kNoBytes,
    .modelCode = kNoBytes,
    .checkValue = kCheckValueBytes,
    .permissives = Region(1, 62),
    .redFail = kNoBytes,
    .lackOfSignal = Region(63, 20),
    .multipleInput = Region(83, 12),
    .clearance = Region(95, 8),
    .yellowDisable = Region(103, 4),
    .currentSenseEnable = Region(107, 12),
    .currentSenseFullScale = kNoBytes,
    .currentSenseThresholds = Region(119, 96),
    .fieldCheck = Region(215, 12),
    .virtualChannels = Region(229, 12),
    .fyaFirstBytes = Region(353, 6),
    .fyaSecondBytes = Region(359, 6),
    .fyaThirdBytes = Region(365, 6),
    .fyaPair8 = Region(504, 3),
    .fyaPair7 = Region(507, 3),
    .specialFunction = Region(503, 1),
    .minimumFlash = Region(227, 1),
    .unitOptions = Region(228, 1),
    .commPorts = kNoBytes,
    .outputAssembly = kNoBytes,
    .channelEnable = Region(241, 4),
    .monitorId = Region(245, 40),
    .userId = Region(285, 40),
    .monitorIdNumber = kNoBytes,
    .monitorName = kNoBytes,
    .fyaByte = kNoBytes,
    .ethernetFlags = Region(325, 1),
    .ipAddress = Region(326, 4),
    .subnetMask = Region(330, 4),
    .gateway = Region(334, 4),
    .hostName = Region(338, 15),
};

// Rpn family (models 7, 8): 18 channels, channel sets of 3 bytes.
inline constexpr KeyLayout kRpnLayout{
    .channelSetBytes = 3,
    .formatVersion = kFormatVersionBytes,
    .appAreaLength = kNoBytes,
    .manufacturerId = kNoBytes,
    .variantCode = Region(508, 1),
    .modelCode = Region(509, 1),
    .checkValue = kCheckValueBytes,
    .permissives = Region(1, 51),
    .redFail = Region(52, 3),
    .lackOfSignal = kNoBytes,
    .multipleInput = Region(55, 9),
    .clearance = Region(64, 6),
    .yellowDisable = Region(70, 3),
    .currentSenseEnable = kNoBytes,
    .currentSenseFullScale = kNoBytes,
    .currentSenseThresholds = kNoBytes,
    .fieldCheck = kNoBytes,
    .virtualChannels = kNoBytes,
    .fyaFirstBytes = kNoBytes,
    .fyaSecondBytes = kNoBytes,
    .fyaThirdBytes = kNoBytes,
    .fyaPair8 = kNoBytes,
    .fyaPair7 = kNoBytes,
    .specialFunction = kNoBytes,
    .minimumFlash = Region(73, 1),
    .unitOptions = Region(74, 2),
    .commPorts = Region(76, 2),
    .outputAssembly = kNoBytes,
    .channelEnable = kNoBytes,
    .monitorId = kNoBytes,
    .userId = kNoBytes,
    .monitorIdNumber = Region(78, 4),
    .monitorName = Region(82, 40),
    .fyaByte = Region(122, 1),
    .ethernetFlags = Region(123, 1),
    .ipAddress = Region(124, 4),
    .subnetMask = Region(128, 4),
    .gateway = Region(132, 4),
    .hostName = Region(136, 15),
};

constexpr const KeyLayout& KeyLayoutOf(Family family) {
    switch (family) {
        case Family::Vtr:
            return kVtrLayout;
        case Family::Vtr2:
            return kVtr2Layout;
        case Family::Rpn:
            return kRpnLayout;
        case Family::None:
            break;
    }
    return kNoFamilyLayout;
}
inline const KeyLayout& KeyLayoutOfModel(int targetModel) {
    return KeyLayoutOf(FamilyOf(targetModel));
}

// Whether no field of the layout has a byte in `bytes`.
constexpr bool HoldsNoField(const KeyLayout& layout, ByteRange bytes) {
    for (const ByteRange& r : layout.identificationFields())
        if (!r.empty() && r.first <= bytes.last && bytes.first <= r.last) return false;
    for (const ByteRange& r : layout.parameterFields())
        if (!r.empty() && r.first <= bytes.last && bytes.first <= r.last) return false;
    return true;
}

namespace layout_detail {

// Every field lies inside the image and no two fields share a byte.
constexpr bool FieldsFitAndStayApart(const KeyLayout& layout) {
    std::array<ByteRange, 38> fields{};
    std::size_t n = 0;
    for (const ByteRange& r : layout.identificationFields()) fields[n++] = r;
    for (const ByteRange& r : layout.parameterFields()) fields[n++] = r;
    for (std::size_t i = 0; i < n; ++i) {
        if (fields[i].empty()) continue;
        if (fields[i].last >= kKeySize) return false;
        for (std::size_t j = i + 1; j < n; ++j)
            if (!fields[j].empty() && fields[i].first <= fields[j].last &&
                fields[j].first <= fields[i].last)
                return false;
    }
    return true;
}

}  // namespace layout_detail

static_assert(layout_detail::FieldsFitAndStayApart(kVtrLayout));
static_assert(layout_detail::FieldsFitAndStayApart(kVtr2Layout));
static_assert(layout_detail::FieldsFitAndStayApart(kRpnLayout));
// A field added to the struct but not to the lists above would escape the check.
inline constexpr std::size_t kListedLayoutFields =
    kVtrLayout.identificationFields().size() + kVtrLayout.parameterFields().size();
static_assert(sizeof(KeyLayout) == sizeof(std::size_t) + kListedLayoutFields * sizeof(ByteRange));

}  // namespace corvane
