// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "app/targets.h"
#include "link/result_codes.h"

namespace corvane {
namespace {

// Rows cover each named model, and for models 7 and 8 which type values pick a name. Other types
// for 7 and 8 give an empty name, as do models 0, 47 and 52.
TEST(TargetName, ModelTable) {
    struct Case {
        int model;
        int type;
        const char* name;
    };
    const Case cases[] = {
        {40, 1, "VTR-316"},
        {41, 9, "VTR-220"},
        {42, 54, "VTR-48VDC"},
        {43, 0, "VTR-48H"},
        {44, 56, "VTR-12VDC"},
        {45, 57, "VTR-24VDC"},
        {46, 1, "VTRip-316"},
        {50, 1, "VTR-3316"},
        {51, 1, "VTRip-3316"},
        {7, 1, "7740R"},
        {7, 20, "7740R-ALT"},
        {8, 1, "7740RPN(ip)"},
        {8, 20, "7740RPN-ALT"},
        // The variant only matters for the Rpn family.
        {40, 99, "VTR-316"},
        {50, 0, "VTR-3316"},
        {7, 9, ""},
        {8, 0, ""},
        {0, 0, ""},
        {47, 1, ""},
        {52, 1, ""},
    };
    // The model/type pair is streamed so a failing row can be found.
    for (const Case& c : cases) {
        EXPECT_EQ(TargetName(c.model, c.type), c.name) << c.model << "/" << c.type;
    }
}

// ChannelCount for Vtr2 returns the count it is given. Vtr gives 32 even when passed 28, and Rpn
// gives 18 with no count at all.
TEST(Targets, FamiliesAndLayouts) {
    EXPECT_EQ(FamilyOf(40), Family::Vtr);
    EXPECT_EQ(FamilyOf(43), Family::Vtr);
    EXPECT_EQ(FamilyOf(46), Family::Vtr);
    EXPECT_EQ(FamilyOf(50), Family::Vtr2);
    EXPECT_EQ(FamilyOf(51), Family::Vtr2);
    EXPECT_EQ(FamilyOf(7), Family::Rpn);
    EXPECT_EQ(FamilyOf(8), Family::Rpn);
    EXPECT_EQ(FamilyOf(0), Family::None);
    EXPECT_EQ(FamilyOf(39), Family::None);
    EXPECT_EQ(FormatVersion(Family::Vtr), 0x01);
    EXPECT_EQ(FormatVersion(Family::Vtr2), 0x20);
    EXPECT_EQ(FormatVersion(Family::Rpn), 0x81);
    EXPECT_EQ(ChannelCount(Family::Vtr2, 28), 28);
    EXPECT_EQ(ChannelCount(Family::Vtr2, 32), 32);
    EXPECT_EQ(ChannelCount(Family::Vtr, 28), 32);
    EXPECT_EQ(ChannelCount(Family::Rpn), 18);
    EXPECT_EQ(HelpFileName(Family::Vtr2), "vtr2help.hlp");
    // No family has no facts, and a name or format version of none stands for no family.
    EXPECT_EQ(FamilyName(Family::None), "");
    EXPECT_EQ(FormatVersion(Family::None), 0);
    EXPECT_EQ(ChannelCount(Family::None, 28), 0);
    EXPECT_EQ(HelpFileName(Family::None), "");
    // Name and format version must each map back to the same family, so the reverse lookups stay
    // in step with the forward ones.
    for (Family f : {Family::Vtr, Family::Vtr2, Family::Rpn}) {
        EXPECT_EQ(FamilyOfName(FamilyName(f)), f);
        EXPECT_EQ(FamilyOfFormatVersion(FormatVersion(f)), f);
    }
    // Name lookup is exact: a lower-case name, an unknown one and the text "None" all give
    // Family::None.
    for (std::string_view name : {"", "vtr", "Vtr3", "None"}) {
        EXPECT_EQ(FamilyOfName(name), Family::None) << name;
    }
    EXPECT_EQ(FamilyOfFormatVersion(0), Family::None);
}

// TargetDialogIndex gives 0 both for model 40, whose entry is first, and for models with no entry
// of their own, such as 7, 42, 43 and 44.
TEST(Targets, DialogPreselectionAndSelection) {
    const std::pair<int, int> preselect[] = {{46, 1}, {41, 2}, {45, 3}, {8, 4},  {50, 6}, {51, 7},
                                             {0, 0},  {7, 0},  {40, 0}, {42, 0}, {43, 0}, {44, 0}};
    for (auto [model, index] : preselect) EXPECT_EQ(TargetDialogIndex(model), index) << model;

    // Entries 4 and 5 both select model 8 with type 1, so model 8 preselects only index 4.
    const TargetId chosen[] = {{40, 1}, {46, 1}, {41, 9}, {45, 57},
                               {8, 1},  {8, 1},  {50, 1}, {51, 1}};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(TargetDialogSelection(i), chosen[i]) << i;
    // Every entry's model preselects an entry that stands for the same pair.
    for (int i = 0; i < 8; ++i) {
        // Round trip, e.g. entry 5: model 8 preselects index 4, which again selects {8, 1}.
        EXPECT_EQ(TargetDialogSelection(TargetDialogIndex(chosen[i].model)), chosen[i]) << i;
    }
}

// Codes 16, 0, −1 and 1000 all fall to the same "Undocumented Error" text.
TEST(ResultCodes, Texts) {
    EXPECT_EQ(Datakey_Error_decode(1), "No Communications with Programmer");
    EXPECT_EQ(Datakey_Error_decode(7), "Data Key Not Present");
    EXPECT_EQ(Datakey_Error_decode(9), "Command Response Invalid");
    EXPECT_EQ(Datakey_Error_decode(15), "Old Reader Not Supported");
    for (int code : {16, -1, 0, 1000}) EXPECT_EQ(Datakey_Error_decode(code), "Undocumented Error");
}

}  // namespace
}  // namespace corvane
