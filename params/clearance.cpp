#include "params/clearance.h"

namespace corvane {

namespace {

struct Layout {
    std::size_t first;
    int bytes;
    int channels;
};

Layout LayoutOf(Family family) {
    if (family == Family::Rpn) return {64, 3, 18};
    return {95, 4, 32};
}

}  // namespace

Clearance DecodeClearance(const KeyImage& image, Family family) {
    const Layout l = LayoutOf(family);
    return {ReadChannelSet(image, l.first, l.bytes, l.channels),
            ReadChannelSet(image, l.first + l.bytes, l.bytes, l.channels)};
}

void EncodeClearance(const Clearance& model, Family family, KeyImage& image) {
    const Layout l = LayoutOf(family);
    WriteChannelSet(image, l.first, l.bytes, l.channels, model.minYellow);
    WriteChannelSet(image, l.first + l.bytes, l.bytes, l.channels, model.minYellowPlusRed);
}

Clearance DefaultClearance(Family family) {
    const ChannelSet all = FirstChannels(LayoutOf(family).channels);
    return {all, all};
}

}  // namespace corvane
