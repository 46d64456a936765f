// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "app/targets.h"
#include "keyimage/key_image.h"
#include "params/clearance.h"
#include "params/current_sense.h"
#include "params/field_check.h"
#include "params/fya.h"
#include "params/lack_of_signal.h"
#include "params/multiple_input.h"
#include "params/permissives.h"
#include "params/red_fail.h"
#include "params/special_functions.h"
#include "params/unit_data.h"
#include "params/virtual_channels.h"
#include "params/yellow_disable.h"

namespace corvane {

// The identification fields of a key as stored. Fields a family does not have stay 0.
struct KeyIdentification {
    std::uint8_t formatVersion = 0;    // offset 0
    std::uint8_t appAreaLength = 0;    // Vtr2, offset 371
    std::uint16_t manufacturerId = 0;  // Vtr2, offsets 501-502
    std::uint8_t modelCode = 0;        // Rpn, offset 509
    std::uint8_t variantCode = 0;      // Rpn, offset 508
    bool operator==(const KeyIdentification&) const = default;
};

// Every category of one family, each decoded through its codec.
struct VtrKey {
    VtrUnitData unitData;
    Permissives permissives;
    LackOfSignal lackOfSignal;
    MultipleInput multipleInput;
    Clearance clearance;
    VtrCurrentSense currentSense;
    FieldCheck fieldCheck;
    YellowDisable yellowDisable;
    VirtualChannels virtualChannels;
    FyaAssignments fya;
    bool operator==(const VtrKey&) const = default;
};

struct Vtr2Key {
    Vtr2UnitData unitData;
    Permissives permissives;
    LackOfSignal lackOfSignal;
    MultipleInput multipleInput;
    Clearance clearance;
    Vtr2CurrentSense currentSense;
    FieldCheck fieldCheck;
    YellowDisable yellowDisable;
    VirtualChannels virtualChannels;
    FyaAssignments fya;
    SpecialFunctions specialFunctions;
    bool operator==(const Vtr2Key&) const = default;
};

struct RpnKey {
    RpnUnitData unitData;
    Permissives permissives;
    RedFail redFail;
    MultipleInput multipleInput;
    Clearance clearance;
    YellowDisable yellowDisable;
    bool operator==(const RpnKey&) const = default;
};

// A byte outside every category and identification field: its offset and value.
using OtherByte = std::pair<std::size_t, std::uint8_t>;

// A whole key image read as values: what export, import and the difference report share.
// The bytes that belong to no category are carried as they are (only those that are not 0),
// so that an image the forms can produce comes back byte for byte from its model.
struct KeyModel {
    Family family = Family::None;
    KeyIdentification identification;
    std::variant<std::monostate, VtrKey, Vtr2Key, RpnKey> categories;
    std::vector<OtherByte> otherBytes;  // ascending offsets
    CrcValue checkValue;                // as stored; encoding computes a fresh one

    bool operator==(const KeyModel&) const = default;
};

// Decodes an image in the layout of a family (Family::None gives an empty model).
KeyModel DecodeKeyModel(const KeyImage& image, Family family);
// The image of a model: every category through its codec, the identification fields and
// other bytes as held, everything else 0, and a fresh check value.
KeyImage EncodeKeyModel(const KeyModel& model);

// Whether an offset is an identification field of the family or the check value.
bool IsIdentificationOffset(Family family, std::size_t offset);
// Whether an offset is a byte of no category and no identification field.
bool IsOtherByte(Family family, std::size_t offset);

// The image as the forms would write it back: decoded and encoded again. An image the forms
// can produce is its own normal form.
KeyImage NormalisedImage(const KeyImage& image, Family family);
// Offsets at which an image differs from its normal form (bits no form shows), ascending;
// the check value is left out.
std::vector<std::size_t> UnnormalisedOffsets(const KeyImage& image, Family family);

}  // namespace corvane
