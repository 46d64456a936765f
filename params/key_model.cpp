// SPDX-License-Identifier: GPL-3.0-or-later
#include "params/key_model.h"

#include "params/byte_map.h"

namespace corvane {

namespace {

// Every family gets the format version. Only Vtr2 reads the app area length and manufacturer id,
// and only Rpn reads the model and variant codes, so any field a family lacks keeps its default 0.
KeyIdentification ReadIdentification(const KeyImage& image, Family family) {
    KeyIdentification id;
    id.formatVersion = image[kOffsetFormatVersion];
    if (family == Family::Vtr2) {
        id.appAreaLength = image[kOffsetAppAreaLength];
        // The manufacturer id is little-endian: the low byte is at kOffsetManufacturerId and the
        // high byte follows it, so stored bytes 0x34, 0x12 give 0x1234.
        id.manufacturerId = static_cast<std::uint16_t>(image[kOffsetManufacturerId] |
                                                       image[kOffsetManufacturerId + 1] << 8);
    }
    if (family == Family::Rpn) {
        id.modelCode = image[kOffsetRpnModel];
        id.variantCode = image[kOffsetRpnVariant];
    }
    return id;
}

// Mirrors ReadIdentification field for field. EncodeKeyModel calls it after the category codecs,
// so these bytes hold the model's identification whatever was written there before.
void WriteIdentification(const KeyIdentification& id, Family family, KeyImage& image) {
    image[kOffsetFormatVersion] = id.formatVersion;
    if (family == Family::Vtr2) {
        image[kOffsetAppAreaLength] = id.appAreaLength;
        image[kOffsetManufacturerId] = static_cast<std::uint8_t>(id.manufacturerId & 0xFF);
        image[kOffsetManufacturerId + 1] = static_cast<std::uint8_t>(id.manufacturerId >> 8);
    }
    if (family == Family::Rpn) {
        image[kOffsetRpnModel] = id.modelCode;
        image[kOffsetRpnVariant] = id.variantCode;
    }
}

// Each category codec reads its own bytes of the same image. The order of calls has no effect on
// the result.
VtrKey DecodeVtr(const KeyImage& image) {
    VtrKey k;
    k.unitData = DecodeVtrUnitData(image);
    k.permissives = DecodePermissives(image, Family::Vtr);
    k.lackOfSignal = DecodeLackOfSignal(image);
    k.multipleInput = DecodeMultipleInput(image, Family::Vtr);
    k.clearance = DecodeClearance(image, Family::Vtr);
    k.currentSense = DecodeVtrCurrentSense(image);
    k.fieldCheck = DecodeFieldCheck(image, Family::Vtr);
    k.yellowDisable = DecodeYellowDisable(image, Family::Vtr);
    k.virtualChannels = DecodeVirtualChannels(image, Family::Vtr);
    k.fya = DecodeFya(image, Family::Vtr);
    return k;
}

void EncodeVtr(const VtrKey& k, KeyImage& image) {
    EncodeVtrUnitData(k.unitData, image);
    EncodePermissives(k.permissives, Family::Vtr, image);
    EncodeLackOfSignal(k.lackOfSignal, image);
    EncodeMultipleInput(k.multipleInput, Family::Vtr, image);
    EncodeClearance(k.clearance, Family::Vtr, image);
    EncodeVtrCurrentSense(k.currentSense, image);
    EncodeFieldCheck(k.fieldCheck, Family::Vtr, image);
    EncodeYellowDisable(k.yellowDisable, Family::Vtr, image);
    EncodeVirtualChannels(k.virtualChannels, Family::Vtr, image);
    EncodeFya(k.fya, Family::Vtr, image);
}

// Vtr2 has the same categories as Vtr, each read with the Vtr2 layout, plus special functions.
Vtr2Key DecodeVtr2(const KeyImage& image) {
    Vtr2Key k;
    k.unitData = DecodeVtr2UnitData(image);
    k.permissives = DecodePermissives(image, Family::Vtr2);
    k.lackOfSignal = DecodeLackOfSignal(image);
    k.multipleInput = DecodeMultipleInput(image, Family::Vtr2);
    k.clearance = DecodeClearance(image, Family::Vtr2);
    k.currentSense = DecodeVtr2CurrentSense(image);
    k.fieldCheck = DecodeFieldCheck(image, Family::Vtr2);
    k.yellowDisable = DecodeYellowDisable(image, Family::Vtr2);
    k.virtualChannels = DecodeVirtualChannels(image, Family::Vtr2);
    k.fya = DecodeFya(image, Family::Vtr2);
    k.specialFunctions = DecodeSpecialFunctions(image);
    return k;
}

void EncodeVtr2(const Vtr2Key& k, KeyImage& image) {
    // All 32 enables are kept: a 28-channel run writes its own image through the form.
    EncodeVtr2UnitData(k.unitData, image, 32);
    EncodePermissives(k.permissives, Family::Vtr2, image);
    EncodeLackOfSignal(k.lackOfSignal, image);
    EncodeMultipleInput(k.multipleInput, Family::Vtr2, image);
    EncodeClearance(k.clearance, Family::Vtr2, image);
    EncodeVtr2CurrentSense(k.currentSense, image);
    EncodeFieldCheck(k.fieldCheck, Family::Vtr2, image);
    EncodeYellowDisable(k.yellowDisable, Family::Vtr2, image);
    EncodeVirtualChannels(k.virtualChannels, Family::Vtr2, image);
    EncodeFya(k.fya, Family::Vtr2, image);
    EncodeSpecialFunctions(k.specialFunctions, image);
}

// Rpn reads red fail instead of lack of signal and has no current sense, field check, virtual
// channel or flashing-yellow-arrow categories.
RpnKey DecodeRpn(const KeyImage& image) {
    RpnKey k;
    k.unitData = DecodeRpnUnitData(image);
    k.permissives = DecodePermissives(image, Family::Rpn);
    k.redFail = DecodeRedFail(image);
    k.multipleInput = DecodeMultipleInput(image, Family::Rpn);
    k.clearance = DecodeClearance(image, Family::Rpn);
    k.yellowDisable = DecodeYellowDisable(image, Family::Rpn);
    return k;
}

void EncodeRpn(const RpnKey& k, KeyImage& image) {
    EncodeRpnUnitData(k.unitData, image);
    EncodePermissives(k.permissives, Family::Rpn, image);
    EncodeRedFail(k.redFail, image);
    EncodeMultipleInput(k.multipleInput, Family::Rpn, image);
    EncodeClearance(k.clearance, Family::Rpn, image);
    EncodeYellowDisable(k.yellowDisable, Family::Rpn, image);
}

}  // namespace

// Looks through every identification range of the family's layout and returns true as soon as one
// contains the offset.
bool IsIdentificationOffset(Family family, std::size_t offset) {
    for (const ByteRange& field : KeyLayoutOf(family).identificationFields())
        if (field.contains(offset)) return true;
    return false;
}

// An offset qualifies only if it lies inside the key, belongs to no identification range, and no
// form claims it (FormOwning returns null).
bool IsOtherByte(Family family, std::size_t offset) {
    return offset < kKeySize && !IsIdentificationOffset(family, offset) &&
           FormOwning(family, offset) == nullptr;
}

// Family::None returns before any byte is read, so its model has the default identification, no
// categories and no other bytes.
KeyModel DecodeKeyModel(const KeyImage& image, Family family) {
    KeyModel model;
    model.family = family;
    if (family == Family::None) return model;
    model.identification = ReadIdentification(image, family);
    // The check value is kept as stored, low byte first. Encoding never reuses it.
    model.checkValue = {image[kOffsetCrcLow], image[kOffsetCrcHigh]};
    switch (family) {
        case Family::Vtr:
            model.categories = DecodeVtr(image);
            break;
        case Family::Vtr2:
            model.categories = DecodeVtr2(image);
            break;
        case Family::Rpn:
            model.categories = DecodeRpn(image);
            break;
        case Family::None:
            break;
    }
    // The scan runs in ascending order, so otherBytes comes out sorted. Zero bytes are skipped
    // because encoding starts from an all-zero image and would restore them anyway.
    for (std::size_t i = 0; i < kKeySize; ++i)
        if (image[i] != 0 && IsOtherByte(family, i)) model.otherBytes.emplace_back(i, image[i]);
    return model;
}

// The steps run in a fixed order: other bytes, then categories, then identification, then the
// check value. Each later step writes over anything an earlier step put at the same offset, and
// the check value comes last so it covers every byte written.
KeyImage EncodeKeyModel(const KeyModel& model) {
    KeyImage image{};
    if (model.family == Family::None) return image;
    // Entries are filtered again through IsOtherByte, so an entry pointing at a category or
    // identification offset, or past the key, is dropped rather than written.
    for (const auto& [offset, value] : model.otherBytes)
        if (IsOtherByte(model.family, offset)) image[offset] = value;
    // At most one alternative of the variant matches; std::monostate writes no category bytes.
    if (const auto* k = std::get_if<VtrKey>(&model.categories)) EncodeVtr(*k, image);
    if (const auto* k = std::get_if<Vtr2Key>(&model.categories)) EncodeVtr2(*k, image);
    if (const auto* k = std::get_if<RpnKey>(&model.categories)) EncodeRpn(*k, image);
    WriteIdentification(model.identification, model.family, image);
    SetBufferCRC(image);
    return image;
}

// Any bit the category codecs do not carry through comes back 0, and the check value is
// recomputed. For example, a stored Rpn partner bit on or below its own row's channel is dropped
// this way.
KeyImage NormalisedImage(const KeyImage& image, Family family) {
    if (family == Family::None) return image;
    return EncodeKeyModel(DecodeKeyModel(image, family));
}

// Only offsets below kOffsetCrcLow are compared, so the check value never appears. A normalised
// image returns an empty list.
std::vector<std::size_t> UnnormalisedOffsets(const KeyImage& image, Family family) {
    const KeyImage normal = NormalisedImage(image, family);
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < kOffsetCrcLow; ++i)
        if (normal[i] != image[i]) offsets.push_back(i);
    return offsets;
}

}  // namespace corvane
