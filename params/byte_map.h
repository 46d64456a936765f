// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "app/targets.h"
#include "keyimage/key_image.h"
#include "keyimage/key_layout.h"

namespace corvane {

enum class Category {
    UnitData,
    Permissives,
    LackOfSignal,
    MultipleInput,
    Clearance,
    CurrentSense,
    FieldCheck,
    YellowDisable,
    VirtualChannels,
    Fya,
    RedFail,
    SpecialFunctions,
};

// One parameter form of a family: its object name, the Set Parameters item that opens it
// and the image bytes it owns (one or two ranges). No two forms of a family share a byte.
struct FormInfo {
    std::string_view name;  // "frmVtrUnitData"
    int menuItem;           // index in the Set Parameters menu, 0 to 10
    Category category;
    ByteRange ranges[2];
    int rangeCount;

    constexpr std::span<const ByteRange> byteRanges() const {
        return {ranges, ranges + rangeCount};
    }
    constexpr bool owns(std::size_t offset) const {
        for (int i = 0; i < rangeCount; ++i)
            if (ranges[i].contains(offset)) return true;
        return false;
    }
    constexpr std::size_t byteCount() const {
        std::size_t n = 0;
        for (int i = 0; i < rangeCount; ++i) n += ranges[i].size();
        return n;
    }
};

// The forms of a family in menu order (the two Vtr2 permissive forms both under item 1,
// channels 1 to 16 first); empty for Family::None.
std::span<const FormInfo> FormsOf(Family family);

// The form of any family with that object name, or nullptr.
const FormInfo* FindForm(std::string_view name);

// A form's bytes of `from` copied into `to` (what a save writes); nothing else changes.
void CopyFormBytes(const KeyImage& from, KeyImage& to, const FormInfo& form);
// Whether two images differ in any byte the form owns (a form's changed test: encode the
// controls into a copy of the image and compare it with the image).
bool FormBytesDiffer(const KeyImage& a, const KeyImage& b, const FormInfo& form);

// The form of a family that owns an offset, or nullptr (identification fields, check value,
// unused bytes).
const FormInfo* FormOwning(Family family, std::size_t offset);

}  // namespace corvane
