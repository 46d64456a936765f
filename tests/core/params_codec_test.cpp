// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <string>

#include "keyimage/key_image.h"
#include "params/byte_map.h"
#include "params/clearance.h"
#include "params/current_sense.h"
#include "params/field_check.h"
#include "params/fya.h"
#include "params/lack_of_signal.h"
#include "params/multiple_input.h"
#include "params/permissives.h"
#include "params/red_fail.h"
#include "params/special_functions.h"
#include "params/unit_data.h"
#include "params/virtual_channels.h"
#include "params/yellow_disable.h"

namespace corvane {
namespace {

// Bytes [first, first + expected.size()) of the image.
void ExpectBytes(const KeyImage& image, std::size_t first, std::vector<int> expected) {
    // Each expected value is compared with the byte at first + i, and a failure reports that
    // absolute offset. The values are ints, so characters and hex literals both compare against
    // the stored bytes.
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(image[first + i], expected[i]) << "offset " << first + i;
}

// ---- Byte examples -------------------------------------------------------------------------

TEST(UnitDataCodec, VtrAddressesAndTexts) {
    // Zero-initialised, so any byte the encoder leaves alone reads 0.
    KeyImage image{};
    VtrUnitData u = DefaultVtrUnitData();
    u.ethernet.ip = {192, 168, 1, 100};
    u.monitorId = std::string(40, 'M');
    u.userId = "Main St";
    EncodeVtrUnitData(u, image);
    ExpectBytes(image, 257, {100, 1, 168, 192});
    // The four bytes after the address come unchanged from the default unit data, in the same
    // lowest-octet-first order.
    ExpectBytes(image, 261, {0, 255, 255, 255});
    EXPECT_EQ(image[215], 'M');  // 40 characters leave no 0 byte
    // The user text starts at 216, straight after the 40-byte monitor text at 176 to 215, and ends
    // with a 0 terminator.
    ExpectBytes(image, 216, {'M', 'a', 'i', 'n', ' ', 'S', 't', 0});
    ExpectBytes(image, 158, {6, 1});
    ExpectBytes(image, 172, {14, 0, 0, 0});
    EXPECT_EQ(image[256], 0);  // the form's default clears the DHCP server flag

    // Decoding must rebuild every field that was set, so the round trip is lossless for these
    // values.
    const VtrUnitData back = DecodeVtrUnitData(image);
    EXPECT_EQ(back.monitorId, std::string(40, 'M'));
    EXPECT_EQ(back, u);
}

TEST(UnitDataCodec, HostNameStopsAtBlankAndReadsUpperCase) {
    KeyImage image{};
    const char stored[] = "ab-1 XY";
    // Only the seven characters are copied and no terminator. The other host-name bytes stay 0
    // from the zeroed image, except 283.
    std::copy(stored, stored + 7, image.begin() + 269);
    image[283] = 'Z';  // last byte, after the blank
    const VtrUnitData u = DecodeVtrUnitData(image);
    EXPECT_EQ(u.ethernet.hostName, "AB-1");
    KeyImage out = image;
    // Encoding writes the decoded name "AB-1" and zero-fills the rest of the 15-byte field, so the
    // stray 'Z' at 283 is cleared in out.
    EncodeVtrUnitData(u, out);
    ExpectBytes(out, 269, {'A', 'B', '-', '1', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    // The raw field stays available as stored.
    EXPECT_EQ(HostNameField(image, Family::Vtr)[14], 'Z');
}

// The form default sets the low 28 channel bits, so byte 244 holds only 0x0F.
TEST(UnitDataCodec, Vtr2ChannelEnablesFollowChannelCount) {
    KeyImage image{};
    Vtr2UnitData u = DefaultVtr2UnitData();
    EncodeVtr2UnitData(u, image);
    ExpectBytes(image, 241, {0xFF, 0xFF, 0xFF, 0x0F});
    EXPECT_EQ(image[325], 0x02);

    // Channel 15 is bit 14, which is bit 6 of byte 242 (0x40). The 0xF0000000 part marks channels
    // 29 to 32, and those are written only when the channel count is 32.
    u.channelEnable = WithChannel(0, 15, true) | 0xF0000000u;
    EncodeVtr2UnitData(u, image, 28);
    ExpectBytes(image, 241, {0x00, 0x40, 0x00, 0x00});
    EncodeVtr2UnitData(u, image, 32);
    ExpectBytes(image, 241, {0x00, 0x40, 0x00, 0xF0});

    // Decoding reads all three supply flags from the bits that are set. Re-encoding writes back
    // only bits 0 to 2, so 0xFF becomes 0x07.
    image[228] = 0xFF;
    const Vtr2UnitData back = DecodeVtr2UnitData(image);
    EXPECT_TRUE(back.supply12V && back.hdfu2 && back.supply48V);
    EncodeVtr2UnitData(back, image);
    EXPECT_EQ(image[228], 0x07);
}

TEST(UnitDataCodec, RpnCommFyaAndIdNumber) {
    KeyImage image{};
    // Variant 1 defaults put 6, 0, 0 at bytes 73 to 75, as checked below.
    RpnUnitData u = DefaultRpnUnitData(1, false);
    u.comm1 = {2, Parity::Odd, true};         // 2400 baud
    u.fya = {RpnFyaMode::FyacH, 0x09, true};  // pairs 1-13 and 7-16
    u.monitorIdNumber = 300;
    EncodeRpnUnitData(u, image);
    // Baud, parity and DTR share one byte per port. The comm1 byte is 0x1E here, while port 2
    // keeps the default 0x10.
    EXPECT_EQ(image[76], 0x1E);
    EXPECT_EQ(image[77], 0x10);  // default 9600, even, DTR off
    // The FYA byte carries the pair mask 0x09 in its low bits. Bit 4 survives only because bit 7
    // is also set, as the FYA table below shows.
    EXPECT_EQ(image[122], 0xD9);
    // 300 is 0x012C, stored little-endian across bytes 78 to 81.
    ExpectBytes(image, 78, {0x2C, 0x01, 0x00, 0x00});
    ExpectBytes(image, 73, {6, 0, 0});
    EXPECT_EQ(image[123], 0x02);

    // Byte 81 is the top byte of the id number. Any value above 5 makes the decoder return 0 for
    // the whole number, while 5 is kept: 0x05 << 24 | 0x12C gives 0x0500012C.
    image[81] = 0x06;
    EXPECT_EQ(DecodeRpnUnitData(image).monitorIdNumber, 0u);
    image[81] = 0x05;
    EXPECT_EQ(DecodeRpnUnitData(image).monitorIdNumber, 0x0500012Cu);
}

TEST(UnitDataCodec, RpnVariant20DefaultsAndKeptFlashRateBox) {
    KeyImage image{};
    // Variant 20 defaults differ from variant 1 in bytes 73 to 75 and leave only bit 6 set in the
    // FYA byte.
    EncodeRpnUnitData(DefaultRpnUnitData(20, true), image);
    ExpectBytes(image, 73, {4, 0x45, 0x04});
    EXPECT_EQ(image[122], 0x40);
}

TEST(UnitDataCodec, CommPortAndFyaByteTables) {
    struct Case {
        std::uint8_t stored;
        std::uint8_t written;
    };
    // Parity bit 3 means nothing without bit 4; bits 5-7 are spare.
    for (const Case c : {Case{0x08, 0x00}, Case{0x18, 0x18}, Case{0xE7, 0x07}, Case{0x13, 0x13}})
        EXPECT_EQ(EncodeCommPort(DecodeCommPort(c.stored)), c.written) << int(c.stored);
    // Bit 4 selects mode H only in compact mode; bit 5 is spare.
    for (const Case c :
         {Case{0x10, 0x00}, Case{0x90, 0x90}, Case{0x80, 0x80}, Case{0x2F, 0x0F}, Case{0xFF, 0xDF}})
        EXPECT_EQ(EncodeRpnFya(DecodeRpnFya(c.stored)), c.written) << int(c.stored);
}

// Whether a value is accepted depends on the whole combination: 14 followed by 0, 6, 6 passes, but
// 14 followed by 6, 0, 0 fails.
TEST(UnitDataCodec, AmuCombinations) {
    EXPECT_FALSE(CheckAMUEnable({6, 0, 6, 0}));
    EXPECT_TRUE(CheckAMUEnable({14, 0, 6, 6}));
    EXPECT_TRUE(CheckAMUEnable({6, 6, 6, 6}));
    EXPECT_FALSE(CheckAMUEnable({14, 6, 0, 0}));
    EXPECT_FALSE(CheckAMUEnable({7, 0, 0, 0}));
}

// VTR permissives form a packed triangle from byte 1, bit 0. Row a holds partners a+1 to 32, and
// partner b of row 1 is bit b-2. So 1-32 is bit 30 (byte 4, 0x40), row 2 starts at bit 31 (byte 4,
// 0x80), and the last pair 31-32 is bit 495, byte 62 bit 7.
TEST(PermissivesCodec, VtrPairBits) {
    struct Case {
        int a, b;
        std::size_t offset;
        std::uint8_t value;
    };
    for (const Case c : {Case{1, 2, 1, 0x01}, Case{1, 32, 4, 0x40}, Case{2, 3, 4, 0x80},
                         Case{31, 32, 62, 0x80}, Case{32, 31, 62, 0x80}}) {
        KeyImage image{};
        Permissives p = DefaultPermissives(Family::Vtr);
        // A reversed pair such as 32-31 must land on the same bit, and permissive() must answer
        // for either order.
        p.set(c.a, c.b, true);
        EncodePermissives(p, Family::Vtr, image);
        EXPECT_EQ(image[c.offset], c.value) << c.a << "-" << c.b;
        EXPECT_TRUE(DecodePermissives(image, Family::Vtr).permissive(c.b, c.a));
    }
}

// Rows 1 to 16 take 31+30+...+16 = 376 bits, which are bytes 1 to 47, so 16-32 is byte 47 bit 7.
// Row 17 starts at byte 48 bit 0, and rows 17 to 31 fill the 15 bytes 48 to 62. The 0xAA fill
// shows that neither half writes outside its own bytes.
TEST(PermissivesCodec, Vtr2HalvesWriteOnlyTheirRows) {
    KeyImage image{};
    image.fill(0xAA);
    Permissives p = DefaultPermissives(Family::Vtr2);
    p.set(16, 32, true);
    p.set(17, 18, true);
    KeyImage first = image;
    EncodePermissiveRows(p, 1, 16, first);
    EXPECT_EQ(first[47], 0x80);
    for (std::size_t i = 48; i < kKeySize; ++i) ASSERT_EQ(first[i], 0xAA) << i;
    KeyImage second = image;
    EncodePermissiveRows(p, 17, 31, second);
    EXPECT_EQ(second[48], 0x01);
    for (std::size_t i = 0; i < 48; ++i) ASSERT_EQ(second[i], 0xAA) << i;
    for (std::size_t i = 63; i < kKeySize; ++i) ASSERT_EQ(second[i], 0xAA) << i;
}

TEST(PermissivesCodec, RpnRowsAndCheckMatrix) {
    struct Case {
        int a, b;
        std::size_t offset;
        std::uint8_t value;
    };
    // RPN permissives give each row r three bytes from offset 3r-2, with partner b at bit b-1. So
    // 1-18 is bit 17 (byte 3, 0x02), and row 17 starts at byte 49, so 17-18 is byte 51.
    for (const Case c : {Case{1, 2, 1, 0x02}, Case{1, 18, 3, 0x02}, Case{17, 18, 51, 0x02}}) {
        KeyImage image{};
        Permissives p = DefaultPermissives(Family::Rpn);
        p.set(c.a, c.b, true);
        EncodePermissives(p, Family::Rpn, image);
        EXPECT_EQ(image[c.offset], c.value) << c.a << "-" << c.b;
    }
    KeyImage image{};
    image[1] = 0xFF;
    image[3] = 0xFF;
    image[4] = 0xFF;
    // CheckMatrix clears the bits for partners up to the row itself and bits 2 to 7 of each row's
    // third byte. For example, row 1's first byte drops bit 0 to become 0xFE, and row 2's first
    // byte drops bits 0 and 1 to become 0xFC. Once corrected, a second call returns false.
    EXPECT_TRUE(CheckMatrix(image));
    EXPECT_EQ(image[1], 0xFE);
    EXPECT_EQ(image[3], 0x03);
    EXPECT_EQ(image[4], 0xFC);
    EXPECT_TRUE(CheckBufferCRC(image));
    EXPECT_FALSE(CheckMatrix(image));
}

TEST(ChannelSetCodecs, ByteExamples) {
    KeyImage image{};
    LackOfSignal los;
    // The enable set is at 63 to 66 and each dark map i at 67 + 4i. Channel 17 of map 3 is bit 16,
    // so byte 81 is 0x01. Channel 9 of map 2 is byte 76, bit 0.
    los.enable = WithChannel(0, 32, true);
    los.darkMap[3] = WithChannel(WithChannel(0, 2, true), 17, true);
    los.darkMap[2] = WithChannel(0, 9, true);
    EncodeLackOfSignal(los, image);
    ExpectBytes(image, 63, {0, 0, 0, 0x80});
    ExpectBytes(image, 79, {0x02, 0x00, 0x01, 0x00});
    EXPECT_EQ(image[76], 0x01);
    EncodeLackOfSignal(DefaultLackOfSignal(), image);
    ExpectBytes(image, 63, {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0});

    // RPN sets are 18 channels wide, so each third byte can hold only bits 0 and 1 (0x03).
    EncodeMultipleInput(DefaultMultipleInput(Family::Rpn), Family::Rpn, image);
    ExpectBytes(image, 55, {0xFF, 0xFF, 0x03, 0xFF, 0xFF, 0x03, 0xFF, 0xFF, 0x03});
    MultipleInput mi = DefaultMultipleInput(Family::Vtr);
    // Clearing channel 1 of greenRed shows up at byte 91, which makes greenRed the third of the
    // three 32-bit VTR sets at 83 to 94.
    mi.greenRed = WithChannel(mi.greenRed, 1, false);
    EncodeMultipleInput(mi, Family::Vtr, image);
    ExpectBytes(image, 83,
                {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF});

    EncodeClearance(DefaultClearance(Family::Rpn), Family::Rpn, image);
    ExpectBytes(image, 64, {0xFF, 0xFF, 0x03, 0xFF, 0xFF, 0x03});
    // The second clearance set starts at 99, so channel 32 is byte 102 bit 7.
    EncodeClearance({0, WithChannel(0, 32, true)}, Family::Vtr, image);
    ExpectBytes(image, 95, {0, 0, 0, 0, 0, 0, 0, 0x80});

    EncodeYellowDisable({WithChannel(0, 28, true)}, Family::Vtr, image);
    ExpectBytes(image, 103, {0, 0, 0, 0x08});
    EncodeYellowDisable({WithChannel(0, 32, true)}, Family::Vtr2, image);
    ExpectBytes(image, 103, {0, 0, 0, 0x80});
    // VTR yellow disable covers only 28 channels, so channels 29 to 32 are dropped and byte 106
    // keeps 0x0F. VTR2 keeps channel 32.
    EncodeYellowDisable({FirstChannels(32)}, Family::Vtr, image);
    EXPECT_EQ(image[106], 0x0F);
    // Channels 17 and 18 are bits 0 and 1 of the third RPN byte, at 72.
    EncodeYellowDisable({WithChannel(WithChannel(0, 17, true), 18, true)}, Family::Rpn, image);
    ExpectBytes(image, 70, {0, 0, 0x03});

    FieldCheck fc;
    fc.yellow = WithChannel(0, 17, true);
    EncodeFieldCheck(fc, Family::Vtr, image);
    ExpectBytes(image, 146, {0, 0, 0, 0, 0, 0, 0x01, 0, 0, 0, 0, 0});
    fc = {};
    fc.green = WithChannel(0, 16, true);
    EncodeFieldCheck(fc, Family::Vtr2, image);
    EXPECT_EQ(image[224], 0x80);

    EncodeRedFail({WithChannel(0, 18, true)}, image);
    ExpectBytes(image, 52, {0, 0, 0x02});
    // With 0xFF in the third byte, channel 17 still decodes. Re-encoding keeps only the 18 channel
    // bits, so the byte becomes 0x03.
    image[54] = 0xFF;
    EXPECT_TRUE(HasChannel(DecodeRedFail(image).channels, 17));
    EncodeRedFail(DecodeRedFail(image), image);
    EXPECT_EQ(image[54], 0x03);

    // The special-functions byte round trips all eight bits unchanged, and an explicit value
    // replaces it.
    image[503] = 0xFE;
    EncodeSpecialFunctions(DecodeSpecialFunctions(image), image);
    EXPECT_EQ(image[503], 0xFE);
    EncodeSpecialFunctions({0x01}, image);
    EXPECT_EQ(image[503], 0x01);
}

// The channel positions each family's form shows and its codec reads.
TEST(ChannelSetCodecs, ChannelsPerFamily) {
    struct Case {
        Family family;
        int multipleInput;
        int clearance;
        int yellowDisable;
    };
    // These counts must match the bit widths the codecs write; for example, VTR yellow disable
    // uses 28 channels and so masks byte 106 to 0x0F.
    const Case cases[] = {
        {Family::Vtr, 32, 32, 28}, {Family::Vtr2, 32, 32, 32}, {Family::Rpn, 18, 18, 18}};
    for (const Case& c : cases) {
        EXPECT_EQ(MultipleInputChannels(c.family), c.multipleInput) << FamilyName(c.family);
        EXPECT_EQ(ClearanceChannels(c.family), c.clearance) << FamilyName(c.family);
        EXPECT_EQ(YellowDisableChannels(c.family), c.yellowDisable) << FamilyName(c.family);
    }
    EXPECT_EQ(DefaultRedFail().channels, FirstChannels(kRedFailChannels));
}

TEST(CurrentSenseCodec, VtrBytes) {
    KeyImage image{};
    VtrCurrentSense cs;
    // Channel 28 is bit 27, so byte 110 is 0x08. The four full-scale codes are packed two bits
    // each into byte 111, entry 0 in the low bits, giving 0x1B.
    cs.enable = WithChannel(0, 28, true);
    cs.fullScale[0] = kFullScale100;
    cs.fullScale[1] = kFullScale050;
    cs.fullScale[2] = kFullScale033;
    cs.fullScale[3] = kFullScale025;
    // 99 is clamped to 95 when written; the threshold for channel 28 is at byte 145.
    cs.thresholdPercent[27] = 99;  // out of the monitor's range
    EncodeVtrCurrentSense(cs, image);
    ExpectBytes(image, 107, {0, 0, 0, 0x08, 0x1B});
    EXPECT_EQ(image[145], 95);

    // Defaults clear the enable set, fill 111 to 117 with 0xFF and give every threshold at 118 to
    // 145 the value 25.
    EncodeVtrCurrentSense(DefaultVtrCurrentSense(), image);
    ExpectBytes(image, 107, {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    for (std::size_t i = 118; i <= 145; ++i) EXPECT_EQ(image[i], 25);
}

TEST(CurrentSenseCodec, ThresholdAmpsAreExactDecimals) {
    struct Case {
        std::uint8_t code, percent;
        const char* text;
    };
    // The cases fit amps = scale × percent / 100, with scales 0.25, 0.33, 0.5 and 1 for codes 0 to
    // 3, rounded half up to three decimals. For example, code 0 at 3% is 0.0075, giving "0.008",
    // and code 1 at 255% is 0.8415, giving "0.842".
    for (const Case c :
         {Case{0, 3, "0.008"}, Case{0, 1, "0.003"}, Case{0, 2, "0.005"}, Case{1, 5, "0.017"},
          Case{1, 15, "0.050"}, Case{2, 95, "0.475"}, Case{3, 95, "0.950"}, Case{3, 0, "0.000"},
          Case{1, 255, "0.842"}, Case{3, 255, "2.550"}, Case{0, 25, "0.063"}})
        EXPECT_EQ(ThresholdAmpsText(c.code, c.percent), c.text)
            << int(c.code) << " " << int(c.percent);
}

TEST(CurrentSenseCodec, NoLoadThresholdCode) {
    struct Case {
        unsigned ma;
        std::uint8_t code;
    };
    // Codes up to 120 equal the milliamps. Above that, each code is 16 mA more: 136 gives 121 and
    // 2200 gives 250. Anything from 2280 up saturates at 255.
    for (const Case c : {Case{0, 0}, Case{120, 120}, Case{136, 121}, Case{2200, 250},
                         Case{2280, 255}, Case{9999, 255}})
        EXPECT_EQ(EncodeNoLoadThreshold(c.ma), c.code) << c.ma;
    EXPECT_EQ(DecodeNoLoadThreshold(200), 1400);
    EXPECT_EQ(DecodeNoLoadThreshold(255), 2280);
    EXPECT_EQ(DecodeNoLoadThreshold(121), 136);
    // Decoding then encoding must return every one of the 256 codes.
    for (int code = 0; code < 256; ++code)
        EXPECT_EQ(EncodeNoLoadThreshold(DecodeNoLoadThreshold(static_cast<std::uint8_t>(code))),
                  code);

    // Values up to 120 stay as they are, and larger ones move to a 16 mA step. The result never
    // goes above 2200, even though code 255 decodes to 2280.
    const std::map<unsigned, unsigned> snaps = {
        {125, 120}, {128, 120},   {129, 136},   {143, 136},   {144, 152},   {160, 152}, {176, 184},
        {200, 200}, {1000, 1000}, {2200, 2200}, {2199, 2200}, {5000, 2200}, {7, 7}};
    for (const auto& [in, out] : snaps) EXPECT_EQ(SnapNoLoadThreshold(in), out) << in;
}

TEST(CurrentSenseCodec, Vtr2DefaultsLeaveChannelsAboveChMax) {
    KeyImage image{};
    image.fill(0x77);
    const Vtr2CurrentSense before = DecodeVtr2CurrentSense(image);
    // Defaults apply only to channels 1 to 28. Channels 29 to 32 keep what was stored.
    const Vtr2CurrentSense d = DefaultVtr2CurrentSense(before, 28);
    EncodeVtr2CurrentSense(d, image);
    // Byte 110 combines a default low nibble 0xF with the kept high nibble 0x7 from 0x77, giving
    // 0x7F.
    ExpectBytes(image, 107, {0xFF, 0xFF, 0xFF, 0x7F});
    // Red thresholds start at 119 for channel 1, so channel 28 is at 146 and channel 29 at 147
    // still holds 0x77.
    EXPECT_EQ(image[119], 20);
    EXPECT_EQ(image[146], 20);    // red channel 28
    EXPECT_EQ(image[147], 0x77);  // red channel 29 kept
}

TEST(VirtualChannelsCodec, Bytes) {
    KeyImage image{};
    VirtualChannels vc;
    // Slot [1][1] is the fifth of the twelve bytes at 160, so it lands at 164. The byte holds the
    // source channel in bits 0 to 4 and the colour in bits 5 and 6: 6 | 3 << 5 = 0x66.
    vc.source[1][1] = {6, 3, false};  // yellow of channel 30 from green of 6
    EncodeVirtualChannels(vc, Family::Vtr, image);
    EXPECT_EQ(image[164], 0x66);
    vc = {};
    vc.source[0][0] = {28, 1, false};
    // 28 | 1 << 5 = 0x3C, at the first VTR2 slot, 229.
    EncodeVirtualChannels(vc, Family::Vtr2, image);
    EXPECT_EQ(image[229], 0x3C);

    struct Case {
        std::uint8_t stored, written;
    };
    // A source of 0 or above 28 clears the whole byte, so 0x1F, 0x20 and 0x9D become 0. Otherwise
    // bit 7 is dropped, so 0xA5 becomes 0x25.
    for (const Case c : {Case{0x1F, 0}, Case{0x05, 0x05}, Case{0x20, 0}, Case{0xA5, 0x25},
                         Case{0x7C, 0x7C}, Case{0x9D, 0}}) {
        image[160] = c.stored;
        EncodeVirtualChannels(DecodeVirtualChannels(image, Family::Vtr), Family::Vtr, image);
        EXPECT_EQ(image[160], c.written) << int(c.stored);
    }
}

TEST(FyaCodec, Bytes) {
    KeyImage image{};
    FyaAssignments f = DefaultFya(Family::Vtr);
    f.pairs[0] = {9, true, true, 1, true, 2, true};
    EncodeFya(f, Family::Vtr, image);
    // Protected and opposing channel bytes hold the channel in bits 0 to 5 and a flag in bit 6.
    // Pair 0 gives 0x41 for channel 1 and 0x42 for channel 2, and bytes 285 to 289 keep the other
    // pairs' defaults.
    EXPECT_EQ(image[284], 0x68);
    EXPECT_EQ(image[290], 0x41);
    EXPECT_EQ(image[296], 0x42);
    ExpectBytes(image, 285, {9, 10, 11, 24, 26});

    // The extra VTR2 pairs are held in bytes 504 to 509, away from the 353 to 370 block.
    f = DefaultFya(Family::Vtr2);
    f.pairs[6].enabled = true;
    EncodeFya(f, Family::Vtr2, image);
    EXPECT_EQ(image[509], 0x3A);
    ExpectBytes(image, 504, {24, 20, 27, 23, 19, 0x3A});

    // A lone bit 6 decodes as channel 0 with redYellowEnable set. 0x21 decodes as channel 33,
    // which is beyond 32 and so is written back as 0.
    image[290] = 0x40;
    image[296] = 0x21;
    const FyaAssignments back = DecodeFya(image, Family::Vtr);
    EXPECT_EQ(back.pairs[0].protectedChannel, 0);
    EXPECT_TRUE(back.pairs[0].redYellowEnable);
    EXPECT_EQ(back.pairs[0].opposingChannel, 33);  // as stored; written back as none
    EncodeFya(back, Family::Vtr, image);
    EXPECT_EQ(image[296], 0x00);
}

TEST(ByteMap, FormsOwnDisjointRangesAsListed) {
    for (Family family : {Family::Vtr, Family::Vtr2, Family::Rpn}) {
        // Counts how many of the family's forms claim each offset. More than one would let two
        // forms overwrite each other's bytes, and offsets 0, 510 and 511 must belong to none.
        std::array<int, kKeySize> owners{};
        for (const FormInfo& form : FormsOf(family))
            for (const ByteRange& r : form.byteRanges())
                for (std::size_t i = r.first; i <= r.last; ++i) ++owners[i];
        for (std::size_t i = 0; i < kKeySize; ++i) EXPECT_LE(owners[i], 1) << i;
        EXPECT_EQ(owners[0], 0);
        EXPECT_EQ(owners[510], 0);
        EXPECT_EQ(owners[511], 0);
    }
    const FormInfo* fya = FindForm("frmVtr2FYA");
    ASSERT_NE(fya, nullptr);
    EXPECT_EQ(fya->menuItem, 9);
    // The 24 bytes are 18 at 353 to 370 plus 6 at 504 to 509. Offset 503 belongs to the
    // special-functions form.
    EXPECT_EQ(fya->byteCount(), 24u);
    EXPECT_TRUE(fya->owns(504));
    EXPECT_FALSE(fya->owns(503));
    EXPECT_EQ(FormOwning(Family::Vtr2, 503)->name, "frmVtr2SpecialFunction");
    EXPECT_EQ(FormOwning(Family::Rpn, 52)->name, "frmRpnRedFail");
    EXPECT_EQ(FormOwning(Family::Vtr, 371), nullptr);
    // Each count is the total span of the form's listed ranges; the second VTR2 permissives form
    // covers bytes 48 to 62.
    EXPECT_EQ(FindForm("frmVtrUnitData")->byteCount(), 114u);
    EXPECT_EQ(FindForm("frmRpnUnitData")->byteCount(), 78u);
    EXPECT_EQ(FindForm("frmVtr2Permissives2")->byteCount(), 15u);
}

TEST(ByteMap, CopyAndCompareOnlyTheFormsBytes) {
    const FormInfo& fya = *FindForm("frmVtr2FYA");
    KeyImage a{};
    KeyImage b{};
    b[503] = 1;  // special functions, not the FYA form's
    b[510] = 2;
    // Bytes outside the form's ranges, such as 503 and 510 here, are ignored by both the
    // comparison and the copy.
    EXPECT_FALSE(FormBytesDiffer(a, b, fya));
    b[504] = 3;
    EXPECT_TRUE(FormBytesDiffer(a, b, fya));
    CopyFormBytes(b, a, fya);
    EXPECT_EQ(a[504], 3);
    EXPECT_EQ(a[503], 0);
    EXPECT_EQ(a[510], 0);
}

// ---- Round trip over random images ---------------------------------------------------------

using RoundTrip = std::function<void(KeyImage&)>;

// Maps each form name to a decode-then-encode of the image in place, which is what saving an
// unchanged form does. VTR and VTR2 share the lack-of-signal, red-fail-free codecs where the
// layout is the same, and the two VTR2 permissive forms each write only their own rows.
std::map<std::string, RoundTrip> RoundTrips() {
    // The lambdas capture these by value, because they outlive this function.
    const Family V = Family::Vtr, V2 = Family::Vtr2, R = Family::Rpn;
    return {
        {"frmVtrUnitData", [](KeyImage& k) { EncodeVtrUnitData(DecodeVtrUnitData(k), k); }},
        {"frmVtr2UnitData", [](KeyImage& k) { EncodeVtr2UnitData(DecodeVtr2UnitData(k), k); }},
        {"frmRpnUnitData", [](KeyImage& k) { EncodeRpnUnitData(DecodeRpnUnitData(k), k); }},
        {"frmVtrPermissives",
         [=](KeyImage& k) { EncodePermissives(DecodePermissives(k, V), V, k); }},
        {"frmVtr2Permissives1",
         [=](KeyImage& k) { EncodePermissiveRows(DecodePermissives(k, V2), 1, 16, k); }},
        {"frmVtr2Permissives2",
         [=](KeyImage& k) { EncodePermissiveRows(DecodePermissives(k, V2), 17, 31, k); }},
        {"frmRpnPermissives",
         [=](KeyImage& k) { EncodePermissives(DecodePermissives(k, R), R, k); }},
        {"frmVtrLOS", [](KeyImage& k) { EncodeLackOfSignal(DecodeLackOfSignal(k), k); }},
        {"frmVtr2LOS", [](KeyImage& k) { EncodeLackOfSignal(DecodeLackOfSignal(k), k); }},
        {"frmVtrMultiple",
         [=](KeyImage& k) { EncodeMultipleInput(DecodeMultipleInput(k, V), V, k); }},
        {"frmVtr2Multiple",
         [=](KeyImage& k) { EncodeMultipleInput(DecodeMultipleInput(k, V2), V2, k); }},
        {"frmRpnMultiple",
         [=](KeyImage& k) { EncodeMultipleInput(DecodeMultipleInput(k, R), R, k); }},
        {"frmVtrClearance", [=](KeyImage& k) { EncodeClearance(DecodeClearance(k, V), V, k); }},
        {"frmVtr2Clearance", [=](KeyImage& k) { EncodeClearance(DecodeClearance(k, V2), V2, k); }},
        {"frmRpnClearance", [=](KeyImage& k) { EncodeClearance(DecodeClearance(k, R), R, k); }},
        {"frmVtrCurrentSense",
         [](KeyImage& k) { EncodeVtrCurrentSense(DecodeVtrCurrentSense(k), k); }},
        {"frmVtr2CurrentSense",
         [](KeyImage& k) { EncodeVtr2CurrentSense(DecodeVtr2CurrentSense(k), k); }},
        {"frmVtrFieldCheck", [=](KeyImage& k) { EncodeFieldCheck(DecodeFieldCheck(k, V), V, k); }},
        {"frmVtr2FieldCheck",
         [=](KeyImage& k) { EncodeFieldCheck(DecodeFieldCheck(k, V2), V2, k); }},
        {"frmVtrYellowDisable",
         [=](KeyImage& k) { EncodeYellowDisable(DecodeYellowDisable(k, V), V, k); }},
        {"frmVtr2YellowDisable",
         [=](KeyImage& k) { EncodeYellowDisable(DecodeYellowDisable(k, V2), V2, k); }},
        {"frmRpnYellowDisable",
         [=](KeyImage& k) { EncodeYellowDisable(DecodeYellowDisable(k, R), R, k); }},
        {"frmVtrVirtual",
         [=](KeyImage& k) { EncodeVirtualChannels(DecodeVirtualChannels(k, V), V, k); }},
        {"frmVtr2Virtual",
         [=](KeyImage& k) { EncodeVirtualChannels(DecodeVirtualChannels(k, V2), V2, k); }},
        {"frmVtrFYA", [=](KeyImage& k) { EncodeFya(DecodeFya(k, V), V, k); }},
        {"frmVtr2FYA", [=](KeyImage& k) { EncodeFya(DecodeFya(k, V2), V2, k); }},
        {"frmRpnRedFail", [](KeyImage& k) { EncodeRedFail(DecodeRedFail(k), k); }},
        {"frmVtr2SpecialFunction",
         [](KeyImage& k) { EncodeSpecialFunctions(DecodeSpecialFunctions(k), k); }},
    };
}

// What a save of an unchanged form makes of the bytes, written out rule by rule from the
// byte layouts rather than from the codecs.
void MaskByte(KeyImage& k, std::size_t offset, std::uint8_t keep) {
    // Clears every bit not set in keep.
    k[offset] &= keep;
}

// Zeroes everything from the first 0 byte to the end of the field. A field with no 0 byte, such as
// 40 characters in a 40-byte field, is left unchanged.
void NormaliseText(KeyImage& k, std::size_t first, std::size_t size) {
    bool ended = false;
    for (std::size_t i = first; i < first + size; ++i) {
        if (k[i] == 0) ended = true;
        if (ended) k[i] = 0;
    }
}

// The 15-byte name ends at a 0 or a blank, and every later byte becomes 0. Before the end,
// lower-case letters become upper case: "ab-1 XY" becomes "AB-1" followed by zeros.
void NormaliseHostName(KeyImage& k, std::size_t first) {
    bool ended = false;
    for (std::size_t i = first; i < first + 15; ++i) {
        if (k[i] == 0 || k[i] == ' ') ended = true;
        if (ended)
            k[i] = 0;
        else if (k[i] >= 'a' && k[i] <= 'z')
            k[i] = static_cast<std::uint8_t>(k[i] - 32);
    }
}

// Only bits 0, 1 and 7 of the flags byte survive. The host name starts 13 bytes after the flags
// byte, so flags at 256 put the name at 269.
void NormaliseEthernet(KeyImage& k, std::size_t flags) {
    MaskByte(k, flags, 0x83);
    NormaliseHostName(k, flags + 13);
}

void NormaliseComm(KeyImage& k, std::size_t offset) {
    // Bits 5 to 7 are always dropped. Bit 3 is dropped as well when bit 4 is clear, so 0x08
    // becomes 0x00.
    MaskByte(k, offset, 0x1F);
    if (!(k[offset] & 0x10)) MaskByte(k, offset, 0x07);
}

void NormaliseChannelByte(KeyImage& k, std::size_t offset) {
    // FYA protected and opposing bytes: a channel above 32 becomes none.
    MaskByte(k, offset, 0x7F);
    // For example, 0x61 keeps only bit 6 to become 0x40, and 0x21 becomes 0x00.
    if ((k[offset] & 0x3F) > 32) MaskByte(k, offset, 0x40);
}

// Applies the rules for one form to a copy of a random image. Forms not listed here expect their
// bytes back unchanged, and only bytes the form owns are compared against the result.
KeyImage Expected(KeyImage k, const std::string& form) {
    if (form == "frmVtrUnitData") {
        MaskByte(k, 159, 0x01);
        NormaliseText(k, 176, 40);
        NormaliseText(k, 216, 40);
        NormaliseEthernet(k, 256);
    } else if (form == "frmVtr2UnitData") {
        MaskByte(k, 228, 0x07);
        NormaliseText(k, 245, 40);
        NormaliseText(k, 285, 40);
        NormaliseEthernet(k, 325);
    } else if (form == "frmRpnUnitData") {
        MaskByte(k, 75, 0x07);
        NormaliseComm(k, 76);
        NormaliseComm(k, 77);
        // The same rule as the decoder: a top byte above 5 zeroes the whole four-byte number.
        if (k[81] > 5) k[78] = k[79] = k[80] = k[81] = 0;
        NormaliseText(k, 82, 40);
        // Bit 5 is always dropped, and bit 4 only survives alongside bit 7, so 0xFF becomes 0xDF
        // and 0x10 becomes 0x00.
        MaskByte(k, 122, 0xDF);
        if (!(k[122] & 0x80)) MaskByte(k, 122, 0xEF);
        NormaliseEthernet(k, 123);
    } else if (form == "frmRpnPermissives") {
        for (int r = 1; r <= 17; ++r) {
            // Partners 1..r cleared, bits 2-7 of the third byte cleared.
            std::uint32_t keep = ((1u << 18) - 1) & ~((1u << r) - 1);
            for (int i = 0; i < 3; ++i)
                MaskByte(k, 3 * r - 2 + i, static_cast<std::uint8_t>(keep >> (8 * i)));
        }
    } else if (form == "frmRpnMultiple") {
        // These are the third bytes of the three 18-channel sets at 55, 58 and 61.
        for (std::size_t o : {57, 60, 63}) MaskByte(k, o, 0x03);
    } else if (form == "frmRpnClearance") {
        for (std::size_t o : {66, 69}) MaskByte(k, o, 0x03);
    } else if (form == "frmRpnYellowDisable") {
        MaskByte(k, 72, 0x03);
    } else if (form == "frmVtrYellowDisable") {
        MaskByte(k, 106, 0x0F);
    } else if (form == "frmRpnRedFail") {
        MaskByte(k, 54, 0x03);
    } else if (form == "frmVtrCurrentSense") {
        MaskByte(k, 110, 0x0F);
        // Thresholds at 118 to 145 are capped at 95, as the encoder clamps them.
        for (std::size_t o = 118; o <= 145; ++o) k[o] = std::min<std::uint8_t>(k[o], 95);
    } else if (form == "frmVtrVirtual" || form == "frmVtr2Virtual") {
        const std::size_t first = form == "frmVtrVirtual" ? 160 : 229;
        for (std::size_t o = first; o < first + 12; ++o) {
            const int source = k[o] & 0x1F;
            // The slot is cleared when its source is 0 or above 28. Otherwise only bit 7 is
            // dropped.
            k[o] = source == 0 || source > 28 ? 0 : k[o] & 0x7F;
        }
    } else if (form == "frmVtrFYA" || form == "frmVtr2FYA") {
        const bool vtr = form == "frmVtrFYA";
        // These are the other per-pair bytes, which lose bit 7 only. VTR2 adds 509 and 506 for its
        // two extra pairs.
        const std::vector<std::size_t> olp =
            vtr ? std::vector<std::size_t>{284, 285, 286, 287, 288, 289}
                : std::vector<std::size_t>{353, 354, 355, 356, 357, 358, 509, 506};
        const std::vector<std::size_t> channels =
            vtr ? std::vector<std::size_t>{290, 291, 292, 293, 294, 295,
                                           296, 297, 298, 299, 300, 301}
                : std::vector<std::size_t>{359, 360, 361, 362, 363, 364, 365, 366,
                                           367, 368, 369, 370, 508, 507, 505, 504};
        for (std::size_t o : olp) MaskByte(k, o, 0x7F);
        for (std::size_t o : channels) NormaliseChannelByte(k, o);
    }
    return k;
}

TEST(CodecRoundTrip, RandomImagesChangeOnlyNormalisedBytesInsideTheForm) {
    // The fixed seed makes every run draw the same images, so a failure can be repeated.
    std::mt19937 random(20261212);
    const auto roundTrips = RoundTrips();
    std::size_t forms = 0;
    for (Family family : {Family::Vtr, Family::Vtr2, Family::Rpn}) {
        for (const FormInfo& form : FormsOf(family)) {
            ++forms;
            const auto it = roundTrips.find(std::string(form.name));
            ASSERT_NE(it, roundTrips.end()) << form.name;
            for (int run = 0; run < 300; ++run) {
                KeyImage image;
                // Only the low 8 bits of each 32-bit draw are kept.
                for (auto& b : image) b = static_cast<std::uint8_t>(random());
                // Every third image gets short texts and small values, so that the
                // cases with a terminator and in-range channels are also covered.
                if (run % 3 == 0)
                    for (auto& b : image)
                        if (random() % 4 == 0) b = static_cast<std::uint8_t>(random() % 40);
                // The original image is kept for two checks: bytes outside the form must come back
                // exactly as stored, and bytes inside must match Expected.
                KeyImage out = image;
                it->second(out);
                const KeyImage expected = Expected(image, it->first);
                for (std::size_t i = 0; i < kKeySize; ++i) {
                    if (!form.owns(i)) {
                        ASSERT_EQ(out[i], image[i]) << form.name << " touched offset " << i;
                    } else {
                        ASSERT_EQ(out[i], expected[i]) << form.name << " offset " << i << " run "
                                                       << run << " stored " << int(image[i]);
                    }
                }
                // A second save of the saved bytes changes nothing.
                KeyImage again = out;
                // Saving twice must give the same bytes as saving once, so every normalisation
                // rule has to be stable.
                it->second(again);
                ASSERT_EQ(again, out) << form.name;
            }
        }
    }
    // Every form found a round trip above. With equal counts, the map also has no entry that
    // matches no form.
    EXPECT_EQ(forms, roundTrips.size());
}

}  // namespace
}  // namespace corvane
