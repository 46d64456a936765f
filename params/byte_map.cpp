// SPDX-License-Identifier: GPL-3.0-or-later
#include "params/byte_map.h"

#include <array>

#include "params/permissives.h"

namespace corvane {

namespace {

// Builds a form with one byte run. The second range is filled with {0, 0} only to complete the
// array: rangeCount is 1, so byteRanges, owns and byteCount never read it.
constexpr FormInfo One(std::string_view name, int item, Category category, ByteRange bytes) {
    return {name, item, category, {bytes, {0, 0}}, 1};
}
// Builds a form whose bytes lie in two separate runs, both counted through rangeCount 2.
constexpr FormInfo Two(std::string_view name, int item, Category category, ByteRange a,
                       ByteRange b) {
    return {name, item, category, {a, b}, 2};
}

// The Vtr2 permissive forms split the pair bits after the row of channel 16, which ends a
// byte, so the two forms never share one.
constexpr std::size_t kVtr2Permissives1Last =
    kVtr2Layout.permissives.first + PermissivePairIndex(16, 32) / 8;
// The second Vtr2 permissive form starts at the pair of channels 17 and 18. A bit index divisible
// by 8 puts that pair at the start of a byte, so the byte computed above is the last one holding
// the channel 16 row.
static_assert(PermissivePairIndex(17, 18) % 8 == 0);

constexpr const KeyLayout& kVtr = kVtrLayout;
// Menu items run 0 to 9 in array order. The unit data form owns two runs and skips whatever lies
// between unitOptions and outputAssembly.
constexpr std::array kVtrForms = {
    Two("frmVtrUnitData", 0, Category::UnitData, Through(kVtr.minimumFlash, kVtr.unitOptions),
        Through(kVtr.outputAssembly, kVtr.hostName)),
    One("frmVtrPermissives", 1, Category::Permissives, kVtr.permissives),
    One("frmVtrLOS", 2, Category::LackOfSignal, kVtr.lackOfSignal),
    One("frmVtrMultiple", 3, Category::MultipleInput, kVtr.multipleInput),
    One("frmVtrClearance", 4, Category::Clearance, kVtr.clearance),
    One("frmVtrCurrentSense", 5, Category::CurrentSense,
        Through(kVtr.currentSenseEnable, kVtr.currentSenseThresholds)),
    One("frmVtrFieldCheck", 6, Category::FieldCheck, kVtr.fieldCheck),
    One("frmVtrYellowDisable", 7, Category::YellowDisable, kVtr.yellowDisable),
    One("frmVtrVirtual", 8, Category::VirtualChannels, kVtr.virtualChannels),
    One("frmVtrFYA", 9, Category::Fya, Through(kVtr.fyaFirstBytes, kVtr.fyaThirdBytes)),
};

constexpr const KeyLayout& kVtr2 = kVtr2Layout;
// Both permissive forms carry menu item 1, so from there on item numbers lag array indexes. For
// example, frmVtr2LOS sits at index 3 but opens from item 2.
constexpr std::array kVtr2Forms = {
    Two("frmVtr2UnitData", 0, Category::UnitData, Through(kVtr2.minimumFlash, kVtr2.unitOptions),
        Through(kVtr2.channelEnable, kVtr2.hostName)),
    One("frmVtr2Permissives1", 1, Category::Permissives,
        {kVtr2.permissives.first, kVtr2Permissives1Last}),
    One("frmVtr2Permissives2", 1, Category::Permissives,
        {kVtr2Permissives1Last + 1, kVtr2.permissives.last}),
    One("frmVtr2LOS", 2, Category::LackOfSignal, kVtr2.lackOfSignal),
    One("frmVtr2Multiple", 3, Category::MultipleInput, kVtr2.multipleInput),
    One("frmVtr2Clearance", 4, Category::Clearance, kVtr2.clearance),
    One("frmVtr2CurrentSense", 5, Category::CurrentSense,
        Through(kVtr2.currentSenseEnable, kVtr2.currentSenseThresholds)),
    One("frmVtr2FieldCheck", 6, Category::FieldCheck, kVtr2.fieldCheck),
    One("frmVtr2YellowDisable", 7, Category::YellowDisable, kVtr2.yellowDisable),
    One("frmVtr2Virtual", 8, Category::VirtualChannels, kVtr2.virtualChannels),
    Two("frmVtr2FYA", 9, Category::Fya, Through(kVtr2.fyaFirstBytes, kVtr2.fyaThirdBytes),
        Through(kVtr2.fyaPair8, kVtr2.fyaPair7)),
    One("frmVtr2SpecialFunction", 10, Category::SpecialFunctions, kVtr2.specialFunction),
};

constexpr const KeyLayout& kRpn = kRpnLayout;
// The Rpn unit data form is one run from minimumFlash to hostName. Item 2 opens RedFail where the
// other families put lack of signal.
constexpr std::array kRpnForms = {
    One("frmRpnUnitData", 0, Category::UnitData, Through(kRpn.minimumFlash, kRpn.hostName)),
    One("frmRpnPermissives", 1, Category::Permissives, kRpn.permissives),
    One("frmRpnRedFail", 2, Category::RedFail, kRpn.redFail),
    One("frmRpnMultiple", 3, Category::MultipleInput, kRpn.multipleInput),
    One("frmRpnClearance", 4, Category::Clearance, kRpn.clearance),
    One("frmRpnYellowDisable", 5, Category::YellowDisable, kRpn.yellowDisable),
};

}  // namespace

// The spans point into static constexpr arrays, so they stay valid for the program's life.
// Family::None falls out of the switch to an empty span.
std::span<const FormInfo> FormsOf(Family family) {
    switch (family) {
        case Family::Vtr:
            return kVtrForms;
        case Family::Vtr2:
            return kVtr2Forms;
        case Family::Rpn:
            return kRpnForms;
        case Family::None:
            break;
    }
    return {};
}

// Searches Vtr, then Vtr2, then Rpn, and returns the first exact name match as a pointer into
// those static arrays.
const FormInfo* FindForm(std::string_view name) {
    for (Family family : {Family::Vtr, Family::Vtr2, Family::Rpn})
        for (const FormInfo& form : FormsOf(family))
            if (form.name == name) return &form;
    return nullptr;
}

// Ranges are inclusive at both ends (i <= r.last). A two-range form copies both runs and leaves
// the bytes between them untouched.
void CopyFormBytes(const KeyImage& from, KeyImage& to, const FormInfo& form) {
    for (const ByteRange& r : form.byteRanges())
        for (std::size_t i = r.first; i <= r.last; ++i) to[i] = from[i];
}

// Returns true at the first differing owned byte. Differences outside the form's ranges are
// ignored.
bool FormBytesDiffer(const KeyImage& a, const KeyImage& b, const FormInfo& form) {
    for (const ByteRange& r : form.byteRanges())
        for (std::size_t i = r.first; i <= r.last; ++i)
            if (a[i] != b[i]) return true;
    return false;
}

// Linear search in menu order. Because forms of a family share no byte, at most one can match.
const FormInfo* FormOwning(Family family, std::size_t offset) {
    for (const FormInfo& form : FormsOf(family))
        if (form.owns(offset)) return &form;
    return nullptr;
}

}  // namespace corvane
