// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "params/channels.h"

namespace corvane {
namespace {

TEST(ChannelLabel, NumbersAndLabelsPerFamily) {
    struct Case {
        int n;
        bool labels;
        int model;
        const char* expected;
    };
    // Without labels, every model prints the plain number. With labels, models 50 and 51 print
    // ph1, " 2P", " 8P", olA and olB for channels 1, 5, 12, 13 and 14. Models 40, 8 and 0 give 2P,
    // " 4", 4P and 8P for channels 3, 5, 6 and 12 among them. Channel 13 on model 40 and channel
    // 15 on both families stay numbers.
    const Case cases[] = {
        {3, false, 50, "3"},  {23, false, 40, "23"}, {5, true, 50, " 2P"},  {5, true, 40, " 4"},
        {5, true, 8, " 4"},   {13, true, 51, "olA"}, {14, true, 50, "olB"}, {13, true, 40, "13"},
        {15, true, 50, "15"}, {15, true, 40, "15"},  {1, true, 50, "ph1"},  {12, true, 51, " 8P"},
        {1, true, 46, " 1"},  {3, true, 40, "2P"},   {12, true, 40, "8P"},  {32, true, 40, "32"},
        {0, true, 40, "0"},   {6, true, 0, "4P"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChannelLabel(c.n, c.labels, c.model), c.expected)
            << "channel " << c.n << " labels " << c.labels << " model " << c.model;
    }
}

// What a form's box shows: Vtr keeps the label's leading blank, Vtr2 drops it, Rpn ignores
// labels altogether.
TEST(ChannelCaption, PerFamilyOfTheForm) {
    struct Case {
        int n;
        bool labels;
        int model;
        const char* expected;
    };
    // Vtr2 captions drop the blank but keep the ph and ol names, so channel 3 gives ph2. Without
    // labels, every family gives the number.
    const Case cases[] = {
        {3, true, 41, "2P"},  {5, true, 41, " 4"}, {1, true, 40, " 1"},   {13, true, 46, "13"},
        {3, true, 50, "ph2"}, {5, true, 50, "2P"}, {12, true, 51, "8P"},  {13, true, 50, "olA"},
        {15, true, 50, "15"}, {3, true, 8, "3"},   {5, true, 7, "5"},     {18, true, 8, "18"},
        {5, false, 41, "5"},  {5, false, 50, "5"}, {32, false, 41, "32"}, {1, false, 8, "1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChannelCaption(c.n, c.labels, c.model), c.expected)
            << "channel " << c.n << " labels " << c.labels << " model " << c.model;
    }
}

TEST(ChannelMask, HalvesOfAThirtyTwoChannelSet) {
    struct Case {
        int n;
        std::int32_t low;
        std::int32_t high;
    };
    // Channels 1 to 16 set bit n - 1 of low, and 17 to 32 set bit n - 17 of high, so 16 gives
    // 32768 and 17 gives high 1. 0 and anything above 32 leave both zero.
    const Case cases[] = {{1, 1, 0},      {2, 2, 0}, {16, 32768, 0}, {17, 0, 1},
                          {32, 0, 32768}, {0, 0, 0}, {33, 0, 0},     {255, 0, 0}};
    for (const Case& c : cases) {
        std::int32_t low = -1, high = -1;  // both outputs are always assigned
        ChannelMask(static_cast<std::uint8_t>(c.n), low, high);
        EXPECT_EQ(low, c.low) << c.n;
        EXPECT_EQ(high, c.high) << c.n;
    }
}

}  // namespace
}  // namespace corvane
