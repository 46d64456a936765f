// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace corvane {

// The three monitor families. A family is never stored: it follows from the model code.
enum class Family { None, Vtr, Vtr2, Rpn };

Family FamilyOf(int targetModel);
std::string_view FamilyName(Family family);  // "Vtr", "Vtr2", "Rpn", "" for none
Family FamilyOfName(std::string_view name);  // None for any other name

// Key layout identification per family.
std::uint8_t FormatVersion(Family family);  // 0x01, 0x20, 0x81; 0 for none
Family FamilyOfFormatVersion(std::uint8_t formatVersion);
// Channels of the permissive matrix: 32 (Vtr), 32 or 28 (Vtr2, from ChMax), 18 (Rpn).
int ChannelCount(Family family, int chMax = 32);
std::string_view HelpFileName(Family family);

struct TargetId {
    std::int16_t model = 0;
    std::int16_t type = 0;
    bool operator==(const TargetId&) const = default;
};

// One row of the model table.
struct TargetEntry {
    TargetId id;
    bool hasVariant;                  // model 43 sets no variant code
    std::string_view displayName;     // what TargetName gives
    std::string_view commandLine[2];  // values of the target option ("" when unused)
};

std::span<const TargetEntry> ModelTable();

// Display name of a model and variant code, or "" when the pair has none. Vtr and Vtr2
// ignore the variant; models 7 and 8 have names for variants 1 and 20 only.
std::string TargetName(int targetModel, int targetType);

// A target option value, matched after trimming blanks and lower-casing.
std::optional<TargetId> LookupTargetValue(std::string_view value);

// The target dialog's list: each entry's text and the pair it stands for, in list order.
struct TargetDialogEntry {
    std::string_view text;
    TargetId id;
};
inline constexpr TargetDialogEntry kTargetDialogEntries[] = {
    {"VTR-316", {40, 1}}, {"VTRip-316", {46, 1}}, {"VTR-220VAC", {41, 9}}, {"VTR-24VDC", {45, 57}},
    {"7740RPN", {8, 1}},  {"7740VORiz", {8, 1}},  {"VTR-3316", {50, 1}},   {"VTRip-3316", {51, 1}},
};
// The entry preselected for a model: the first that stands for it, else the first of all.
int TargetDialogIndex(int targetModel);
// The pair an entry stands for; an index outside the list gives the first entry's.
TargetId TargetDialogSelection(int index);

}  // namespace corvane
