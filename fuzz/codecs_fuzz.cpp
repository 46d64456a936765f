// SPDX-License-Identifier: GPL-3.0-or-later
// Every category codec of every family over an arbitrary image. The first encode may tidy
// what the monitor could not use (thresholds above range, bits that stand for no pair,
// unassigned sources, spare bits); what it writes is then stable: decoding it and encoding
// again gives the same values and the same bytes. And an encode changes no byte outside the
// bytes the family's forms of that category own. Input: family choice, Vtr2 channel count
// choice, then the image.
#include <array>
#include <cstddef>
#include <cstdint>

#include "app/targets.h"
#include "fuzz/fuzz_input.h"
#include "params/byte_map.h"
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

using namespace corvane;

namespace {

// Decode and encode into a copy; decode that and encode again: the values and the bytes must
// come back unchanged.
template <typename Decode, typename Encode>
KeyImage RoundTrip(const KeyImage& image, Decode decode, Encode encode) {
    KeyImage once = image;
    encode(decode(image), once);
    const auto value = decode(once);
    KeyImage twice = once;
    encode(value, twice);
    fuzz::Require(twice == once);
    fuzz::Require(decode(twice) == value);
    return once;
}

KeyImage Encoded(Category category, Family family, int chMax, const KeyImage& image) {
    switch (category) {
        case Category::UnitData:
            if (family == Family::Vtr)
                return RoundTrip(image, DecodeVtrUnitData, EncodeVtrUnitData);
            if (family == Family::Vtr2) {
                return RoundTrip(image, DecodeVtr2UnitData,
                                 [chMax](const Vtr2UnitData& m, KeyImage& i) {
                                     EncodeVtr2UnitData(m, i, chMax);
                                 });
            }
            return RoundTrip(image, DecodeRpnUnitData, EncodeRpnUnitData);
        case Category::Permissives:
            return RoundTrip(
                image, [family](const KeyImage& i) { return DecodePermissives(i, family); },
                [family](const Permissives& m, KeyImage& i) { EncodePermissives(m, family, i); });
        case Category::LackOfSignal:
            return RoundTrip(image, DecodeLackOfSignal, EncodeLackOfSignal);
        case Category::MultipleInput:
            return RoundTrip(
                image, [family](const KeyImage& i) { return DecodeMultipleInput(i, family); },
                [family](const MultipleInput& m, KeyImage& i) {
                    EncodeMultipleInput(m, family, i);
                });
        case Category::Clearance:
            return RoundTrip(
                image, [family](const KeyImage& i) { return DecodeClearance(i, family); },
                [family](const Clearance& m, KeyImage& i) { EncodeClearance(m, family, i); });
        case Category::CurrentSense:
            if (family == Family::Vtr2)
                return RoundTrip(image, DecodeVtr2CurrentSense, EncodeVtr2CurrentSense);
            return RoundTrip(image, DecodeVtrCurrentSense, EncodeVtrCurrentSense);
        case Category::FieldCheck:
            return RoundTrip(
                image, [family](const KeyImage& i) { return DecodeFieldCheck(i, family); },
                [family](const FieldCheck& m, KeyImage& i) { EncodeFieldCheck(m, family, i); });
        case Category::YellowDisable:
            return RoundTrip(
                image, [family](const KeyImage& i) { return DecodeYellowDisable(i, family); },
                [family](const YellowDisable& m, KeyImage& i) {
                    EncodeYellowDisable(m, family, i);
                });
        case Category::VirtualChannels:
            return RoundTrip(
                image, [family](const KeyImage& i) { return DecodeVirtualChannels(i, family); },
                [family](const VirtualChannels& m, KeyImage& i) {
                    EncodeVirtualChannels(m, family, i);
                });
        case Category::Fya:
            return RoundTrip(
                image, [family](const KeyImage& i) { return DecodeFya(i, family); },
                [family](const FyaAssignments& m, KeyImage& i) { EncodeFya(m, family, i); });
        case Category::RedFail:
            return RoundTrip(image, DecodeRedFail, EncodeRedFail);
        case Category::SpecialFunctions:
            return RoundTrip(image, DecodeSpecialFunctions, EncodeSpecialFunctions);
    }
    return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input input(data, size);
    constexpr Family kFamilies[] = {Family::Vtr, Family::Vtr2, Family::Rpn};
    const Family family = kFamilies[input.byte() % 3];
    const int chMax = input.flag() ? 28 : 32;
    const KeyImage image = input.image();
    const auto forms = FormsOf(family);
    for (const FormInfo& form : forms) {
        fuzz::gContext = form.name.data();
        const KeyImage encoded = Encoded(form.category, family, chMax, image);
        for (std::size_t offset = 0; offset < kKeySize; ++offset) {
            if (encoded[offset] == image[offset]) continue;
            bool owned = false;
            for (const FormInfo& other : forms)
                owned = owned || (other.category == form.category && other.owns(offset));
            fuzz::Require(owned);
        }
    }
    return 0;
}
