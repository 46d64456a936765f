// SPDX-License-Identifier: GPL-3.0-or-later
#include "params/lack_of_signal.h"

namespace corvane {

LackOfSignal DecodeLackOfSignal(const KeyImage& image) {
    LackOfSignal m;
    // The enable set takes 4 bytes. Map i follows at kLackOfSignalFirst + 4*(i+1), so map #1
    // starts at +4 and map #4 at +16, giving 20 bytes in all.
    m.enable = ReadChannelSet(image, kLackOfSignalFirst, 4, 32);
    for (std::size_t i = 0; i < m.darkMap.size(); ++i)
        m.darkMap[i] = ReadChannelSet(image, kLackOfSignalFirst + 4 * (i + 1), 4, 32);
    return m;
}

void EncodeLackOfSignal(const LackOfSignal& model, KeyImage& image) {
    WriteChannelSet(image, kLackOfSignalFirst, 4, 32, model.enable);
    for (std::size_t i = 0; i < model.darkMap.size(); ++i)
        WriteChannelSet(image, kLackOfSignalFirst + 4 * (i + 1), 4, 32, model.darkMap[i]);
}

// Only the enable set is filled; all four dark maps keep their zero initialiser.
LackOfSignal DefaultLackOfSignal() {
    LackOfSignal m;
    m.enable = FirstChannels(32);
    return m;
}

}  // namespace corvane
