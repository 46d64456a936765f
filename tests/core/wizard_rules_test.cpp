// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/targets.h"
#include "keyimage/defaults.h"
#include "params/fya.h"
#include "wizard/string_table.h"
#include "wizard/wizard_rules.h"

namespace corvane {
namespace {

// The channel sets the wizard derives, per family: name -> first offset.
struct Field {
    // name matches the strings used in ChannelCase::heldIn; first is the byte where the field's
    // channel bits start.
    const char* name;
    std::size_t first;
};
// Most Vtr fields are 4 bytes (32 channels) apart. No Vtr case lists cs, so every case expects its
// channel clear there.
const std::vector<Field> kVtrFields = {{"los", 63}, {"map4", 79},   {"gy", 83},     {"yr", 87},
                                       {"gr", 91},  {"minY", 95},   {"minYR", 99},  {"yd", 103},
                                       {"cs", 107}, {"redFc", 146}, {"yelFc", 150}, {"grnFc", 154}};
const std::vector<Field> kVtr2Fields = {
    {"los", 63},    {"map4", 79},   {"gy", 83},     {"yr", 87},     {"gr", 91},
    {"minY", 95},   {"minYR", 99},  {"redNl", 107}, {"yelNl", 111}, {"grnNl", 115},
    {"redFc", 215}, {"yelFc", 219}, {"grnFc", 223}, {"enable", 241}};
// Rpn fields lie 3 bytes apart, enough for its 18 channels.
const std::vector<Field> kRpnFields = {{"redFail", 52}, {"gy", 55},    {"yr", 58}, {"gr", 61},
                                       {"minY", 64},    {"minYR", 67}, {"yd", 70}};

// One model stands for each family. Any family other than Vtr and Vtr2 maps to 8, an Rpn model.
int ModelOf(Family f) {
    return f == Family::Vtr ? 40 : f == Family::Vtr2 ? 50 : 8;
}

const std::vector<Field>& FieldsOf(Family f) {
    return f == Family::Vtr ? kVtrFields : f == Family::Vtr2 ? kVtr2Fields : kRpnFields;
}

// Channel n sits at bit (n − 1) % 8 of byte first + (n − 1) / 8. For channel 20 in a field
// starting at 107, that is bit 3 of byte 109. channel must be at least 1.
bool Holds(const KeyImage& image, std::size_t first, int channel) {
    return (image[first + (channel - 1) / 8] >> ((channel - 1) % 8)) & 1;
}

// The image the wizard works on: the default image after the wizard preparation.
KeyImage Prepared(Family f) {
    const KeyImage defaults = MakeDefaultBuffer(ModelOf(f), 1);
    KeyImage image = defaults;
    NewBuffer(image, defaults, ModelOf(f), true);
    return image;
}

// Rpn presents 18 channels, Vtr 14 and Vtr2 28. Only Vtr2 also marks every channel outside the
// present set as unused.
WizardAnswers Answers(Family f) {
    WizardAnswers a;
    a.PresentChannels =
        f == Family::Rpn ? FirstChannels(18) : FirstChannels(f == Family::Vtr ? 14 : 28);
    if (f == Family::Vtr2) a.UnusedChannels = ~a.PresentChannels;
    return a;
}

// Enables arrow pair k with OLP and protected channel in the image, as page 3 writes it.
void EnablePair(KeyImage& image, Family f, int k, int olp, int prot, bool redYellow) {
    FyaAssignments pairs = ReadFyaAnswer(image, f);
    FyaPair& p = pairs.pairs[k - 1];
    p.enabled = true;
    p.olpChannel = static_cast<std::uint8_t>(olp);
    p.protectedChannel = static_cast<std::uint8_t>(prot);
    p.redYellowEnable = redYellow;
    WriteFyaAnswer(image, f, pairs);
}

// One channel's outcome: the fields that hold it after Finish; every other field of the family
// must not hold it.
struct ChannelCase {
    const char* name;
    Family family;
    std::function<void(KeyImage&, WizardAnswers&)> setup;
    int channel;
    std::set<std::string> heldIn;
};

// Lets gtest print a failing parameter by its name rather than as raw bytes.
void PrintTo(const ChannelCase& c, std::ostream* os) {
    *os << c.name;
}

class ChannelRoles : public ::testing::TestWithParam<ChannelCase> {};

// The CRC check must pass after CreateBuffer, even in the case that zeroes bytes 510 and 511
// first.
TEST_P(ChannelRoles, ChannelEndsUpInExactlyTheseFields) {
    const ChannelCase& c = GetParam();
    KeyImage image = Prepared(c.family);
    WizardAnswers a = Answers(c.family);
    c.setup(image, a);
    CreateBuffer(image, c.family, a);
    for (const Field& f : FieldsOf(c.family)) {
        EXPECT_EQ(Holds(image, f.first, c.channel), c.heldIn.count(f.name) == 1)
            << c.name << ": channel " << c.channel << " in " << f.name;
    }
    EXPECT_TRUE(CheckBufferCRC(image)) << c.name;
}

// Every Vtr2 field except map4.
const std::set<std::string> kAllVtr2 = {"los",   "gy",    "yr",    "gr",    "minY",
                                        "minYR", "redNl", "yelNl", "grnNl", "redFc",
                                        "yelFc", "grnFc", "enable"};

INSTANTIATE_TEST_SUITE_P(
    Wizard, ChannelRoles,
    ::testing::Values(ChannelCase{"vtr plain channel",
                                  Family::Vtr,
                                  [](KeyImage&, WizardAnswers&) {},
                                  3,
                                  {"los", "gy", "yr", "gr", "minY", "minYR", "redFc", "yelFc",
                                   "grnFc"}},
                      ChannelCase{"vtr channel beyond the assemblies",
                                  Family::Vtr,
                                  [](KeyImage&, WizardAnswers&) {},
                                  15,
                                  {}},
                      ChannelCase{"vtr ped, dont walk not monitored",
                                  Family::Vtr,
                                  [](KeyImage&, WizardAnswers& a) {
                                      // Compared with a plain channel, a pedestrian whose
                                      // don't-walk is not monitored leaves los, gy, yr, gr, minY
                                      // and the red and yellow Fc fields, and gains map4 and yd.
                                      a.PedChannels = WithChannel(0, 2, true);
                                      a.DontWalkMonitored = false;
                                  },
                                  2,
                                  {"map4", "minYR", "yd", "grnFc"}},
                      ChannelCase{"vtr ped, dont walk monitored",
                                  Family::Vtr,
                                  [](KeyImage&, WizardAnswers& a) {
                                      // DontWalkMonitored stays at its WizardAnswers default. The
                                      // expected fields add los, gr and redFc to the unmonitored
                                      // case.
                                      a.PedChannels = WithChannel(0, 2, true);
                                  },
                                  2,
                                  {"los", "gr", "redFc", "map4", "minYR", "yd", "grnFc"}},
                      ChannelCase{"vtr two-section turn",
                                  Family::Vtr,
                                  [](KeyImage&, WizardAnswers& a) {
                                      // A turn with only green and yellow arrows keeps just gy,
                                      // minYR, yelFc and grnFc of the plain channel's fields.
                                      a.TurnGYChannels = WithChannel(0, 3, true);
                                  },
                                  3,
                                  {"gy", "minYR", "yelFc", "grnFc"}},
                      ChannelCase{"vtr unused",
                                  Family::Vtr,
                                  [](KeyImage&, WizardAnswers& a) {
                                      // An unused channel stays only in the three Fc fields.
                                      a.UnusedChannels = WithChannel(0, 5, true);
                                  },
                                  5,
                                  {"redFc", "yelFc", "grnFc"}},
                      ChannelCase{"vtr protected, red-yellow off",
                                  Family::Vtr,
                                  [](KeyImage& i, WizardAnswers&) {
                                      // Pair 1 has OLP 9 and protected channel 1. With red-yellow
                                      // off, the protected channel keeps just minYR and grnFc.
                                      EnablePair(i, Family::Vtr, 1, 9, 1, false);
                                  },
                                  1,
                                  {"minYR", "grnFc"}},
                      ChannelCase{"vtr olp, red-yellow off",
                                  Family::Vtr,
                                  [](KeyImage& i, WizardAnswers&) {
                                      // The OLP channel of the same pair is a plain channel
                                      // without minYR.
                                      EnablePair(i, Family::Vtr, 1, 9, 1, false);
                                  },
                                  9,
                                  {"los", "gy", "yr", "gr", "minY", "redFc", "yelFc", "grnFc"}},
                      ChannelCase{"vtr protected, red-yellow on",
                                  Family::Vtr,
                                  [](KeyImage& i, WizardAnswers&) {
                                      // With red-yellow on, the protected channel is a plain
                                      // channel without los.
                                      EnablePair(i, Family::Vtr, 1, 9, 1, true);
                                  },
                                  1,
                                  {"gy", "yr", "gr", "minY", "minYR", "redFc", "yelFc", "grnFc"}},
                      ChannelCase{"vtr2 protected, red-yellow on", Family::Vtr2,
                                  [](KeyImage& i, WizardAnswers&) {
                                      // On Vtr2 with red-yellow on, the protected channel is in
                                      // every field but map4.
                                      EnablePair(i, Family::Vtr2, 1, 9, 1, true);
                                  },
                                  1, kAllVtr2},
                      ChannelCase{"vtr2 protected, red-yellow off",
                                  Family::Vtr2,
                                  [](KeyImage& i, WizardAnswers&) {
                                      // On Vtr2 with red-yellow off, the protected channel keeps
                                      // minYR, grnNl, grnFc and enable.
                                      EnablePair(i, Family::Vtr2, 1, 9, 1, false);
                                  },
                                  1,
                                  {"minYR", "grnNl", "grnFc", "enable"}},
                      ChannelCase{"vtr2 pair 8 counts by offset 506",
                                  Family::Vtr2,
                                  [](KeyImage& i, WizardAnswers&) {
                                      // Pair 8 is written straight into its bytes. The check bytes
                                      // are zeroed, and the test body still expects a valid CRC
                                      // after CreateBuffer.
                                      i[506] = 0x20 | 27;  // OLP channel 28, enabled
                                      i[505] = 20;         // protected channel 20
                                      i[510] = 0;          // whatever the check value holds
                                      i[511] = 0;
                                  },
                                  20,
                                  {"minYR", "grnNl", "grnFc", "enable"}},
                      ChannelCase{"vtr2 olp of pair 8",
                                  Family::Vtr2,
                                  [](KeyImage& i, WizardAnswers&) {
                                      // Same pair without touching the check bytes. OLP 28 ends up
                                      // in every field but map4 and minYR.
                                      i[506] = 0x20 | 27;
                                      i[505] = 20;
                                  },
                                  28,
                                  {"los", "gy", "yr", "gr", "minY", "redNl", "yelNl", "grnNl",
                                   "redFc", "yelFc", "grnFc", "enable"}},
                      ChannelCase{"vtr2 ped, dont walk not monitored",
                                  Family::Vtr2,
                                  [](KeyImage&, WizardAnswers& a) {
                                      // Vtr2 pedestrian with don't-walk not monitored: map4,
                                      // minYR, grnNl, grnFc and enable only.
                                      a.PedChannels = WithChannel(0, 6, true);
                                      a.DontWalkMonitored = false;
                                  },
                                  6,
                                  {"map4", "minYR", "grnNl", "grnFc", "enable"}},
                      ChannelCase{"vtr2 channel not enabled",
                                  Family::Vtr2,
                                  [](KeyImage&, WizardAnswers&) {},
                                  30,
                                  {}},
                      ChannelCase{"rpn fyac pair 1-9: channel 9",
                                  Family::Rpn,
                                  [](KeyImage& i, WizardAnswers& a) {
                                      // Under option 1 with pair 1 on, WriteRpnFyaAnswer returns
                                      // channels 1 and 9 (see the byte test below), which become
                                      // the FYA channels. Channel 9 then holds only minYR and yd.
                                      a.RpnFyaOption = 1;
                                      a.FyaChannels =
                                          WriteRpnFyaAnswer(i, {1, {true, false, false, false}});
                                  },
                                  9,
                                  {"minYR", "yd"}},
                      ChannelCase{"rpn fyac pair 1-9: channel 1",
                                  Family::Rpn,
                                  [](KeyImage& i, WizardAnswers& a) {
                                      // Under the same option, channel 1 takes redFail, gy, yr, gr
                                      // and minY.
                                      a.RpnFyaOption = 1;
                                      a.FyaChannels =
                                          WriteRpnFyaAnswer(i, {1, {true, false, false, false}});
                                  },
                                  1,
                                  {"redFail", "gy", "yr", "gr", "minY"}},
                      ChannelCase{"rpn fya pair 1-9: channel 1",
                                  Family::Rpn,
                                  [](KeyImage& i, WizardAnswers& a) {
                                      // With option 0 the two roles swap, and channel 1 holds
                                      // minYR and yd.
                                      a.FyaChannels =
                                          WriteRpnFyaAnswer(i, {0, {true, false, false, false}});
                                  },
                                  1,
                                  {"minYR", "yd"}},
                      ChannelCase{"rpn fya pair 1-9: channel 9",
                                  Family::Rpn,
                                  [](KeyImage& i, WizardAnswers& a) {
                                      // With option 0, channel 9 takes the fields channel 1 had
                                      // under option 1.
                                      a.FyaChannels =
                                          WriteRpnFyaAnswer(i, {0, {true, false, false, false}});
                                  },
                                  9,
                                  {"redFail", "gy", "yr", "gr", "minY"}},
                      ChannelCase{"rpn mode h arrow 13 as pedestrian",
                                  Family::Rpn,
                                  [](KeyImage& i, WizardAnswers& a) {
                                      // Option 2 pairs channel 1 with 13. When 13 is also marked
                                      // pedestrian, it holds redFail, gr and minYR.
                                      a.RpnFyaOption = 2;
                                      a.FyaChannels =
                                          WriteRpnFyaAnswer(i, {2, {true, false, false, false}});
                                      a.PedChannels = WithChannel(0, 13, true);
                                  },
                                  13,
                                  {"redFail", "gr", "minYR"}},
                      ChannelCase{"rpn mode h arrow 13",
                                  Family::Rpn,
                                  [](KeyImage& i, WizardAnswers& a) {
                                      // Without the pedestrian role, arrow channel 13 holds no
                                      // field at all.
                                      a.RpnFyaOption = 2;
                                      a.FyaChannels =
                                          WriteRpnFyaAnswer(i, {2, {true, false, false, false}});
                                  },
                                  13,
                                  {}},
                      ChannelCase{"rpn channel 18",
                                  Family::Rpn,
                                  [](KeyImage&, WizardAnswers&) {},
                                  18,
                                  {"redFail", "gy", "yr", "gr", "minY", "minYR"}}),
    [](const ::testing::TestParamInfo<ChannelCase>& info) {
        // gtest names allow only letters, digits and underscores, so every other character of the
        // case name becomes '_'.
        std::string n = info.param.name;
        for (char& ch : n) {
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        return n;
    });

// With 14 present channels and no roles, each listed field gets channels 1 to 14: 0xFF for 1–8 and
// 0x3F for 9–14, nothing beyond. yd and cs at 103–110 stay empty. Bytes 172–175 become 14, 0, 0,
// 0, which PreselectAssembly maps to option 0.
TEST(CreateBuffer, VtrOptionZeroWithNoRolesGivesFourteenChannels) {
    KeyImage image = Prepared(Family::Vtr);
    // A stale value here shows that the assembly bytes are overwritten, not merged.
    image[172] = 6;  // an earlier configuration is replaced
    WizardAnswers a = Answers(Family::Vtr);
    CreateBuffer(image, Family::Vtr, a);
    for (std::size_t first : {63, 83, 87, 91, 95, 99, 146, 150, 154}) {
        EXPECT_EQ(image[first], 0xFF) << first;
        EXPECT_EQ(image[first + 1], 0x3F) << first;
        EXPECT_EQ(image[first + 2], 0x00) << first;
        EXPECT_EQ(image[first + 3], 0x00) << first;
    }
    for (std::size_t o = 103; o <= 110; ++o) EXPECT_EQ(image[o], 0) << o;
    EXPECT_EQ(image[172], 14);
    EXPECT_EQ(image[173], 0);
    EXPECT_EQ(image[174], 0);
    EXPECT_EQ(image[175], 0);
    EXPECT_TRUE(CheckBufferCRC(image));
}

// Bytes 1–51 get distinct values (their own offsets), so any write to them shows. Bytes 67–78 are
// checked only off Rpn, because Rpn's minYR and yd fields start at 67 and 70.
TEST(CreateBuffer, KeepsBytesItDoesNotDerive) {
    for (Family f : {Family::Vtr, Family::Vtr2, Family::Rpn}) {
        KeyImage image = Prepared(f);
        for (std::size_t o = 1; o <= 51; ++o)
            image[o] = static_cast<std::uint8_t>(o);  // permissives
        const KeyImage before = image;
        WizardAnswers a = Answers(f);
        CreateBuffer(image, f, a);
        for (std::size_t o = 1; o <= 51; ++o) EXPECT_EQ(image[o], before[o]);
        // Maps 1 to 3 and the thresholds are left to the forms.
        if (f != Family::Rpn) {
            for (std::size_t o = 67; o <= 78; ++o) EXPECT_EQ(image[o], before[o]);
        }
    }
}

// Byte 228 gains 0x02 when a channel from 17 to 32 is present. In these rows bit 0 comes through
// as it was, so 0x01 with channel 20 gives 0x03. Unused is the complement of present, and the
// enable field must read back as exactly the present set.
TEST(CreateBuffer, Vtr2SecondMonitorBoardFollowsChannels17To32) {
    struct Case {
        ChannelSet present;
        std::uint8_t before;
        std::uint8_t after;
    };
    for (const Case& c : {Case{FirstChannels(16), 0x01, 0x01}, Case{FirstChannels(16), 0x00, 0x00},
                          Case{WithChannel(FirstChannels(4), 20, true), 0x01, 0x03},
                          Case{WithChannel(0, 32, true), 0x00, 0x02}}) {
        KeyImage image = Prepared(Family::Vtr2);
        image[228] = c.before;
        WizardAnswers a;
        a.PresentChannels = c.present;
        a.UnusedChannels = ~c.present;
        CreateBuffer(image, Family::Vtr2, a);
        EXPECT_EQ(image[228], c.after);
        EXPECT_EQ(ReadVtr2ChannelEnable(image), c.present);
    }
}

// On Vtr these bytes are the yd field. With a Vtr2 pedestrian channel they still stay zero after
// CreateBuffer.
TEST(CreateBuffer, Vtr2KeepsYellowDisableOfThePreparation) {
    KeyImage image = Prepared(Family::Vtr2);
    WizardAnswers a = Answers(Family::Vtr2);
    a.PedChannels = WithChannel(0, 3, true);
    CreateBuffer(image, Family::Vtr2, a);
    for (std::size_t o = 103; o <= 106; ++o) EXPECT_EQ(image[o], 0);
}

// 18 channels fill 8 + 8 + 2 bits, so each field ends in 0x03 with the bits for channels 19–24
// clear. yd at 70–72 is empty with no roles.
TEST(CreateBuffer, RpnWritesSpareBitsZero) {
    KeyImage image = Prepared(Family::Rpn);
    WizardAnswers a = Answers(Family::Rpn);
    CreateBuffer(image, Family::Rpn, a);
    for (std::size_t first : {52, 55, 58, 61, 64, 67}) {
        EXPECT_EQ(image[first], 0xFF);
        EXPECT_EQ(image[first + 1], 0xFF);
        EXPECT_EQ(image[first + 2], 0x03) << first;
    }
    EXPECT_EQ(image[70] | image[71] | image[72], 0);
}

// The answer replaces the whole byte, so the 0x40 set beforehand is gone in every row. Option 1
// adds 0x80 and option 2 adds 0x90, and pair k adds bit k − 1 (pairs 2 and 4 give 0x0A). The
// channels each pair brings depend on the option: pair 1 is 1 and 9 under option 1, but 1 and 13
// under option 2. Reading the byte must give back the same answer.
TEST(RpnFyaAnswer, WritesTheWholeByteAndReturnsThePairChannels) {
    struct Case {
        RpnFyaAnswer answer;
        std::uint8_t byte;
        std::vector<int> channels;
    };
    const std::vector<Case> cases = {
        {{1, {true, false, false, false}}, 0x81, {1, 9}},
        {{0, {false, true, false, true}}, 0x0A, {3, 10, 7, 12}},
        {{2, {true, false, true, false}}, 0x95, {1, 13, 5, 15}},
        {{2, {false, false, false, false}}, 0x90, {}},
    };
    for (const Case& c : cases) {
        KeyImage image{};
        image[kRpnFyaOffset] = 0x40;  // flash rate fault disable goes
        const ChannelSet gained = WriteRpnFyaAnswer(image, c.answer);
        EXPECT_EQ(image[kRpnFyaOffset], c.byte);
        ChannelSet expected = 0;
        for (int n : c.channels) expected = WithChannel(expected, n, true);
        EXPECT_EQ(gained, expected);
        EXPECT_EQ(ReadRpnFyaAnswer(image), c.answer);
    }
    KeyImage image{};
    image[kRpnFyaOffset] = 0x10;  // bit 4 without bit 7 is plain FYA
    EXPECT_EQ(ReadRpnFyaAnswer(image).option, 0);
}

// A disabled pair adds no channel, even with channels filled in. Pair 1 adds only channel 9. On
// Vtr2, pairs 7 and 8 add 30, 29 and 32. Channel 32 of pair 8 is stored as 31 at 506, and 30 of
// pair 7 as 29 at 509.
TEST(FyaAnswer, PairBytesAndTheChannelsTheyAdd) {
    KeyImage image = Prepared(Family::Vtr);
    FyaAssignments pairs = ReadFyaAnswer(image, Family::Vtr);
    pairs.pairs[0] = FyaPair{9, true, true, 0, true, 2, true};
    pairs.pairs[1] = FyaPair{3, false, false, 4, false, 0, false};  // not enabled: adds nothing
    const ChannelSet gained = WriteFyaAnswer(image, Family::Vtr, pairs);
    EXPECT_EQ(image[284], 8 | 0x20 | 0x40);
    EXPECT_EQ(image[290], 0x40);
    EXPECT_EQ(image[296], 2 | 0x40);
    EXPECT_EQ(image[285], 2);
    EXPECT_EQ(image[291], 4);
    EXPECT_EQ(gained, WithChannel(0, 9, true));

    KeyImage v2 = Prepared(Family::Vtr2);
    FyaAssignments p2 = ReadFyaAnswer(v2, Family::Vtr2);
    p2.pairs[6] = FyaPair{30, true, false, 29, false, 31, true};
    p2.pairs[7] = FyaPair{32, true, true, 0, true, 0, false};
    const ChannelSet g2 = WriteFyaAnswer(v2, Family::Vtr2, p2);
    EXPECT_EQ(v2[509], 29 | 0x20);
    EXPECT_EQ(v2[508], 29);
    EXPECT_EQ(v2[507], 31 | 0x40);
    EXPECT_EQ(v2[506], 31 | 0x20 | 0x40);
    EXPECT_EQ(v2[505], 0x40);
    EXPECT_EQ(v2[504], 0);
    EXPECT_EQ(g2, WithChannel(WithChannel(WithChannel(0, 30, true), 29, true), 32, true));

    // Channels above 32 show as none.
    v2[359] = 40;
    // Channel values above 32 read back as 0, while the 0x40 flag in the same byte still reads as
    // yellow-trap detect.
    v2[365] = 0x40 | 50;
    const FyaAssignments shown = ReadFyaAnswer(v2, Family::Vtr2);
    EXPECT_EQ(shown.pairs[0].protectedChannel, 0);
    EXPECT_EQ(shown.pairs[0].opposingChannel, 0);
    EXPECT_TRUE(shown.pairs[0].yellowTrapDetect);
}

// Bytes 172–175 choose the option, and rows matching no option give 0. 6,0,6,0 gives 8, the same
// as 6,0,14,0, and 14,0,6,14 gives 3, like 14,0,6,6.
TEST(AssemblyPreselection, FollowsTheAssemblyBytes) {
    struct Case {
        std::array<std::uint8_t, 4> bytes;
        int option;
    };
    const std::vector<Case> cases = {
        {{14, 0, 0, 0}, 0}, {{14, 0, 14, 0}, 1}, {{14, 0, 6, 0}, 2}, {{14, 0, 6, 6}, 3},
        {{6, 0, 0, 0}, 4},  {{6, 6, 0, 0}, 5},   {{6, 6, 6, 0}, 6},  {{6, 6, 6, 6}, 7},
        {{6, 0, 14, 0}, 8}, {{6, 6, 14, 0}, 9},  {{6, 0, 6, 0}, 8},  {{14, 0, 6, 14}, 3},
        {{0, 0, 0, 0}, 0},  {{255, 6, 6, 6}, 0}, {{14, 0, 3, 0}, 0}, {{6, 14, 0, 0}, 0},
        {{6, 6, 2, 0}, 0},
    };
    for (const Case& c : cases) {
        KeyImage image{};
        for (std::size_t i = 0; i < 4; ++i) image[172 + i] = c.bytes[i];
        EXPECT_EQ(PreselectAssembly(image), c.option)
            << int(c.bytes[0]) << "," << int(c.bytes[1]) << "," << int(c.bytes[2]) << ","
            << int(c.bytes[3]);
    }
    // Every option's own configuration selects it again.
    for (int k = 0; k < kAssemblyOptions; ++k) {
        KeyImage image{};
        for (std::size_t i = 0; i < 4; ++i) image[172 + i] = AssemblyOptions()[k].config[i];
        EXPECT_EQ(PreselectAssembly(image), k);
    }
}

// Direction 2 moves forward and 1 moves back. Vtr steps through pages 3 and 4, Vtr2 jumps between
// 3 and 5, and Rpn between 2 and 4. Going back from 0 or 1 gives 0, and going forward from 6 or 7
// gives 7.
TEST(WizardNavigation, SkipsThePagesOfTheFamily) {
    struct Case {
        Family family;
        int from;
        int direction;
        int to;
    };
    const std::vector<Case> cases = {
        {Family::Vtr, 2, 2, 3},  {Family::Vtr, 3, 2, 4},  {Family::Vtr, 4, 1, 3},
        {Family::Vtr2, 3, 2, 5}, {Family::Vtr2, 5, 1, 3}, {Family::Rpn, 2, 2, 4},
        {Family::Rpn, 4, 1, 2},  {Family::Rpn, 4, 2, 5},  {Family::Vtr, 0, 1, 0},
        {Family::Vtr, 7, 2, 7},  {Family::Vtr, 6, 2, 7},  {Family::Vtr, 1, 1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WizardTargetPage(c.family, c.from, c.direction), c.to)
            << FamilyName(c.family) << " " << c.from << " dir " << c.direction;
    }
}

// On Rpn under option 2, page 4 offers 13 although it is an FYA channel, but not 1. Page 5 drops
// the unused channel 2. Page 6 drops both 13 (pedestrian) and 2 and keeps plain 3. Under option 1,
// page 4 drops 13 too. On Vtr, page 5 leaves out 13, and page 4 leaves out 19, beyond the 18
// present.
TEST(WizardRoles, CandidatesPerPage) {
    WizardAnswers a;
    a.PresentChannels = FirstChannels(18);
    a.FyaChannels = WithChannel(WithChannel(0, 1, true), 13, true);
    a.UnusedChannels = WithChannel(0, 2, true);
    a.PedChannels = WithChannel(0, 13, true);
    a.RpnFyaOption = 2;
    // Mode H leaves the arrow channels 13 to 16 free for the unused and pedestrian pages.
    EXPECT_FALSE(HasChannel(RoleCandidates(Family::Rpn, 4, a), 1));
    EXPECT_TRUE(HasChannel(RoleCandidates(Family::Rpn, 4, a), 13));
    EXPECT_TRUE(HasChannel(RoleCandidates(Family::Rpn, 5, a), 13));
    EXPECT_FALSE(HasChannel(RoleCandidates(Family::Rpn, 5, a), 2));
    EXPECT_FALSE(HasChannel(RoleCandidates(Family::Rpn, 6, a), 13));
    EXPECT_FALSE(HasChannel(RoleCandidates(Family::Rpn, 6, a), 2));
    EXPECT_TRUE(HasChannel(RoleCandidates(Family::Rpn, 6, a), 3));
    a.RpnFyaOption = 1;
    EXPECT_FALSE(HasChannel(RoleCandidates(Family::Rpn, 4, a), 13));
    EXPECT_FALSE(HasChannel(RoleCandidates(Family::Vtr, 5, a), 13));
    EXPECT_FALSE(HasChannel(RoleCandidates(Family::Vtr, 4, a), 19));
}

// Entry 1003 ends with the text of 1005, and 10100 and 10400 span several lines, while 1005 alone
// still returns just its own line. An unknown number gives an empty string and HasResString false.
// The loops require each number in 10100–10108 and 10400–10404 to exist on its own.
TEST(StringTable, ContinuationJoinsFollowingNumbers) {
    EXPECT_EQ(GetResString(1003),
              "The Parameter Setup Wizard will help you create a basic setup for the data key.\r\n"
              "\r\nYou can press Back at any time to change selections.\r\n\r\nPress Next to "
              "begin.");
    EXPECT_EQ(GetResString(1005), "Press Next to begin.");
    EXPECT_EQ(GetResString(2014),
              "Select Left and Right Turn channels with only Green and Yellow Arrows:\r\n(No Red "
              "Arrow signal)");
    EXPECT_EQ(GetResString(3001),
              "The Parameter Setup Wizard is finished collecting information. \r\n\r\nTo "
              "initailize your data key buffer press Finish!");
    EXPECT_EQ(GetResString(10110),
              "All Parameters should now be completed and checked for proper\r\nsetup and "
              "consistency with the intersection configuration.");
    EXPECT_EQ(GetResString(10400),
              "The data buffer has been initailized.\r\n\r\nWarning...\r\n\r\nThe following "
              "parameters have NOT been configured and \r\nmust be set manually:\r\n    "
              "Permissives\r\n    Unit Data");
    EXPECT_EQ(GetResString(10100),
              "The data buffer has been initailized.\r\n\r\nWarning...\r\n\r\nThe following "
              "parameters have NOT been configured and \r\nmust be set manually:\r\n     "
              "Permissives\r\n     Dark Channel Maps 1, 2, 3\r\n     Current Sense Threshold "
              "Parameters\r\n     Virtual Channel Assignments\r\n     FYA Parameters\t\r\n     "
              "Unit Data");
    EXPECT_EQ(GetResString(104), "&Finish");
    EXPECT_EQ(GetResString(99999), "");
    EXPECT_FALSE(HasResString(99999));
    for (int n : {100,  101,   102,   103,   104,   1000,  1001,  1002,  1003,  1004,  1005, 2000,
                  2002, 2006,  2007,  2009,  2014,  2015,  2020,  2040,  2041,  3000,  3001, 3002,
                  3100, 10000, 10300, 25000, 25001, 25002, 25003, 25004, 30001, 30003, 30004}) {
        EXPECT_TRUE(HasResString(n)) << n;
    }
    for (int n = 10100; n <= 10108; ++n) EXPECT_TRUE(HasResString(n)) << n;
    for (int n = 10400; n <= 10404; ++n) EXPECT_TRUE(HasResString(n)) << n;
}

// With a maker name, the disclaimer carries that name and keeps no %MAKER% placeholder. Without
// one, it carries DefaultMakerInfo().name instead.
TEST(StringTable, DisclaimerNamesTheMaker) {
    const std::string text = GetResString(25000, "Acme Signals");
    EXPECT_TRUE(text.starts_with("Warranty Disclaimer:\r\n\r\n"));
    EXPECT_TRUE(text.ends_with("If you do not agree with these terms please press Cancel."));
    EXPECT_NE(text.find("Acme Signals"), std::string::npos);
    EXPECT_EQ(text.find("%MAKER%"), std::string::npos);
    EXPECT_NE(GetResString(25000).find(DefaultMakerInfo().name), std::string::npos);
}

}  // namespace
}  // namespace corvane
