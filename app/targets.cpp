#include "app/targets.h"

#include <algorithm>
#include <array>

#include "app/text_util.h"

namespace corvane {

namespace {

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

}  // namespace

Family FamilyOf(int targetModel) {
    if (targetModel >= 40 && targetModel <= 46) return Family::Vtr;
    if (targetModel == 50 || targetModel == 51) return Family::Vtr2;
    if (targetModel == 7 || targetModel == 8) return Family::Rpn;
    return Family::None;
}

std::string_view FamilyName(Family family) {
    switch (family) {
        case Family::Vtr: return "Vtr";
        case Family::Vtr2: return "Vtr2";
        case Family::Rpn: return "Rpn";
        case Family::None: break;
    }
    return "";
}

std::uint8_t FormatVersion(Family family) {
    switch (family) {
        case Family::Vtr: return 0x01;
        case Family::Vtr2: return 0x20;
        case Family::Rpn: return 0x81;
        case Family::None: break;
    }
    return 0;
}

Family FamilyOfFormatVersion(std::uint8_t formatVersion) {
    for (Family f : {Family::Vtr, Family::Vtr2, Family::Rpn}) {
        if (FormatVersion(f) == formatVersion) return f;
    }
    return Family::None;
}

int ChannelCount(Family family, int chMax) {
    switch (family) {
        case Family::Vtr: return 32;
        case Family::Vtr2: return chMax == 28 ? 28 : 32;
        case Family::Rpn: return 18;
        case Family::None: break;
    }
    return 0;
}

std::string_view HelpFileName(Family family) {
    switch (family) {
        case Family::Vtr: return "vtrhelp.hlp";
        case Family::Vtr2: return "vtr2help.hlp";
        case Family::Rpn: return "rpnhelp.hlp";
        case Family::None: break;
    }
    return "";
}

std::span<const TargetEntry> ModelTable() { return kModelTable; }

std::string TargetName(int targetModel, int targetType) {
    const bool variantMatters = FamilyOf(targetModel) == Family::Rpn;
    for (const TargetEntry& e : kModelTable) {
        if (e.id.model != targetModel) continue;
        if (variantMatters && e.id.type != targetType) continue;
        return std::string(e.displayName);
    }
    return {};
}

std::optional<TargetId> LookupTargetValue(std::string_view value) {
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
    switch (targetModel) {
        case 46: return 1;
        case 41: return 2;
        case 45: return 3;
        case 8: return 4;
        case 50: return 6;
        case 51: return 7;
        default: return 0;
    }
}

TargetId TargetDialogSelection(int index) {
    static constexpr std::array<TargetId, 8> kPairs = {
        {{40, 1}, {46, 1}, {41, 9}, {45, 57}, {8, 1}, {8, 1}, {50, 1}, {51, 1}}};
    if (index < 0 || index >= static_cast<int>(kPairs.size())) return kPairs[0];
    return kPairs[static_cast<std::size_t>(index)];
}

}  // namespace corvane
