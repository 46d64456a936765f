#include "params/yellow_disable.h"

namespace corvane {

namespace {

std::size_t FirstOffset(Family family) {
    return family == Family::Rpn ? 70 : 103;
}
int Bytes(Family family) {
    return family == Family::Rpn ? 3 : 4;
}

}  // namespace

int YellowDisableChannels(Family family) {
    switch (family) {
        case Family::Vtr:
            return 28;
        case Family::Rpn:
            return 18;
        default:
            return 32;
    }
}

YellowDisable DecodeYellowDisable(const KeyImage& image, Family family) {
    return {
        ReadChannelSet(image, FirstOffset(family), Bytes(family), YellowDisableChannels(family))};
}

void EncodeYellowDisable(const YellowDisable& model, Family family, KeyImage& image) {
    WriteChannelSet(image, FirstOffset(family), Bytes(family), YellowDisableChannels(family),
                    model.channels);
}

}  // namespace corvane
