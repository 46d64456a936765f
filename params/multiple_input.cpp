#include "params/multiple_input.h"

namespace corvane {

namespace {

struct Layout {
    std::size_t first;
    int bytes;
    int channels;
};

Layout LayoutOf(Family family) {
    if (family == Family::Rpn) return {55, 3, 18};
    return {83, 4, 32};
}

}  // namespace

MultipleInput DecodeMultipleInput(const KeyImage& image, Family family) {
    const Layout l = LayoutOf(family);
    MultipleInput m;
    m.greenYellow = ReadChannelSet(image, l.first, l.bytes, l.channels);
    m.yellowRed = ReadChannelSet(image, l.first + l.bytes, l.bytes, l.channels);
    m.greenRed = ReadChannelSet(image, l.first + 2 * l.bytes, l.bytes, l.channels);
    return m;
}

void EncodeMultipleInput(const MultipleInput& model, Family family, KeyImage& image) {
    const Layout l = LayoutOf(family);
    WriteChannelSet(image, l.first, l.bytes, l.channels, model.greenYellow);
    WriteChannelSet(image, l.first + l.bytes, l.bytes, l.channels, model.yellowRed);
    WriteChannelSet(image, l.first + 2 * l.bytes, l.bytes, l.channels, model.greenRed);
}

MultipleInput DefaultMultipleInput(Family family) {
    const ChannelSet all = FirstChannels(LayoutOf(family).channels);
    return {all, all, all};
}

}  // namespace corvane
