// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "keyimage/key_image.h"
#include "params/key_model.h"
#include "params/unit_data.h"

namespace corvane::test {

// The image with the control characters of its texts made '?': import refuses them, as the
// program's text boxes let none in.
inline void WithoutControlCharacters(KeyImage& image, Family family) {
    auto scrub = [](std::string& text) {
        for (char& c : text)
            if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
    };
    if (family == Family::Vtr) {
        VtrUnitData u = DecodeVtrUnitData(image);
        scrub(u.monitorId);
        scrub(u.userId);
        scrub(u.ethernet.hostName);
        EncodeVtrUnitData(u, image);
    } else if (family == Family::Vtr2) {
        Vtr2UnitData u = DecodeVtr2UnitData(image);
        scrub(u.monitorId);
        scrub(u.userId);
        scrub(u.ethernet.hostName);
        EncodeVtr2UnitData(u, image);
    } else {
        RpnUnitData u = DecodeRpnUnitData(image);
        scrub(u.monitorName);
        scrub(u.ethernet.hostName);
        EncodeRpnUnitData(u, image);
    }
}

}  // namespace corvane::test
