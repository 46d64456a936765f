// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <vector>

#include "app/targets.h"
#include "keyimage/defaults.h"

namespace corvane {
namespace {

// A run of bytes from the default-image tables: either one value repeated over a range, or
// a list of values from the first offset on.
struct ByteRun {
    // Bounds are inclusive on both ends, so {0, 0, ...} covers exactly one byte and {63, 66, ...}
    // covers four.
    std::size_t first;
    std::size_t last;
    std::vector<std::uint8_t> values;  // one value: repeated; several: one per offset
};

// Builds the image a table describes. It starts from all zeros and writes each run in order, so a
// later run would overwrite an earlier one at a shared offset. It then stores the check value, so
// the result can be compared whole. A run with several values takes values.at(o - first): {257,
// 260, {100, 1, 168, 192}} puts 1 at offset 258. at() throws if a run lists fewer values than its
// range covers.
KeyImage Expected(const std::vector<ByteRun>& runs) {
    // Value-initialised, so every offset that no run names stays 0.
    KeyImage image{};
    for (const ByteRun& r : runs) {
        for (std::size_t o = r.first; o <= r.last; ++o) {
            image[o] = r.values.size() == 1 ? r.values[0] : r.values.at(o - r.first);
        }
    }
    // The check value is computed over the bytes the loop has just written, so it must come after
    // every run.
    SetBufferCRC(image);
    return image;
}

// Table for models 40 to 46 in the cases below. Neighbouring runs such as 83–94 and 95–98 are
// listed apart but fill the same way as one run.
const std::vector<ByteRun> kVtr = {
    {0, 0, {0x01}},
    {63, 66, {0xFF}},
    {83, 94, {0xFF}},
    {95, 98, {0xFF}},
    {99, 102, {0xFF}},
    {111, 117, {0xFF}},
    {118, 145, {25}},
    {146, 157, {0xFF}},
    {158, 158, {6}},
    {159, 159, {1}},
    {172, 172, {14}},
    {256, 256, {2}},
    {257, 260, {100, 1, 168, 192}},
    {261, 264, {0, 255, 255, 255}},
    {284, 289, {8, 9, 10, 11, 24, 26}},
    {290, 295, {1, 3, 5, 7, 17, 21}},
    {296, 301, {2, 4, 6, 8, 18, 22}},
};

// Table for models 50 and 51. It names no model or type byte, so both models tested with type 1
// expect identical images.
const std::vector<ByteRun> kVtr2 = {
    {0, 0, {0x20}},
    {63, 66, {0xFF}},
    {83, 94, {0xFF}},
    {95, 102, {0xFF}},
    {107, 110, {0xFF, 0xFF, 0xFF, 0x0F}},
    {111, 114, {0xFF, 0xFF, 0xFF, 0x0F}},
    {115, 118, {0xFF, 0xFF, 0xFF, 0x0F}},
    {119, 214, {20}},
    {215, 226, {0xFF}},
    {227, 227, {6}},
    {241, 244, {0xFF, 0xFF, 0xFF, 0x0F}},
    {325, 325, {2}},
    {326, 329, {100, 1, 168, 192}},
    {330, 333, {0, 255, 255, 255}},
    {353, 358, {8, 9, 10, 11, 24, 25}},
    {359, 364, {1, 3, 5, 7, 17, 18}},
    {365, 370, {2, 4, 6, 8, 21, 22}},
    {371, 371, {9}},
    {501, 502, {0x0D, 0x00}},
    {504, 506, {24, 20, 27}},
    {507, 509, {23, 19, 26}},
};

// Unlike the fixed tables, this one depends on its arguments. Type 20 picks a different trio at
// offsets 73 to 75, and offsets 508 and 509 hold the type and the model themselves: Rpn(8, 20)
// puts 20 at 508 and 8 at 509.
std::vector<ByteRun> Rpn(int model, int type) {
    const bool alt = type == 20;
    return {
        {0, 0, {0x81}},
        {52, 54, {0xFF, 0xFF, 0x03}},
        {55, 57, {0xFF, 0xFF, 0x03}},
        {58, 60, {0xFF, 0xFF, 0x03}},
        {61, 63, {0xFF, 0xFF, 0x03}},
        {64, 66, {0xFF, 0xFF, 0x03}},
        {67, 69, {0xFF, 0xFF, 0x03}},
        {73, 75,
         alt ? std::vector<std::uint8_t>{4, 0x45, 0x04} : std::vector<std::uint8_t>{6, 0, 0}},
        {76, 77, {0x10, 0x10}},
        {123, 123, {2}},
        {124, 127, {100, 1, 168, 192}},
        {128, 131, {0, 255, 255, 255}},
        {508, 508, {static_cast<std::uint8_t>(type)}},
        {509, 509, {static_cast<std::uint8_t>(model)}},
    };
}

// Checks each model/type pair against its family table, then confirms the image's own check value
// agrees with its bytes. Several VTR types (0, 1, 9, 54, 56, 57) share one table, so the type must
// not show in a VTR image.
TEST(DefaultBuffer, EveryTargetMatchesItsFamilyTable) {
    struct Case {
        int model;
        int type;
        std::vector<ByteRun> runs;
    };
    const Case cases[] = {
        {40, 1, kVtr},       {41, 9, kVtr},     {42, 54, kVtr},      {43, 0, kVtr},
        {44, 56, kVtr},      {45, 57, kVtr},    {46, 1, kVtr},       {50, 1, kVtr2},
        {51, 1, kVtr2},      {7, 1, Rpn(7, 1)}, {7, 20, Rpn(7, 20)}, {8, 1, Rpn(8, 1)},
        {8, 20, Rpn(8, 20)},
    };
    for (const Case& c : cases) {
        const KeyImage image = MakeDefaultBuffer(c.model, c.type);
        const KeyImage expected = Expected(c.runs);
        // Compared offset by offset rather than as whole images, so each mismatch names its model,
        // type and offset.
        for (std::size_t o = 0; o < kKeySize; ++o) {
            EXPECT_EQ(image[o], expected[o])
                << "model " << c.model << " type " << c.type << " offset " << o;
        }
        EXPECT_TRUE(CheckBufferCRC(image));
    }
}

// Model 0 with type 0 belongs to no family, so the default is all zeros plus the check value
// computed over those zeros.
TEST(DefaultBuffer, NoTargetGivesZerosWithCheckValue) {
    const KeyImage image = MakeDefaultBuffer(0, 0);
    KeyImage expected{};
    SetBufferCRC(expected);
    EXPECT_EQ(image, expected);
}

// Fills each offset with 0x5A XOR its index, truncated to a byte, so bytes left untouched differ
// from those copied from the defaults. Offset 1 holds 0x5B, and offset 256 wraps back to 0x5A.
KeyImage Scribbled() {
    KeyImage image;
    for (std::size_t i = 0; i < kKeySize; ++i) image[i] = static_cast<std::uint8_t>(0x5A ^ i);
    return image;
}

// Offsets NewBuffer(wizard) may change for a family; everything else must stay as it was.
std::vector<std::pair<std::size_t, std::size_t>> WizardResets(int model) {
    // Ranges are inclusive and chosen by the model's family. A model with no family gets an empty
    // list, which would make the test expect NewBuffer to change no byte at all.
    switch (FamilyOf(model)) {
        case Family::Vtr:
            return {{0, 0}, {63, 66}, {83, 110}, {146, 157}, {302, 439}};
        case Family::Vtr2:
            return {{0, 0}, {63, 66}, {83, 118}, {215, 226}, {372, 500}};
        case Family::Rpn:
            return {{0, 0}, {52, 72}, {151, 506}, {508, 509}};
        case Family::None:
            break;
    }
    return {};
}

TEST(NewBuffer, WizardResetsOnlyItsRangesFromTheDefaults) {
    // Covers one model of each VTR table and both Rpn models, with type 20 for model 7.
    for (auto [model, type] : {std::pair{40, 1}, {51, 1}, {7, 20}, {8, 1}}) {
        const KeyImage defaults = MakeDefaultBuffer(model, type);
        KeyImage image = Scribbled();
        NewBuffer(image, defaults, model, /*wizard=*/true);
        const auto resets = WizardResets(model);
        for (std::size_t o = 0; o < kKeySize; ++o) {
            bool reset = false;
            // A byte counts as reset when any range covers it, both ends included.
            for (auto [first, last] : resets) reset = reset || (o >= first && o <= last);
            // The unused bytes among the reset ranges are 0 in the defaults.
            const std::uint8_t want = reset ? defaults[o] : Scribbled()[o];
            EXPECT_EQ(image[o], want) << "model " << model << " offset " << o;
        }
    }
}

// Spells out for model 50 two stretches the wizard keeps: offsets 1 to 62, and 227 to 352. Offsets
// 229 to 240 also lie outside the reset ranges; they are only left out of this check.
TEST(NewBuffer, Vtr2WizardKeepsPermissivesAndUnitData) {
    const KeyImage defaults = MakeDefaultBuffer(50, 1);
    KeyImage image = Scribbled();
    NewBuffer(image, defaults, 50, true);
    for (std::size_t o = 1; o <= 62; ++o) EXPECT_EQ(image[o], Scribbled()[o]);
    for (std::size_t o = 227; o <= 352; ++o) {
        if (o >= 229 && o <= 240) continue;  // virtual channels are not unit data
        EXPECT_EQ(image[o], Scribbled()[o]);
    }
}

// Without the wizard flag, the whole image, check value included, becomes the defaults.
TEST(NewBuffer, PlainNewCopiesTheWholeDefault) {
    const KeyImage defaults = MakeDefaultBuffer(8, 20);
    KeyImage image = Scribbled();
    NewBuffer(image, defaults, 8, false);
    EXPECT_EQ(image, defaults);
}

}  // namespace
}  // namespace corvane
