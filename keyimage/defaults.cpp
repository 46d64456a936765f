// SPDX-License-Identifier: GPL-3.0-or-later
#include "keyimage/defaults.h"

#include <algorithm>
#include <cassert>
#include <initializer_list>

#include "app/targets.h"

namespace corvane {

namespace {

void Fill(KeyImage& image, ByteRange bytes, std::uint8_t value) {
    std::fill(image.begin() + bytes.first, image.begin() + bytes.last + 1, value);
}

// The values fill the field exactly.
void Put(KeyImage& image, ByteRange bytes, std::initializer_list<std::uint8_t> values) {
    assert(values.size() == bytes.size());
    std::copy(values.begin(), values.end(), image.begin() + bytes.first);
}

// Permissives and identification texts default to 0 and are not listed.
void FillVtr(KeyImage& k) {
    constexpr const KeyLayout& L = kVtrLayout;
    k[L.formatVersion.first] = FormatVersion(Family::Vtr);
    Fill(k, Region(L.lackOfSignal.first, L.channelSetBytes), 0xFF);  // enable only, no dark maps
    Fill(k, L.multipleInput, 0xFF);
    Fill(k, L.clearance, 0xFF);
    Fill(k, L.currentSenseFullScale, 0xFF);
    Fill(k, L.currentSenseThresholds, 25);
    Fill(k, L.fieldCheck, 0xFF);
    k[L.minimumFlash.first] = 6;
    k[L.unitOptions.first] = 1;
    k[L.outputAssembly.first] = 14;  // position 1; the others none
    k[L.ethernetFlags.first] = 2;
    Put(k, L.ipAddress, {100, 1, 168, 192});
    Put(k, L.subnetMask, {0, 255, 255, 255});
    Put(k, L.fyaFirstBytes, {8, 9, 10, 11, 24, 26});
    Put(k, L.fyaSecondBytes, {1, 3, 5, 7, 17, 21});
    Put(k, L.fyaThirdBytes, {2, 4, 6, 8, 18, 22});
}

void FillVtr2(KeyImage& k) {
    constexpr const KeyLayout& L = kVtr2Layout;
    k[L.formatVersion.first] = FormatVersion(Family::Vtr2);
    Fill(k, Region(L.lackOfSignal.first, L.channelSetBytes), 0xFF);
    Fill(k, L.multipleInput, 0xFF);
    Fill(k, L.clearance, 0xFF);
    for (int colour = 0; colour < 3; ++colour)  // no-load enables, channels 1 to 28
        Put(k, Region(L.setAt(L.currentSenseEnable, colour), L.channelSetBytes),
            {0xFF, 0xFF, 0xFF, 0x0F});
    Fill(k, L.currentSenseThresholds, 20);
    Fill(k, L.fieldCheck, 0xFF);
    k[L.minimumFlash.first] = 6;
    k[L.unitOptions.first] = 0;
    Put(k, L.channelEnable, {0xFF, 0xFF, 0xFF, 0x0F});
    k[L.ethernetFlags.first] = 2;
    Put(k, L.ipAddress, {100, 1, 168, 192});
    Put(k, L.subnetMask, {0, 255, 255, 255});
    Put(k, L.fyaFirstBytes, {8, 9, 10, 11, 24, 25});
    Put(k, L.fyaSecondBytes, {1, 3, 5, 7, 17, 18});
    Put(k, L.fyaThirdBytes, {2, 4, 6, 8, 21, 22});
    k[L.appAreaLength.first] = kAppAreaLength;
    k[L.manufacturerId.first] = kManufacturerId & 0xFF;
    k[L.manufacturerId.last] = kManufacturerId >> 8;
    Put(k, L.fyaPair8, {24, 20, 27});  // third byte first
    Put(k, L.fyaPair7, {23, 19, 26});
}

void FillRpn(KeyImage& k, int model, int type) {
    constexpr const KeyLayout& L = kRpnLayout;
    k[L.formatVersion.first] = FormatVersion(Family::Rpn);
    // Red fail, the three dual-indication maps and both clearance enables: channels 1 to 18.
    for (std::size_t set = L.redFail.first; set <= L.clearance.last; set += L.channelSetBytes)
        Put(k, Region(set, L.channelSetBytes), {0xFF, 0xFF, 0x03});
    const bool alt = type == 20;
    k[L.minimumFlash.first] = alt ? 4 : 6;
    k[L.unitOptions.first] = alt ? 0x45 : 0;
    k[L.unitOptions.last] = alt ? 0x04 : 0;
    Put(k, L.commPorts, {0x10, 0x10});
    k[L.ethernetFlags.first] = 2;
    Put(k, L.ipAddress, {100, 1, 168, 192});
    Put(k, L.subnetMask, {0, 255, 255, 255});
    k[L.variantCode.first] = static_cast<std::uint8_t>(type);
    k[L.modelCode.first] = static_cast<std::uint8_t>(model);
}

void CopyRange(KeyImage& to, const KeyImage& from, ByteRange bytes) {
    std::copy(from.begin() + bytes.first, from.begin() + bytes.last + 1, to.begin() + bytes.first);
}

// The unused bytes a wizard start clears. The Vtr and Rpn resets stop short of the end of
// their unused space (at offsets 439 and 506); the bytes beyond keep what the image holds.
constexpr ByteRange kVtrWizardCleared{kVtrLayout.fyaThirdBytes.last + 1, 439};
constexpr ByteRange kVtr2WizardCleared{kVtr2Layout.appAreaLength.last + 1,
                                       kVtr2Layout.manufacturerId.first - 1};
constexpr ByteRange kRpnWizardCleared{kRpnLayout.hostName.last + 1, 506};
static_assert(HoldsNoField(kVtrLayout, kVtrWizardCleared) &&
              HoldsNoField(kVtr2Layout, kVtr2WizardCleared) &&
              HoldsNoField(kRpnLayout, kRpnWizardCleared));

// What a wizard start takes from the default image: the format version, the lack-of-signal
// enable, every category from the multiple-input maps to the current-sense enables and the
// field check (Rpn: the six channel sets from red fail to yellow disable).
void ResetForWizard(KeyImage& to, const KeyImage& from, const KeyLayout& L) {
    to[L.formatVersion.first] = from[L.formatVersion.first];
    CopyRange(to, from, Region(L.lackOfSignal.first, L.channelSetBytes));
    CopyRange(to, from, Through(L.multipleInput, L.currentSenseEnable));
    CopyRange(to, from, L.fieldCheck);
}

}  // namespace

KeyImage MakeDefaultBuffer(int targetModel, int targetType) {
    KeyImage image{};
    switch (FamilyOf(targetModel)) {
        case Family::Vtr:
            FillVtr(image);
            break;
        case Family::Vtr2:
            FillVtr2(image);
            break;
        case Family::Rpn:
            FillRpn(image, targetModel, targetType);
            break;
        case Family::None:
            break;
    }
    SetBufferCRC(image);
    return image;
}

void NewBuffer(KeyImage& keyBuffer, const KeyImage& defaultBuffer, int targetModel, bool wizard) {
    if (!wizard) {
        keyBuffer = defaultBuffer;
        return;
    }
    switch (FamilyOf(targetModel)) {
        case Family::Vtr:
            ResetForWizard(keyBuffer, defaultBuffer, kVtrLayout);
            Fill(keyBuffer, kVtrWizardCleared, 0);
            break;
        case Family::Vtr2:
            ResetForWizard(keyBuffer, defaultBuffer, kVtr2Layout);
            Fill(keyBuffer, kVtr2WizardCleared, 0);
            break;
        case Family::Rpn: {
            constexpr const KeyLayout& L = kRpnLayout;
            keyBuffer[L.formatVersion.first] = defaultBuffer[L.formatVersion.first];
            CopyRange(keyBuffer, defaultBuffer, Through(L.redFail, L.yellowDisable));
            Fill(keyBuffer, kRpnWizardCleared, 0);
            keyBuffer[L.variantCode.first] = defaultBuffer[L.variantCode.first];
            keyBuffer[L.modelCode.first] = defaultBuffer[L.modelCode.first];
            break;
        }
        case Family::None:
            break;
    }
}

}  // namespace corvane
