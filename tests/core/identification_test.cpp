// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "keyimage/defaults.h"
#include "keyimage/key_image.h"

namespace corvane {
namespace {

const HeaderCheckContext kContext{1, 0, "https://corvane.example"};

// Follows a blank line (\r\n\r\n) in the format and model version messages. kAdviceUpdate ends the
// application specific buffer messages instead, and the site it names is the one in kContext.
const std::string kAdviceRewrite =
    "The resulting data shown in the Parameter Forms may not be correct. The Datakey should be "
    "rewritten with the correctly formatted data.";
const std::string kAdviceUpdate =
    "The resulting data shown in the Parameter Forms may not be correct. Please check the ZTX web "
    "site (https://corvane.example) for a newer version of Corvane.";

// Builds the smallest image that passes a Vtr2 check of the application area: the same four bytes
// StampImageHeader writes for model 51, with every other byte zero. Callers change one byte at a
// time to reach each fault.
KeyImage Vtr2KeyImage() {
    KeyImage image{};
    image[0] = 0x20;
    image[371] = 9;
    image[501] = 0x0D;
    image[502] = 0x00;
    return image;
}

TEST(StampImageHeader, WritesTheFamilysFields) {
    struct Case {
        int model;
        std::vector<std::pair<std::size_t, std::uint8_t>> expected;
    };
    // Each case lists every offset the stamp may write. Offset 0 is the format version (0x81 is
    // the 129 that the Rpn format message quotes), and the two Rpn models differ only in byte 509.
    const Case cases[] = {
        {40, {{0, 0x01}}},
        {51, {{0, 0x20}, {371, 9}, {501, 0x0D}, {502, 0x00}}},
        {7, {{0, 0x81}, {509, 7}}},
        {8, {{0, 0x81}, {509, 8}}},
    };
    for (const Case& c : cases) {
        KeyImage image;
        // Filling with 0xEE first means that any byte the stamp writes beyond the expected ones,
        // or fails to write, shows up as a mismatch of the whole image.
        image.fill(0xEE);
        bool appValid = false;
        StampImageHeader(image, c.model, appValid);
        KeyImage expected;
        expected.fill(0xEE);
        for (auto [offset, value] : c.expected) expected[offset] = value;
        EXPECT_EQ(image, expected) << "model " << c.model;  // 508 (Rpn variant) stays untouched
        // Only the Vtr2 stamp (model 51) sets the application-valid flag.
        EXPECT_EQ(appValid, c.model == 51) << "model " << c.model;
    }
}

TEST(CheckImageHeader, MatchingImagesPassSilently) {
    for (int model : {40, 46, 50, 51, 7, 8}) {
        const KeyImage image = MakeDefaultBuffer(model, 1);
        for (bool fromKey : {false, true}) {
            const auto result = CheckImageHeader(image, model, fromKey, false, kContext);
            EXPECT_TRUE(result.messages.empty()) << model;
        }
    }
}

TEST(CheckImageHeader, ApplicationAreaWithWrongManufacturerIsABufferError) {
    KeyImage image = Vtr2KeyImage();
    image[502] = 0x01;
    // With the key flag and a previous valid flag, a changed second ID byte gives exactly one
    // critical message, and the flag comes back false although it went in true.
    const auto result = CheckImageHeader(image, 50, true, true, kContext);
    ASSERT_EQ(result.messages.size(), 1u);
    EXPECT_EQ(result.messages[0].title, "Datakey Application Specific Buffer Error");
    EXPECT_EQ(result.messages[0].text,
              "The Application Specific Buffer contents read from the Datakey does not match the "
              "ZTX Manufacturer ID number (0xD).\r\n\r\n" +
                  kAdviceUpdate);
    EXPECT_EQ(result.messages[0].icon, MessageIcon::Critical);
    EXPECT_FALSE(result.appBufferValid);
}

TEST(CheckImageHeader, LongApplicationAreaIsAProgramVersionErrorWhateverTheId) {
    // A length of 10, one more than the 9 the stamp writes, gives the same program version message
    // whether the ID at 501 is right or zero, so the ID does not decide this case.
    for (std::uint8_t id : {0x0D, 0x00}) {
        KeyImage image = Vtr2KeyImage();
        image[371] = 10;
        image[501] = id;
        const auto result = CheckImageHeader(image, 51, true, true, kContext);
        ASSERT_EQ(result.messages.size(), 1u);
        EXPECT_EQ(result.messages[0].text,
                  "The Application Specific Buffer contents read from the Datakey does not match "
                  "this version of the Corvane program (v1.0).\r\n\r\n" +
                      kAdviceUpdate);
        EXPECT_FALSE(result.appBufferValid);
    }
}

TEST(CheckImageHeader, ApplicationAreaLengthDecidesWhereTheIdIs) {
    KeyImage image = Vtr2KeyImage();
    image[371] = 5;
    image[501] = 0;
    // With length 5 the ID is read at 505..506 rather than 501..502, so clearing 501 no longer
    // matters.
    image[505] = 0x0D;
    image[506] = 0x00;
    auto result = CheckImageHeader(image, 50, true, false, kContext);
    EXPECT_TRUE(result.messages.empty());
    EXPECT_TRUE(result.appBufferValid);  // a good area makes the flag true again

    image[506] = 0x0D;
    result = CheckImageHeader(image, 50, true, true, kContext);
    EXPECT_EQ(result.messages.size(), 1u);
}

TEST(CheckImageHeader, KeyFilesNeverCheckTheApplicationArea) {
    KeyImage image = Vtr2KeyImage();
    image[371] = 12;
    // With the file flag, the area is ignored even at length 12, and the valid flag passed in
    // comes back unchanged.
    for (bool before : {false, true}) {
        const auto result = CheckImageHeader(image, 50, false, before, kContext);
        EXPECT_TRUE(result.messages.empty());
        EXPECT_EQ(result.appBufferValid, before);
    }
}

TEST(CheckImageHeader, RpnModelMismatchIsAModelVersionError) {
    KeyImage image = MakeDefaultBuffer(7, 1);
    // Both Rpn models share format version 129, so only byte 509 differs and only the model error
    // appears.
    const auto result = CheckImageHeader(image, 8, false, false, kContext);
    ASSERT_EQ(result.messages.size(), 1u);
    EXPECT_EQ(result.messages[0].title, "Datakey Model Version Error");
    EXPECT_EQ(result.messages[0].text,
              "The Datakey Monitor Model read from the Datakey (7) does not match the target model "
              "of this program (8).\r\n\r\n" +
                  kAdviceRewrite);
}

TEST(CheckImageHeader, RpnImageUnderVtrTargetIsOnlyAFormatVersionError) {
    const KeyImage image = MakeDefaultBuffer(7, 1);
    const auto result = CheckImageHeader(image, 40, true, false, kContext);
    ASSERT_EQ(result.messages.size(), 1u);
    EXPECT_EQ(result.messages[0].title, "Datakey Format Version Error");
    EXPECT_EQ(
        result.messages[0].text,
        "The Datakey Format Version read from the Datakey (129) does not match the version of "
        "this program (1).\r\n\r\n" +
            kAdviceRewrite);
}

TEST(CheckImageHeader, VtrImageUnderRpnTargetGivesFormatThenModel) {
    const KeyImage image = MakeDefaultBuffer(40, 1);
    // The Vtr default has format 1 and 0 where the Rpn model is read, so both messages appear,
    // format first.
    const auto result = CheckImageHeader(image, 8, false, false, kContext);
    ASSERT_EQ(result.messages.size(), 2u);
    EXPECT_NE(result.messages[0].text.find("(1) does not match the version of this program (129)"),
              std::string::npos);
    EXPECT_NE(
        result.messages[1].text.find("(0) does not match the target model of this program (8)"),
        std::string::npos);
}

TEST(CheckImageHeader, Vtr2KeyWithEveryFaultShowsAllInOrder) {
    KeyImage image{};
    image[371] = 3;
    // An all-zero image with length 3 fails the application area and the format check, and the
    // buffer error comes first.
    const auto result = CheckImageHeader(image, 50, true, true, kContext);
    ASSERT_EQ(result.messages.size(), 2u);
    EXPECT_EQ(result.messages[0].title, "Datakey Application Specific Buffer Error");
    EXPECT_EQ(result.messages[1].title, "Datakey Format Version Error");
}

}  // namespace
}  // namespace corvane
