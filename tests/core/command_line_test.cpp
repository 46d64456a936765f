// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "app/command_line.h"

namespace corvane {
namespace {

TEST(ParseCommandLine, EmptyTextGivesNothing) {
    const auto o = ParseCommandLine("");
    EXPECT_FALSE(o.validTarget);
    EXPECT_FALSE(o.target.has_value());
    EXPECT_FALSE(o.portGiven);
    // With no pieces, the programming tool stays on and special functions stay off.
    EXPECT_TRUE(o.useProgrammingTool);
    EXPECT_FALSE(o.specialFunctions);
    EXPECT_TRUE(o.settings.empty());
    EXPECT_TRUE(o.messages.empty());
}

TEST(ParseCommandLine, TargetValues) {
    struct Case {
        const char* line;
        bool valid;
        TargetId id;
    };
    const Case cases[] = {
        {"/TARGET= VTR-316", true, {40, 1}},
        {"/targ=7740voriz", true, {8, 1}},
        {"/target=vtrip3316", true, {51, 1}},
        {"/target=7740R-ALT", true, {7, 20}},
        {"/targetmodel=vtr-24vdc  ", true, {45, 57}},
        {"/target=vtr-48h", false, {0, 0}},  // model 43 only comes from the settings
        {"/target=", false, {0, 0}},
    };
    for (const Case& c : cases) {
        const auto o = ParseCommandLine(c.line);
        EXPECT_EQ(o.validTarget, c.valid) << c.line;
        // Even a rejected target leaves target set, to {0, 0}; validTarget tells the cases apart.
        ASSERT_TRUE(o.target.has_value()) << c.line;
        EXPECT_EQ(*o.target, c.id) << c.line;
        if (c.valid) {
            // A valid target is stored as two settings in the target section, model then type.
            const std::vector<SettingWrite> stored = {
                {"target", "model", std::to_string(c.id.model)},
                {"target", "type", std::to_string(c.id.type)}};
            EXPECT_EQ(o.settings, stored) << c.line;
            EXPECT_TRUE(o.messages.empty()) << c.line;
        } else {
            EXPECT_TRUE(o.settings.empty()) << c.line;
            ASSERT_EQ(o.messages.size(), 1u) << c.line;
            EXPECT_EQ(o.messages[0].title, "Corvane");
            EXPECT_EQ(o.messages[0].text,
                      "Target Error\r\n\r\nPlease select a valid target model.");
            EXPECT_EQ(o.messages[0].icon, MessageIcon::Critical);
        }
    }
}

TEST(ParseCommandLine, PiecesWithoutExactlyOneEqualsAreIgnored) {
    // A piece needs exactly one =; bare names and ones with two = change nothing and show no
    // message.
    for (const char* line : {"/target", "/target=vtr-316=x", "/comm", "/comm=1=2", "/display",
                             "/chmax", "/chmax=28=28"}) {
        const auto o = ParseCommandLine(line);
        EXPECT_FALSE(o.target.has_value()) << line;
        EXPECT_FALSE(o.portGiven) << line;
        EXPECT_FALSE(o.phasePedLabels.has_value()) << line;
        EXPECT_FALSE(o.chMax.has_value()) << line;
        EXPECT_TRUE(o.settings.empty()) << line;
        EXPECT_TRUE(o.messages.empty()) << line;
    }
}

TEST(ParseCommandLine, PortNumbers) {
    struct Case {
        const char* line;
        std::int16_t port;
    };
    // The leading number is taken and rounded, 2.5 to 2 and 3.5 to 4, so a half goes to the even
    // neighbour. Text, or a value outside the 16-bit range, gives 0. portGiven is set either way.
    const Case cases[] = {{"/comm=3", 3},     {"/comm=x", 0},    {"/comm= 12abc", 12},
                          {"/comm=-1", -1},   {"/comm=2.5", 2},  {"/comm=3.5", 4},
                          {"/comm=99999", 0}, {"/COMMPORT=7", 7}};
    for (const Case& c : cases) {
        const auto o = ParseCommandLine(c.line);
        EXPECT_TRUE(o.portGiven) << c.line;
        EXPECT_EQ(o.portNumber, c.port) << c.line;
    }
}

TEST(ParseCommandLine, DisplayStyleIsLowerCasedAndStored) {
    // The value is lower-cased before it is stored; phped turns labels on and numbers turns them
    // off.
    auto o = ParseCommandLine("/display=PhPed");
    ASSERT_TRUE(o.phasePedLabels.has_value());
    EXPECT_TRUE(*o.phasePedLabels);
    EXPECT_EQ(o.settings, (std::vector<SettingWrite>{{"display", "ch_mode", "phped"}}));

    o = ParseCommandLine("/disp=numbers");
    ASSERT_TRUE(o.phasePedLabels.has_value());
    EXPECT_FALSE(*o.phasePedLabels);
    EXPECT_EQ(o.settings, (std::vector<SettingWrite>{{"display", "ch_mode", "numbers"}}));
}

TEST(ParseCommandLine, ChannelCount) {
    auto o = ParseCommandLine("/chmax=28");
    EXPECT_EQ(o.chMax, 28);
    EXPECT_TRUE(o.messages.empty());
    EXPECT_EQ(o.settings, (std::vector<SettingWrite>{{"target", "ch_max", "28"}}));

    // 30 is refused, so chMax falls back to 32 with a critical message, yet the raw value is still
    // written to the settings.
    o = ParseCommandLine("/chma=30");
    EXPECT_EQ(o.chMax, 32);
    ASSERT_EQ(o.messages.size(), 1u);
    EXPECT_EQ(o.messages[0].title, "Command Line Error");
    EXPECT_EQ(o.messages[0].text,
              "VTR-3316 Maximum Channel Count (ChMax=30) is not supported in this version.");
    EXPECT_EQ(o.messages[0].icon, MessageIcon::Critical);
    EXPECT_EQ(o.settings, (std::vector<SettingWrite>{{"target", "ch_max", "30"}}));

    // Text that is not a number reads as 0 in the message and is stored lower-cased.
    o = ParseCommandLine("/chmax=ABC");
    EXPECT_EQ(o.chMax, 32);
    ASSERT_EQ(o.messages.size(), 1u);
    EXPECT_NE(o.messages[0].text.find("(ChMax=0)"), std::string::npos);
    EXPECT_EQ(o.settings.back().value, "abc");
}

TEST(ParseCommandLine, FlagsAndCombinations) {
    // Flags and options combine in one line, and the unknown /frobnicate is skipped without a
    // message.
    const auto o = ParseCommandLine("/dk /prod /target=vtr-3316 /comm=2 /chmax=28 /frobnicate");
    EXPECT_FALSE(o.useProgrammingTool);
    EXPECT_TRUE(o.specialFunctions);
    EXPECT_TRUE(o.validTarget);
    EXPECT_EQ(*o.target, (TargetId{50, 1}));
    EXPECT_TRUE(o.portGiven);
    EXPECT_EQ(o.portNumber, 2);
    EXPECT_EQ(o.chMax, 28);
    EXPECT_TRUE(o.messages.empty());
}

TEST(ParseCommandLine, TextBeforeTheFirstSlashIsAPieceTooAndUnknownNamesAreIgnored) {
    // Text before the first slash is its own piece, so "prod" turns special functions on; the
    // shortened /pr and the longer /dkx match nothing.
    auto o = ParseCommandLine("prod /xyz=1 /pr");
    EXPECT_TRUE(o.specialFunctions);
    EXPECT_TRUE(o.settings.empty());
    EXPECT_TRUE(o.messages.empty());

    o = ParseCommandLine("/xyz=1 /pr /dkx");
    EXPECT_FALSE(o.specialFunctions);
    EXPECT_TRUE(o.useProgrammingTool);
}

TEST(ParseCommandLine, LaterTargetWinsAndBadOneClearsIt) {
    // A later target replaces an earlier one. A bad one resets it to {0, 0} and clears
    // validTarget.
    auto o = ParseCommandLine("/target=vtr-316 /target=bogus");
    EXPECT_FALSE(o.validTarget);
    EXPECT_EQ(*o.target, (TargetId{0, 0}));
    EXPECT_EQ(o.messages.size(), 1u);

    o = ParseCommandLine("/target=bogus /target=7740rpn");
    EXPECT_TRUE(o.validTarget);
    EXPECT_EQ(*o.target, (TargetId{8, 1}));
    EXPECT_EQ(o.messages.size(), 1u);  // the first one was still shown
}

}  // namespace
}  // namespace corvane
