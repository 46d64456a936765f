#include "params/field_check.h"

namespace corvane {

std::size_t FieldCheckFirst(Family family) {
    return family == Family::Vtr2 ? 215 : 146;
}

FieldCheck DecodeFieldCheck(const KeyImage& image, Family family) {
    const std::size_t first = FieldCheckFirst(family);
    return {ReadChannelSet(image, first, 4, 32), ReadChannelSet(image, first + 4, 4, 32),
            ReadChannelSet(image, first + 8, 4, 32)};
}

void EncodeFieldCheck(const FieldCheck& model, Family family, KeyImage& image) {
    const std::size_t first = FieldCheckFirst(family);
    WriteChannelSet(image, first, 4, 32, model.red);
    WriteChannelSet(image, first + 4, 4, 32, model.yellow);
    WriteChannelSet(image, first + 8, 4, 32, model.green);
}

FieldCheck DefaultFieldCheck() {
    const ChannelSet all = FirstChannels(32);
    return {all, all, all};
}

}  // namespace corvane
