// SPDX-License-Identifier: GPL-3.0-or-later
#include "keyimage/defaults.h"

#include <algorithm>
#include <initializer_list>

#include "app/targets.h"

namespace corvane {

namespace {

void Fill(KeyImage& image, std::size_t first, std::size_t last, std::uint8_t value) {
    std::fill(image.begin() + first, image.begin() + last + 1, value);
}

void Put(KeyImage& image, std::size_t first, std::initializer_list<std::uint8_t> values) {
    std::copy(values.begin(), values.end(), image.begin() + first);
}

// Permissives and identification texts default to 0 and are not listed.
void FillVtr(KeyImage& k) {
    k[0] = 0x01;
    Fill(k, 63, 66, 0xFF);    // lack-of-signal enable
    Fill(k, 83, 94, 0xFF);    // multiple-input maps
    Fill(k, 95, 102, 0xFF);   // clearance enables
    Fill(k, 111, 117, 0xFF);  // current-sense full-scale codes
    Fill(k, 118, 145, 25);    // current-sense thresholds
    Fill(k, 146, 157, 0xFF);  // field-check enable
    k[158] = 6;               // minimum flash
    k[159] = 1;               // unit options
    k[172] = 14;              // output assembly position 1
    k[256] = 2;               // Ethernet flags
    Put(k, 257, {100, 1, 168, 192});
    Put(k, 261, {0, 255, 255, 255});
    Put(k, 284, {8, 9, 10, 11, 24, 26});  // flashing-yellow-arrow pairs
    Put(k, 290, {1, 3, 5, 7, 17, 21});
    Put(k, 296, {2, 4, 6, 8, 18, 22});
}

void FillVtr2(KeyImage& k) {
    k[0] = 0x20;
    Fill(k, 63, 66, 0xFF);
    Fill(k, 83, 94, 0xFF);
    Fill(k, 95, 102, 0xFF);
    for (std::size_t set : {107u, 111u, 115u}) Put(k, set, {0xFF, 0xFF, 0xFF, 0x0F});  // no-load
    Fill(k, 119, 214, 20);    // no-load thresholds
    Fill(k, 215, 226, 0xFF);  // field-check enable
    k[227] = 6;
    k[228] = 0;
    Put(k, 241, {0xFF, 0xFF, 0xFF, 0x0F});  // channel enable
    k[325] = 2;
    Put(k, 326, {100, 1, 168, 192});
    Put(k, 330, {0, 255, 255, 255});
    Put(k, 353, {8, 9, 10, 11, 24, 25});
    Put(k, 359, {1, 3, 5, 7, 17, 18});
    Put(k, 365, {2, 4, 6, 8, 21, 22});
    k[kOffsetAppAreaLength] = kAppAreaLength;
    k[kOffsetManufacturerId] = kManufacturerId & 0xFF;
    k[kOffsetManufacturerId + 1] = kManufacturerId >> 8;
    Put(k, 504, {24, 20, 27, 23, 19, 26});  // pair 8 then pair 7, third byte first
}

void FillRpn(KeyImage& k, int model, int type) {
    k[0] = 0x81;
    for (std::size_t set = 52; set <= 67; set += 3) Put(k, set, {0xFF, 0xFF, 0x03});
    const bool alt = type == 20;
    k[73] = alt ? 4 : 6;
    k[74] = alt ? 0x45 : 0;
    k[75] = alt ? 0x04 : 0;
    Put(k, 76, {0x10, 0x10});
    k[123] = 2;
    Put(k, 124, {100, 1, 168, 192});
    Put(k, 128, {0, 255, 255, 255});
    k[kOffsetRpnVariant] = static_cast<std::uint8_t>(type);
    k[kOffsetRpnModel] = static_cast<std::uint8_t>(model);
}

void CopyRange(KeyImage& to, const KeyImage& from, std::size_t first, std::size_t last) {
    std::copy(from.begin() + first, from.begin() + last + 1, to.begin() + first);
}

}  // namespace

KeyImage MakeDefaultBuffer(int targetModel, int targetType) {
    KeyImage image{};
    switch (FamilyOf(targetModel)) {
        case Family::Vtr: FillVtr(image); break;
        case Family::Vtr2: FillVtr2(image); break;
        case Family::Rpn: FillRpn(image, targetModel, targetType); break;
        case Family::None: break;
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
            keyBuffer[0] = defaultBuffer[0];
            CopyRange(keyBuffer, defaultBuffer, 63, 66);
            CopyRange(keyBuffer, defaultBuffer, 83, 110);
            CopyRange(keyBuffer, defaultBuffer, 146, 157);
            Fill(keyBuffer, 302, 439, 0);
            break;
        case Family::Vtr2:
            keyBuffer[0] = defaultBuffer[0];
            CopyRange(keyBuffer, defaultBuffer, 63, 66);
            CopyRange(keyBuffer, defaultBuffer, 83, 118);
            CopyRange(keyBuffer, defaultBuffer, 215, 226);
            Fill(keyBuffer, 372, 500, 0);
            break;
        case Family::Rpn:
            keyBuffer[0] = defaultBuffer[0];
            CopyRange(keyBuffer, defaultBuffer, 52, 72);
            Fill(keyBuffer, 151, 506, 0);
            keyBuffer[kOffsetRpnVariant] = defaultBuffer[kOffsetRpnVariant];
            keyBuffer[kOffsetRpnModel] = defaultBuffer[kOffsetRpnModel];
            break;
        case Family::None:
            break;
    }
}

}  // namespace corvane
