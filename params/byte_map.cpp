// SPDX-License-Identifier: GPL-3.0-or-later
#include "params/byte_map.h"

#include <array>

namespace corvane {

namespace {

constexpr FormInfo One(std::string_view name, int item, Category category, std::size_t first,
                       std::size_t last) {
    return {name, item, category, {{first, last}, {0, 0}}, 1};
}
constexpr FormInfo Two(std::string_view name, int item, Category category, ByteRange a,
                       ByteRange b) {
    return {name, item, category, {a, b}, 2};
}

constexpr std::array kVtrForms = {
    Two("frmVtrUnitData", 0, Category::UnitData, {158, 159}, {172, 283}),
    One("frmVtrPermissives", 1, Category::Permissives, 1, 62),
    One("frmVtrLOS", 2, Category::LackOfSignal, 63, 82),
    One("frmVtrMultiple", 3, Category::MultipleInput, 83, 94),
    One("frmVtrClearance", 4, Category::Clearance, 95, 102),
    One("frmVtrCurrentSense", 5, Category::CurrentSense, 107, 145),
    One("frmVtrFieldCheck", 6, Category::FieldCheck, 146, 157),
    One("frmVtrYellowDisable", 7, Category::YellowDisable, 103, 106),
    One("frmVtrVirtual", 8, Category::VirtualChannels, 160, 171),
    One("frmVtrFYA", 9, Category::Fya, 284, 301),
};

constexpr std::array kVtr2Forms = {
    Two("frmVtr2UnitData", 0, Category::UnitData, {227, 228}, {241, 352}),
    One("frmVtr2Permissives1", 1, Category::Permissives, 1, 47),
    One("frmVtr2Permissives2", 1, Category::Permissives, 48, 62),
    One("frmVtr2LOS", 2, Category::LackOfSignal, 63, 82),
    One("frmVtr2Multiple", 3, Category::MultipleInput, 83, 94),
    One("frmVtr2Clearance", 4, Category::Clearance, 95, 102),
    One("frmVtr2CurrentSense", 5, Category::CurrentSense, 107, 214),
    One("frmVtr2FieldCheck", 6, Category::FieldCheck, 215, 226),
    One("frmVtr2YellowDisable", 7, Category::YellowDisable, 103, 106),
    One("frmVtr2Virtual", 8, Category::VirtualChannels, 229, 240),
    Two("frmVtr2FYA", 9, Category::Fya, {353, 370}, {504, 509}),
    One("frmVtr2SpecialFunction", 10, Category::SpecialFunctions, 503, 503),
};

constexpr std::array kRpnForms = {
    One("frmRpnUnitData", 0, Category::UnitData, 73, 150),
    One("frmRpnPermissives", 1, Category::Permissives, 1, 51),
    One("frmRpnRedFail", 2, Category::RedFail, 52, 54),
    One("frmRpnMultiple", 3, Category::MultipleInput, 55, 63),
    One("frmRpnClearance", 4, Category::Clearance, 64, 69),
    One("frmRpnYellowDisable", 5, Category::YellowDisable, 70, 72),
};

}  // namespace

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

const FormInfo* FindForm(std::string_view name) {
    for (Family family : {Family::Vtr, Family::Vtr2, Family::Rpn})
        for (const FormInfo& form : FormsOf(family))
            if (form.name == name) return &form;
    return nullptr;
}

void CopyFormBytes(const KeyImage& from, KeyImage& to, const FormInfo& form) {
    for (const ByteRange& r : form.byteRanges())
        for (std::size_t i = r.first; i <= r.last; ++i) to[i] = from[i];
}

bool FormBytesDiffer(const KeyImage& a, const KeyImage& b, const FormInfo& form) {
    for (const ByteRange& r : form.byteRanges())
        for (std::size_t i = r.first; i <= r.last; ++i)
            if (a[i] != b[i]) return true;
    return false;
}

const FormInfo* FormOwning(Family family, std::size_t offset) {
    for (const FormInfo& form : FormsOf(family))
        if (form.owns(offset)) return &form;
    return nullptr;
}

}  // namespace corvane
