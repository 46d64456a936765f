// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/targets.h"

#include <algorithm>
#include <array>

#include "app/text_util.h"
#include "resources/help_files.h"

namespace corvane {

namespace {

// Lookups take the first matching row, so row order decides. Model 43 has no option values and can
// never be chosen from the command line.
constexpr std::array<TargetEntry, 13> kModelTable = {{
    {{40, 1}, true, "VTR-316", {"vtr-316", "vtr316"}},
    {{41, 9}, true, "VTR-220", {"vtr-220vac", "vtr220vac"}},
    {{42, 54}, true, "VTR-48VDC", {"vtr-48vdc", "vtr48vdc"}},
    {{43, 0}, false, "VTR-48H", {"", ""}},
    {{44, 56}, true, "VTR-12VDC", {"vtr-12vdc", "vtr12vdc"}},
    {{45, 57}, true, "VTR-24VDC", {"vtr-24vdc", "vtr24vdc"}},
    {{46, 1}, true, "VTRip-316", {"vtrip-316", "vtrip316"}},
    {{50, 1}, true, "VTR-3316", {"vtr-3316", "vtr3316"}},
    {{51, 1}, true, "VTRip-3316", {"vtrip-3316", "vtrip3316"}},
    {{7, 1}, true, "7740R", {"7740r", ""}},
    {{7, 20}, true, "7740R-ALT", {"7740r-alt", ""}},
    {{8, 1}, true, "7740RPN(ip)", {"7740rpn", "7740voriz"}},
    {{8, 20}, true, "7740RPN-ALT", {"7740rpn-alt", ""}},
}};

// What each family is known by, in one place: its name in key texts, the format version its
// keys carry, the channels of its permissive matrix and its help file.
struct FamilyFacts {
    Family family;
    std::string_view name;
    std::uint8_t formatVersion;
    int channels;
    bool chMaxMayNarrow;  // Vtr2 keys for 28 channels say so in ChMax
    std::string_view helpFile;
};

// FactsOf scans these three rows one by one and falls back to kNoFamily.
constexpr FamilyFacts kFamilies[] = {
    {Family::Vtr, "Vtr", 0x01, 32, false, kVtrHelpFile},
    {Family::Vtr2, "Vtr2", 0x20, 32, true, kVtr2HelpFile},
    {Family::Rpn, "Rpn", 0x81, 18, false, kRpnHelpFile},
};

// No family: no name, format version 0, no channels, no help file.
constexpr FamilyFacts kNoFamily = {Family::None, "", 0, 0, false, ""};

const FamilyFacts& FactsOf(Family family) {
    for (const FamilyFacts& f : kFamilies) {
        if (f.family == family) return f;
    }
    return kNoFamily;
}

}  // namespace

Family FamilyOf(int targetModel) {
    // Models 40 to 46 are all Vtr, 43 included; 47 to 49 and every other code give None.
    if (targetModel >= 40 && targetModel <= 46) return Family::Vtr;
    if (targetModel == 50 || targetModel == 51) return Family::Vtr2;
    if (targetModel == 7 || targetModel == 8) return Family::Rpn;
    return Family::None;
}

std::string_view FamilyName(Family family) {
    return FactsOf(family).name;
}

Family FamilyOfName(std::string_view name) {
    for (const FamilyFacts& f : kFamilies) {
        if (f.name == name) return f.family;
    }
    return Family::None;
}

std::uint8_t FormatVersion(Family family) {
    return FactsOf(family).formatVersion;
}

Family FamilyOfFormatVersion(std::uint8_t formatVersion) {
    // No family has format version 0, so 0 or any unknown byte gives None.
    for (const FamilyFacts& f : kFamilies) {
        if (f.formatVersion == formatVersion) return f.family;
    }
    return Family::None;
}

int ChannelCount(Family family, int chMax) {
    const FamilyFacts& f = FactsOf(family);
    // The narrowing applies only to Vtr2: (Vtr2, 28) gives 28, (Vtr, 28) gives 32, Rpn always 18
    // and None 0.
    return f.chMaxMayNarrow && chMax == 28 ? 28 : f.channels;
}

std::string_view HelpFileName(Family family) {
    return FactsOf(family).helpFile;
}

std::span<const TargetEntry> ModelTable() {
    return kModelTable;
}

std::string TargetName(int targetModel, int targetType) {
    // Only Rpn needs the variant to match: (8, 20) gives "7740RPN-ALT" and (8, 5) gives "", while
    // (40, 99) gives "VTR-316" from the first row for model 40.
    const bool variantMatters = FamilyOf(targetModel) == Family::Rpn;
    for (const TargetEntry& e : kModelTable) {
        if (e.id.model != targetModel) continue;
        if (variantMatters && e.id.type != targetType) continue;
        return std::string(e.displayName);
    }
    return {};
}

std::optional<TargetId> LookupTargetValue(std::string_view value) {
    // " VTR316 " becomes "vtr316" and gives {40, 1}; a value that is blank after trimming gives
    // nullopt at once.
    const std::string key = ToLowerAscii(TrimBlanks(value));
    if (key.empty()) return std::nullopt;
    for (const TargetEntry& e : kModelTable) {
        for (std::string_view v : e.commandLine) {
            if (!v.empty() && v == key) return e.id;
        }
    }
    return std::nullopt;
}

int TargetDialogIndex(int targetModel) {
    // Both 7740RPN and 7740VORiz stand for {8, 1}, so model 8 gives 4; model 7, which no entry
    // stands for, gives 0.
    const auto it =
        std::find_if(std::begin(kTargetDialogEntries), std::end(kTargetDialogEntries),
                     [&](const TargetDialogEntry& e) { return e.id.model == targetModel; });
    return it == std::end(kTargetDialogEntries)
               ? 0
               : static_cast<int>(it - std::begin(kTargetDialogEntries));
}

TargetId TargetDialogSelection(int index) {
    // Both -1 and 8 fall outside the eight entries and give {40, 1}.
    if (index < 0 || index >= static_cast<int>(std::size(kTargetDialogEntries)))
        return kTargetDialogEntries[0].id;
    return kTargetDialogEntries[static_cast<std::size_t>(index)].id;
}

}  // namespace corvane
