// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include <nlohmann/json.hpp>

#include "app/text_util.h"
#include "keyimage/defaults.h"
#include "params/byte_map.h"
#include "params/key_json.h"
#include "params/key_model.h"
#include "reports/key_diff.h"
#include "tests/support/key_texts.h"

namespace corvane {
namespace {

using Json = nlohmann::ordered_json;

// ModelOf picks an entry by the Family's integer value, so the order of this array must follow the
// enum. The model chosen here drives both StampImageHeader and MakeDefaultBuffer in the tests
// below.
constexpr int kModelOf[] = {0, 40, 50, 8};  // a target model per family

int ModelOf(Family family) {
    return kModelOf[static_cast<int>(family)];
}

// An image the forms can produce: random bytes with the family's identification, read and
// written back through the codecs. Other bytes keep their random values.
KeyImage RandomFormsImage(Family family, std::mt19937& rng) {
    // The same rng advances across calls, so each round gets a new image while the seed still
    // fixes the whole sequence.
    KeyImage image{};
    std::uniform_int_distribution<int> byte(0, 255);
    // Every byte starts random, so bytes the forms never touch hold arbitrary values that the
    // round trip has to keep.
    for (auto& b : image) b = static_cast<std::uint8_t>(byte(rng));
    bool appValid = false;
    // The family's identification is stamped over the random bytes so that the image reads as that
    // family; the application-valid flag it reports is not used.
    StampImageHeader(image, ModelOf(family), appValid);
    // Text fields lose their control characters, the one kind of byte the JSON form is not
    // expected to keep.
    test::WithoutControlCharacters(image, family);
    return NormalisedImage(image, family);
}

class KeyModelFamilies : public ::testing::TestWithParam<Family> {};

TEST_P(KeyModelFamilies, FormsImagesComeBackByteForByteThroughJson) {
    const Family family = GetParam();
    // A fixed seed per family makes any failing round reproducible.
    std::mt19937 rng(1234 + static_cast<int>(family));
    for (int round = 0; round < 200; ++round) {
        const KeyImage image = RandomFormsImage(family, rng);
        // This is the precondition for the byte-for-byte check: a normalised image has no bits the
        // forms would drop, so any difference below comes from the JSON path.
        ASSERT_TRUE(UnnormalisedOffsets(image, family).empty());
        const std::string json = KeyModelToJson(DecodeKeyModel(image, family));
        const KeyJsonRead back = KeyModelFromJson(json, family);
        ASSERT_TRUE(back.model) << (back.errors.empty() ? "" : back.errors.front());
        // The whole image is compared, so the identification, texts and free bytes must all
        // survive export and import.
        ASSERT_EQ(EncodeKeyModel(*back.model), image) << json;
        // Exporting the imported key gives the same text.
        EXPECT_EQ(KeyModelToJson(*back.model), json);
    }
}

TEST_P(KeyModelFamilies, DefaultImagesOfEveryTargetRoundTrip) {
    for (const TargetEntry& e : ModelTable()) {
        // ModelTable spans all families. Entries of other families are skipped, and each remaining
        // model and type pair must come back unchanged.
        if (FamilyOf(e.id.model) != GetParam()) continue;
        const KeyImage image = MakeDefaultBuffer(e.id.model, e.id.type);
        const KeyJsonRead back =
            KeyModelFromJson(KeyModelToJson(DecodeKeyModel(image, GetParam())), GetParam());
        ASSERT_TRUE(back.model) << e.displayName;
        EXPECT_EQ(EncodeKeyModel(*back.model), image) << e.displayName;
    }
}

INSTANTIATE_TEST_SUITE_P(All, KeyModelFamilies,
                         ::testing::Values(Family::Vtr, Family::Vtr2, Family::Rpn),
                         [](const auto& info) { return std::string(FamilyName(info.param)); });

TEST(KeyModel, UnnormalisedBitsAreFoundAndOtherBytesCarried) {
    KeyImage image = MakeDefaultBuffer(40, 1);
    image[110] |= 0xF0;  // current sense enable spare bits (channels 29 to 32)
    image[400] = 0x5A;   // no category
    SetBufferCRC(image);
    // Only offset 110 is reported. Offset 400 has no category, so its value is kept as a free byte
    // rather than flagged as unnormalised.
    EXPECT_EQ(UnnormalisedOffsets(image, Family::Vtr), std::vector<std::size_t>{110});
    const KeyModel model = DecodeKeyModel(image, Family::Vtr);
    // The decoded model lists such free bytes as offset and value pairs, and encoding writes 0x5A
    // back to offset 400.
    EXPECT_EQ(model.otherBytes, (std::vector<OtherByte>{{400, 0x5A}}));
    EXPECT_EQ(EncodeKeyModel(model)[400], 0x5A);
}

TEST(KeyJson, SchemaFieldsAndUnits) {
    KeyImage image = MakeDefaultBuffer(40, 1);
    Permissives p = DecodePermissives(image, Family::Vtr);
    // Pair 2-6 is the only pair in the JSON list checked below, so the default Vtr image sets no
    // permissives.
    p.set(2, 6, true);
    EncodePermissives(p, Family::Vtr, image);
    VtrCurrentSense cs = DecodeVtrCurrentSense(image);
    // Channel numbers are 1-based in the JSON: enabling channel 4 corresponds to index 3 of the
    // per-channel arrays.
    cs.enable = WithChannel(cs.enable, 4, true);
    // kFullScale050 is exported as 500, in the milliamp unit that the field name
    // fullScaleMilliamps carries.
    cs.fullScale[3] = kFullScale050;
    cs.thresholdPercent[3] = 40;
    EncodeVtrCurrentSense(cs, image);
    // The check value is recomputed after the edits. The JSON gives it as one number with byte 511
    // as the high byte: for example, 0x12 at 511 and 0x34 at 510 give 0x1234.
    SetBufferCRC(image);
    const Json j = Json::parse(KeyModelToJson(DecodeKeyModel(image, Family::Vtr)));
    EXPECT_EQ(j["schema"], "corvane-key");
    EXPECT_EQ(j["schemaVersion"], 1);
    EXPECT_EQ(j["family"], "Vtr");
    EXPECT_EQ(j["identification"]["formatVersion"], 1);
    EXPECT_EQ(j["identification"]["checkValue"], image[511] * 256 + image[510]);
    EXPECT_EQ(j["permissives"], Json::array({Json::array({2, 6})}));
    EXPECT_EQ(j["currentSense"]["enabled"], Json::array({4}));
    EXPECT_EQ(j["currentSense"]["fullScaleMilliamps"][3], 500);
    EXPECT_EQ(j["currentSense"]["thresholdPercent"][3], 40);
    EXPECT_EQ(j["unitData"]["ethernet"]["ipAddress"], "192.168.1.100");
    EXPECT_EQ(j["clearance"]["minimumYellow"].size(), 32u);

    // The schema differs by family: Vtr2 splits current sense by colour, with no-load thresholds
    // in milliamps, and carries a manufacturer ID, which is 13 in the default image.
    const Json vtr2 =
        Json::parse(KeyModelToJson(DecodeKeyModel(MakeDefaultBuffer(50, 1), Family::Vtr2)));
    EXPECT_EQ(vtr2["currentSense"]["red"]["noLoadThresholdMilliamps"][0], 20);
    EXPECT_EQ(vtr2["identification"]["manufacturerId"], 13);
    const Json rpn =
        Json::parse(KeyModelToJson(DecodeKeyModel(MakeDefaultBuffer(8, 20), Family::Rpn)));
    EXPECT_EQ(rpn["identification"]["modelCode"], 8);
    EXPECT_EQ(rpn["identification"]["variantCode"], 20);
    EXPECT_EQ(rpn["unitData"]["comm1"]["baud"], 9600);
}

// Every byte a text box or another program may have stored, control characters aside.
TEST(KeyJson, TextsKeepEveryPrintableByte) {
    KeyImage image = MakeDefaultBuffer(40, 1);
    VtrUnitData u = DecodeVtrUnitData(image);
    u.monitorId = "Caf\xE9 \x80\x9F\xFF~";
    EncodeVtrUnitData(u, image);
    SetBufferCRC(image);
    const std::string json = KeyModelToJson(DecodeKeyModel(image, Family::Vtr));
    // Byte 0xE9 is written to the JSON as the two UTF-8 bytes C3 A9.
    EXPECT_NE(json.find("Caf\xC3\xA9"), std::string::npos);
    const KeyJsonRead back = KeyModelFromJson(json, Family::Vtr);
    ASSERT_TRUE(back.model);
    // Encoding the imported model must give the same image, so every byte in the text maps back to
    // itself.
    EXPECT_EQ(EncodeKeyModel(*back.model), image);
}

// Each refusal names the field's path and what is allowed; nothing comes back then.
TEST(KeyJson, RefusalsNameThePathAndTheAllowedRange) {
    // Each case starts from the family's default export, changes one thing and gives the start of
    // the single error that change must cause.
    const struct {
        Family family;
        std::function<void(Json&)> change;
        std::string message;
    } cases[] = {
        {Family::Vtr, [](Json& j) { j["unitData"]["colour"] = 1; },
         "unitData.colour: unknown field; allowed: the fields minimumFlashSeconds, "
         "supply12VMonitor, amu, monitorId, userId, ethernet"},
        {Family::Vtr, [](Json& j) { j["extra"] = true; },
         "extra: unknown field; allowed: the fields schema,"},
        {Family::Vtr, [](Json& j) { j["unitData"].erase("minimumFlashSeconds"); },
         "unitData.minimumFlashSeconds: missing; allowed: a whole number from 0 to 255"},
        {Family::Vtr, [](Json& j) { j.erase("fieldCheck"); },
         "fieldCheck: missing; allowed: an object with the fields red, yellow, green"},
        {Family::Vtr, [](Json& j) { j["unitData"]["minimumFlashSeconds"] = "6"; },
         "unitData.minimumFlashSeconds: wrong type, a text; allowed: a whole number from 0 to 255"},
        {Family::Vtr, [](Json& j) { j["unitData"]["minimumFlashSeconds"] = 256; },
         "unitData.minimumFlashSeconds: 256 is out of range; allowed: a whole number from 0 to "
         "255"},
        {Family::Vtr, [](Json& j) { j["unitData"]["minimumFlashSeconds"] = 6.5; },
         "unitData.minimumFlashSeconds: wrong type, a number with a fraction"},
        {Family::Vtr, [](Json& j) { j["unitData"]["supply12VMonitor"] = 1; },
         "unitData.supply12VMonitor: wrong type, a whole number; allowed: true or false"},
        {Family::Vtr, [](Json& j) { j["unitData"]["monitorId"] = std::string(41, 'M'); },
         "unitData.monitorId: 41 characters are too many; allowed: a text of up to 40 characters"},
        {Family::Vtr, [](Json& j) { j["unitData"]["userId"] = "\xE2\x82\xAC"; },
         "unitData.userId: holds a character the key cannot store"},
        {Family::Vtr, [](Json& j) { j["unitData"]["ethernet"]["hostName"] = "ab"; },
         "unitData.ethernet.hostName: holds a blank or a lower-case letter"},
        {Family::Vtr, [](Json& j) { j["unitData"]["ethernet"]["ipAddress"] = "192.168.1.256"; },
         "unitData.ethernet.ipAddress: \"192.168.1.256\" is not an address; allowed: a dotted "
         "address of four numbers from 0 to 255"},
        {Family::Vtr,
         [](Json& j) {
             // A list with the wrong number of entries reports its length, 2 against the 4
             // required.
             j["unitData"]["amu"] = Json::array({6, 6});
         },
         "unitData.amu: 2 entries; allowed: a list of 4 whole numbers from 0 to 255"},
        {Family::Vtr,
         [](Json& j) {
             // Pairs must be ascending, and [6, 2] is refused rather than swapped.
             j["permissives"] = Json::array({Json::array({6, 2})});
         },
         "permissives[0]: [6, 2] is not a pair a < b; allowed: a list of pairs [a, b] of channel "
         "numbers, 1 <= a < b <= 32"},
        {Family::Rpn,
         [](Json& j) {
             // The pair rule is bounded by family: Rpn channels stop at 18, and the error points
             // at [1], the second number.
             j["permissives"] = Json::array({Json::array({1, 19})});
         },
         "permissives[0][1]: 19 is out of range; allowed: a list of pairs [a, b] of channel "
         "numbers, 1 <= a < b <= 18"},
        {Family::Vtr,
         [](Json& j) {
             // A repeated pair is reported at its second occurrence, index 1.
             j["permissives"] = Json::array({Json::array({1, 2}), Json::array({1, 2})});
         },
         "permissives[1]: pair 1-2 is listed twice"},
        {Family::Vtr, [](Json& j) { j["yellowDisable"] = Json::array({29}); },
         "yellowDisable[0]: 29 is out of range; allowed: a list of channel numbers from 1 to 28, "
         "each once"},
        {Family::Vtr,
         [](Json& j) {
             // Channel lists refuse repeats in the same way, again at the later index.
             j["fieldCheck"]["red"] = Json::array({3, 3});
         },
         "fieldCheck.red[1]: channel 3 is listed twice"},
        {Family::Vtr, [](Json& j) { j["currentSense"]["thresholdPercent"][3] = 96; },
         "currentSense.thresholdPercent[3]: 96 is out of range; allowed: a whole number from 0 to "
         "95"},
        {Family::Vtr, [](Json& j) { j["currentSense"]["fullScaleMilliamps"][0] = 400; },
         "currentSense.fullScaleMilliamps[0]: 400 is not a full scale; allowed: one of 250, 330, "
         "500, 1000"},
        {Family::Vtr2,
         [](Json& j) { j["currentSense"]["green"]["noLoadThresholdMilliamps"][4] = 130; },
         "currentSense.green.noLoadThresholdMilliamps[4]: 130 is not a threshold the key can "
         "hold; allowed: 0 to 120, or 136 to 2280 in steps of 16 (milliamps)"},
        {Family::Vtr2,
         [](Json& j) { j["currentSense"]["red"]["noLoadThresholdMilliamps"][0] = 2296; },
         "currentSense.red.noLoadThresholdMilliamps[0]: 2296 is out of range"},
        {Family::Vtr,
         [](Json& j) {
             // Virtual channel sources stop at channel 28 on Vtr, although other Vtr channel lists
             // reach 32.
             j["virtualChannels"][0]["red"] = Json{{"channel", 29}, {"colour", "red"}};
         },
         "virtualChannels[0].red.channel: 29 is out of range; allowed: a whole number from 1 to "
         "28"},
        {Family::Vtr,
         [](Json& j) {
             // Colours are given by name, and the refusal quotes the unknown name.
             j["virtualChannels"][1]["green"] = Json{{"channel", 3}, {"colour", "blue"}};
         },
         "virtualChannels[1].green.colour: \"blue\" is not a known value; allowed: one of none, "
         "red, yellow, green"},
        {Family::Vtr2, [](Json& j) { j["flashingYellowArrows"][7]["protectedChannel"] = 33; },
         "flashingYellowArrows[7].protectedChannel: 33 is out of range; allowed: null or a "
         "channel number from 1 to 32"},
        {Family::Vtr, [](Json& j) { j["flashingYellowArrows"].erase(5); },
         "flashingYellowArrows: 5 entries; allowed: a list of 6 objects for pairs 1 to 6"},
        {Family::Rpn, [](Json& j) { j["unitData"]["comm2"]["baud"] = 19200; },
         "unitData.comm2.baud: 19200 is not a baud rate; allowed: one of 9600, 4800, 2400, 1200"},
        {Family::Rpn, [](Json& j) { j["unitData"]["monitorIdNumber"] = 100663296; },
         "unitData.monitorIdNumber: 100663296 is out of range; allowed: a whole number from 0 to "
         "100663295"},
        {Family::Rpn,
         [](Json& j) { j["unitData"]["flashingYellowArrows"]["pairs"] = Json::array({5}); },
         "unitData.flashingYellowArrows.pairs[0]: 5 is out of range; allowed: a list of pair "
         "numbers from 1 to 4, each once"},
        {Family::Rpn, [](Json& j) { j["unitData"]["options"].erase("lumivex"); },
         "unitData.options.lumivex: missing; allowed: true or false"},
        {Family::Vtr2, [](Json& j) { j["specialFunctions"]["value"] = -1; },
         "specialFunctions.value: -1 is out of range; allowed: a whole number from 0 to 255"},
        {Family::Vtr, [](Json& j) { j["family"] = "Rpn"; },
         "family: \"Rpn\" is not the target's family; allowed: \"Vtr\", the family of the target"},
        {Family::Vtr, [](Json& j) { j["schemaVersion"] = 2; },
         "schemaVersion: 2 is out of range; allowed: a whole number from 1 to 1"},
        {Family::Vtr,
         [](Json& j) {
             // Offset 5 already belongs to a category or to the identification, so it may not also
             // be set as a free byte.
             j["otherBytes"] = Json::array({Json::array({5, 1})});
         },
         "otherBytes[0][0]: offset 5 belongs to a category or identification field"},
        {Family::Vtr,
         [](Json& j) {
             // Offset 400 is free, but a pair giving it the value 0 is refused; the default image
             // already holds 0 there, as the difference test below shows.
             j["otherBytes"] = Json::array({Json::array({400, 0})});
         },
         "otherBytes[0][1]: 0 is out of range; allowed: a list of pairs [offset, value]"},
        {Family::Vtr2, [](Json& j) { j["identification"]["manufacturerId"] = 70000; },
         "identification.manufacturerId: 70000 is out of range; allowed: a whole number from 0 "
         "to 65535"},
        {Family::Vtr, [](Json& j) { j = Json::array(); },
         "(top level): wrong type, a list; allowed: an object with the fields schema,"},
    };
    // Messages are matched by prefix (rfind at position 0), so a text that goes on past the quoted
    // part, such as the full list of top-level fields, still matches. Each case must give exactly
    // one error and no model.
    for (const auto& c : cases) {
        const KeyImage image = MakeDefaultBuffer(ModelOf(c.family), 1);
        Json j = Json::parse(KeyModelToJson(DecodeKeyModel(image, c.family)));
        c.change(j);
        const KeyJsonRead read = KeyModelFromJson(j.dump(), c.family);
        EXPECT_FALSE(read.model) << c.message;
        ASSERT_EQ(read.errors.size(), 1u) << c.message << "\n" << j.dump();
        EXPECT_EQ(read.errors[0].rfind(c.message, 0), 0u) << read.errors[0];
    }
}

TEST(KeyJson, NotJsonAndSeveralProblemsAtOnce) {
    // A truncated text is refused as a whole with one not-JSON error, and no field is reported.
    KeyJsonRead read = KeyModelFromJson("{\"schema\": ", Family::Vtr);
    EXPECT_FALSE(read.model);
    ASSERT_EQ(read.errors.size(), 1u);
    EXPECT_EQ(read.errors[0].rfind("(file): not JSON: ", 0), 0u) << read.errors[0];

    Json j = Json::parse(KeyModelToJson(DecodeKeyModel(MakeDefaultBuffer(8, 1), Family::Rpn)));
    // A wrong type and a missing field are both reported, so the reader keeps collecting errors
    // after the first.
    j["redFail"] = "all";
    j["clearance"].erase("minimumYellow");
    read = KeyModelFromJson(j.dump(), Family::Rpn);
    EXPECT_FALSE(read.model);
    EXPECT_EQ(read.errors.size(), 2u);
}

// ---- Differences -----------------------------------------------------------------------

using Change = std::function<void(KeyImage&)>;

TEST(KeyDiff, WordingPerCategory) {
    const struct {
        Family family;
        Change change;
        std::vector<std::string> lines;
    } cases[] = {
        {Family::Vtr,
         [](KeyImage& k) {
             // Each category is changed through its decode, edit and encode functions, so only
             // that category's bytes move.
             Permissives p = DecodePermissives(k, Family::Vtr);
             p.set(2, 6, true);
             EncodePermissives(p, Family::Vtr, k);
         },
         {"Permissives: pair 2-6 only in B"}},
        {Family::Vtr,
         [](KeyImage& k) {
             VtrCurrentSense cs = DecodeVtrCurrentSense(k);
             // Index 3 is channel 4. The defaults are 25 % and 1.0 A, so two lines result, with
             // the full scale line listed first even though it was edited second.
             cs.thresholdPercent[3] = 40;
             cs.fullScale[3] = kFullScale050;
             EncodeVtrCurrentSense(cs, k);
         },
         {"Current sense channel 4 full scale: 1.0 A -> 0.50 A",
          "Current sense channel 4 threshold: 25 % -> 40 %"}},
        {Family::Vtr2,
         [](KeyImage& k) {
             Vtr2CurrentSense cs = DecodeVtr2CurrentSense(k);
             // The first index picks the colour and the second the 0-based channel, so [1][9] is
             // yellow channel 10, whose default is 20 mA.
             cs.thresholdMa[1][9] = 40;
             cs.enable[2] = WithChannel(cs.enable[2], 3, false);
             EncodeVtr2CurrentSense(cs, k);
         },
         {"Current sense yellow channel 10 no-load threshold: 20 mA -> 40 mA",
          "Current sense green enable: channel 3 only in A"}},
        {Family::Vtr,
         [](KeyImage& k) {
             LackOfSignal los = DecodeLackOfSignal(k);
             los.enable = WithChannel(WithChannel(los.enable, 3, false), 4, false);
             // darkMap[1] is reported as map #2. Channels leaving the same set share one line, as
             // in "channels 3, 4".
             los.darkMap[1] = WithChannel(los.darkMap[1], 9, true);
             EncodeLackOfSignal(los, k);
         },
         {"Lack of signal enable: channels 3, 4 only in A",
          "Lack of signal dark channel map #2: channel 9 only in B"}},
        {Family::Rpn,
         [](KeyImage& k) {
             MultipleInput mi = DecodeMultipleInput(k, Family::Rpn);
             mi.greenRed = WithChannel(mi.greenRed, 18, false);
             EncodeMultipleInput(mi, Family::Rpn, k);
             // Red fail is edited after dual indication but reported before it, so the report
             // order is fixed by category, not by the order of edits.
             RedFail rf = DecodeRedFail(k);
             rf.channels = WithChannel(rf.channels, 1, false);
             EncodeRedFail(rf, k);
         },
         {"Red fail: channel 1 only in A", "Dual indication green-red: channel 18 only in A"}},
        {Family::Vtr,
         [](KeyImage& k) {
             Clearance c = DecodeClearance(k, Family::Vtr);
             c.minYellowPlusRed = WithChannel(c.minYellowPlusRed, 7, false);
             EncodeClearance(c, Family::Vtr, k);
             FieldCheck f = DecodeFieldCheck(k, Family::Vtr);
             f.yellow = WithChannel(f.yellow, 32, false);
             EncodeFieldCheck(f, Family::Vtr, k);
             YellowDisable y = DecodeYellowDisable(k, Family::Vtr);
             y.channels = WithChannel(y.channels, 5, true);
             EncodeYellowDisable(y, Family::Vtr, k);
         },
         {"Clearance minimum yellow plus red: channel 7 only in A",
          "Field check yellow: channel 32 only in A", "Yellow disable: channel 5 only in B"}},
        {Family::Vtr,
         [](KeyImage& k) {
             VtrUnitData u = DecodeVtrUnitData(k);
             u.minFlash = 8;
             u.monitorId = "North";
             u.amu[1] = 6;
             u.ethernet.ip = {10, 0, 0, 1};
             EncodeVtrUnitData(u, k);
         },
         {"Unit data minimum flash: 6 s -> 8 s", "Unit data AMU #2: Disabled -> 6 Channel",
          "Unit data monitor ID: \"\" -> \"North\"",
          "Unit data IP address: 192.168.1.100 -> 10.0.0.1"}},
        {Family::Rpn,
         [](KeyImage& k) {
             RpnUnitData u = DecodeRpnUnitData(k);
             // Setting this option bit reads as the recurrent pulse monitor being disabled.
             u.options |= 1u << kOptRecurrentPulseDisable;
             // Baud code 3 gives 1200, the fourth rate in the order 9600, 4800, 2400, 1200 that
             // the JSON refusal also lists. Parity and DTR keep their default values.
             u.comm1.baudCode = 3;
             u.fya.pairs = 2;
             EncodeRpnUnitData(u, k);
         },
         {"Unit data recurrent pulse monitor: enabled -> disabled",
          "Unit data COMM1: 9600 baud even parity, DTR disabled -> 1200 baud even parity, DTR "
          "disabled",
          "Unit data flashing yellow arrows: pair 2 only in B"}},
        {Family::Vtr2,
         [](KeyImage& k) {
             VirtualChannels vc = DecodeVirtualChannels(k, Family::Vtr2);
             // Entry [0][0] is the red source of virtual channel 29. {3, 2, false} reads as
             // channel 3 yellow, with colour 2 being yellow in the order none, red, yellow, green.
             vc.source[0][0] = {3, 2, false};
             EncodeVirtualChannels(vc, Family::Vtr2, k);
             FyaAssignments f = DecodeFya(k, Family::Vtr2);
             // pairs[7] is pair 8. Its default protected channel, 20, is cleared to 0, which is
             // shown as none, and its enabled flag is flipped from the default, disabled.
             f.pairs[7].protectedChannel = 0;
             f.pairs[7].enabled = !f.pairs[7].enabled;
             EncodeFya(f, Family::Vtr2, k);
             EncodeSpecialFunctions({1}, k);
         },
         {"Virtual channel 29 red source: none -> channel 3 yellow",
          "Flashing yellow arrow pair 8: disabled -> enabled",
          "Flashing yellow arrow pair 8 protected channel: 20 -> none",
          "Special functions value: 0x00 -> 0x01"}},
        {Family::Vtr,
         [](KeyImage& k) {
             k[110] |= 0x80;  // a spare bit of the current sense enables
             // 300 + 100 is offset 400, a byte no category owns, so it is reported as a raw byte.
             // The spare bit at 110 instead gets a line under its category.
             k[300 + 100] = 0xFF;
         },
         {"Current sense: byte 110 differ in bits the forms do not show",
          "Byte 400: 0x00 -> 0xFF"}},
        {Family::Rpn, [](KeyImage& k) { k[kOffsetRpnVariant] = 20; }, {"Variant code: 1 -> 20"}},
    };
    // Each case edits a copy of the default image and recomputes the check value, so the expected
    // lines are the case's own lines plus one final check value line.
    for (const auto& c : cases) {
        const KeyImage a = MakeDefaultBuffer(ModelOf(c.family), 1);
        KeyImage b = a;
        c.change(b);
        SetBufferCRC(b);
        std::vector<std::string> expected = c.lines;
        // The check value line comes last and prints byte 511 before 510; every case expects the
        // value to change.
        expected.push_back("Check value: 0x" + Hex2(a[511]) + Hex2(a[510]) + " -> 0x" +
                           Hex2(b[511]) + Hex2(b[510]));
        EXPECT_EQ(KeyDifferences(a, b, c.family), expected) << c.lines.front();
    }
}

TEST(KeyDiff, EqualImagesAndReportText) {
    const KeyImage a = MakeDefaultBuffer(40, 1);
    // Equal images give no lines, and the report then says so below a header that names the family
    // and both files.
    EXPECT_TRUE(KeyDifferences(a, a, Family::Vtr).empty());
    EXPECT_EQ(KeyDifferenceReport(a, a, Family::Vtr, "a.key", "b.key"),
              ">> Key Differences (Vtr family)\r\n>> A = a.key\r\n>> B = b.key\r\n\r\n"
              "No differences.\r\n");
    KeyImage b = a;
    // Only the format version byte changes and the check value is not recomputed, so exactly one
    // difference is counted.
    b[0] = 0x20;
    const std::string text = KeyDifferenceReport(a, b, Family::Vtr, "a.key", "b.key");
    EXPECT_NE(text.find("\r\nFormat version: 0x01 -> 0x20\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\n>> 1 difference\r\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace corvane
