// SPDX-License-Identifier: GPL-3.0-or-later
// The key text format as import takes it in, and the round trip through it.
//
// First byte: the family (Vtr, Vtr2, Rpn) and the mode.
// - Text mode: the rest is a JSON text. Import either refuses it with at least one reason or
//   gives a model, never both; a model it gives exports to a text that imports to the same
//   image.
//   A refusal lists at most kKeyJsonMaxProblems problems and a count of the rest.
// - Image mode: the rest is a key image, any bytes. Its export imports, to the image's normal
//   form (what the forms would write back); an image that is its own normal form comes back
//   as exactly the same 512 bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/targets.h"
#include "fuzz/fuzz_input.h"
#include "keyimage/key_image.h"
#include "params/key_json.h"
#include "params/key_model.h"
#include "tests/support/key_texts.h"

using namespace corvane;

namespace {

constexpr Family kFamilies[] = {Family::Vtr, Family::Vtr2, Family::Rpn};

void RequireRoundTrip(const KeyModel& model, Family family) {
    const KeyImage image = EncodeKeyModel(model);
    fuzz::Require(CheckBufferCRC(image));
    const KeyJsonRead again = KeyModelFromJson(KeyModelToJson(model), family);
    fuzz::Require(again.model.has_value() && again.errors.empty());
    fuzz::Require(EncodeKeyModel(*again.model) == image);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input input(data, size);
    const std::uint8_t choice = input.byte();
    const Family family = kFamilies[(choice & 0x7F) % 3];
    if ((choice & 0x80) == 0) {
        fuzz::gContext = "text";
        const std::string_view text(reinterpret_cast<const char*>(input.rest()), input.restSize());
        const KeyJsonRead read = KeyModelFromJson(text, family);
        fuzz::Require(read.model.has_value() != !read.errors.empty());
        fuzz::Require(read.errors.size() <= kKeyJsonMaxProblems + 1);
        if (read.model) RequireRoundTrip(*read.model, family);
    } else {
        fuzz::gContext = "image";
        KeyImage raw = input.image();
        // A text holding a control character exports, but import refuses it by name.
        const KeyJsonRead asRead =
            KeyModelFromJson(KeyModelToJson(DecodeKeyModel(raw, family)), family);
        fuzz::Require(asRead.model.has_value() != !asRead.errors.empty());
        test::WithoutControlCharacters(raw, family);
        const KeyImage normal = NormalisedImage(raw, family);
        const KeyJsonRead read =
            KeyModelFromJson(KeyModelToJson(DecodeKeyModel(raw, family)), family);
        fuzz::Require(read.model.has_value() && read.errors.empty());
        fuzz::Require(EncodeKeyModel(*read.model) == normal);
    }
    return 0;
}
