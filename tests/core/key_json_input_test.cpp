// SPDX-License-Identifier: GPL-3.0-or-later
// The key text format against any key export accepts, and the parser's bounds.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "keyimage/defaults.h"
#include "params/key_json.h"
#include "params/key_model.h"
#include "tests/support/key_texts.h"

namespace corvane {
namespace {

class KeyJsonAnyKey : public ::testing::TestWithParam<Family> {};

// Any image with a valid check value, whatever its bytes (but control characters in its
// texts): its export imports, to what the forms would write back; an image the forms can
// produce comes back byte for byte.
TEST_P(KeyJsonAnyKey, ExportOfEveryValidKeyImports) {
    const Family family = GetParam();
    std::mt19937 rng(77 + static_cast<int>(family));
    std::uniform_int_distribution<int> byte(0, 255);
    std::bernoulli_distribution stamped(0.5);
    for (int round = 0; round < 300; ++round) {
        KeyImage image{};
        for (auto& b : image) b = static_cast<std::uint8_t>(byte(rng));
        if (stamped(rng)) {
            bool appValid = false;
            StampImageHeader(image,
                             family == Family::Vtr    ? 40
                             : family == Family::Vtr2 ? 50
                                                      : 8,
                             appValid);
        }
        test::WithoutControlCharacters(image, family);
        SetBufferCRC(image);
        const std::string json = KeyModelToJson(DecodeKeyModel(image, family));
        const KeyJsonRead back = KeyModelFromJson(json, family);
        ASSERT_TRUE(back.model) << back.errors.front() << "\n" << json;
        const KeyImage normal = NormalisedImage(image, family);
        ASSERT_EQ(EncodeKeyModel(*back.model), normal) << json;
        // The normal form is the forms' own image: it comes back unchanged.
        const KeyJsonRead again =
            KeyModelFromJson(KeyModelToJson(DecodeKeyModel(normal, family)), family);
        ASSERT_TRUE(again.model);
        ASSERT_EQ(EncodeKeyModel(*again.model), normal);
    }
}

INSTANTIATE_TEST_SUITE_P(All, KeyJsonAnyKey,
                         ::testing::Values(Family::Vtr, Family::Vtr2, Family::Rpn),
                         [](const auto& info) { return std::string(FamilyName(info.param)); });

std::string Nested(int depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

TEST(KeyJsonParser, DepthIsBoundedAtEightLevels) {
    // Eight levels are parsed (and then refused for what they are), nine are not.
    KeyJsonRead read = KeyModelFromJson(Nested(8), Family::Vtr);
    ASSERT_EQ(read.errors.size(), 1u);
    EXPECT_EQ(read.errors[0].rfind("(top level): wrong type, a list", 0), 0u) << read.errors[0];
    read = KeyModelFromJson(Nested(9), Family::Vtr);
    ASSERT_EQ(read.errors.size(), 1u);
    EXPECT_EQ(read.errors[0],
              "[0][0][0][0][0][0][0][0]: lists and objects nested deeper than 8 "
              "levels; allowed: at most 8 levels");
    read = KeyModelFromJson("{\"a\": {\"b\": [[{\"c\": [[[[1]]]]}]]}}", Family::Vtr);
    ASSERT_EQ(read.errors.size(), 1u);
    EXPECT_EQ(read.errors[0].rfind("a.b[0][0].c[0][0][0]: lists and objects nested deeper", 0), 0u)
        << read.errors[0];
}

TEST(KeyJsonParser, RefusalsOfTheTextItself) {
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"[1e400]",
         "(file): the number 1e400 at byte 6 is too large; allowed: whole numbers "
         "within the ranges of the key's fields"},
        {"{\"a\": 1, \"b\": {\"c\": 1, \"c\": 2}}", "b.c: listed twice; allowed: each field once"},
        {std::string("{}\0{", 4),
         "(file): byte 2 is a NUL character; allowed: one JSON document, "
         "then nothing but white space"},
        // A text that is not JSON is refused in the program's words, with the place it
        // stopped being JSON, never with the parser's own message.
        {"{} {}", "(file): not JSON: line 1, column 4: more follows the JSON document"},
        {"", "(file): not JSON: the text is empty"},
        {"{\n  \"schema\": corvane\n}",
         "(file): not JSON: line 2, column 13: a character JSON does not allow there"},
        {"{\"schema\": \"\xC3\x28\"}",
         "(file): not JSON: line 1, column 14: a byte that is not "
         "UTF-8 text"},
        {"{\"schema\": ",
         "(file): not JSON: line 1, column 12: the text ends inside the JSON "
         "document"},
    };
    for (const auto& c : cases) {
        const KeyJsonRead read = KeyModelFromJson(c.text, Family::Rpn);
        EXPECT_FALSE(read.model);
        ASSERT_EQ(read.errors.size(), 1u) << c.text;
        EXPECT_EQ(read.errors[0].rfind(c.error, 0), 0u) << read.errors[0];
        EXPECT_EQ(read.errors[0].find("json.exception"), std::string::npos) << read.errors[0];
    }
    // White space around the document is fine.
    const std::string json = KeyModelToJson(DecodeKeyModel(MakeDefaultBuffer(8, 1), Family::Rpn));
    EXPECT_TRUE(KeyModelFromJson(" \n\t" + json + " \r\n", Family::Rpn).model);
}

}  // namespace
}  // namespace corvane
