// SPDX-License-Identifier: GPL-3.0-or-later
#include "params/fya.h"

#include "keyimage/defaults.h"

namespace corvane {

namespace {

constexpr std::uint8_t kMaxChannel = 32;

std::uint8_t ChannelOrNone(std::uint8_t channel) {
    // A channel above 32 is written as 0 (none). Callers OR bit 6 in separately, so the flag is
    // kept either way.
    return channel <= kMaxChannel ? channel : 0;
}

}  // namespace

int FyaPairCount(Family family) {
    switch (family) {
        case Family::Vtr:
            return 6;
        case Family::Vtr2:
            return 8;
        default:
            return 0;
    }
}

FyaOffsets FyaPairOffsets(Family family, int pair) {
    // Every family other than Vtr uses the Vtr2 layout. Decode and encode only call this for pairs
    // below FyaPairCount, which is 0 for other families.
    const KeyLayout& layout = family == Family::Vtr ? kVtrLayout : kVtr2Layout;
    // Pairs 7 and 8 keep their bytes third byte first.
    if (family != Family::Vtr && (pair == 7 || pair == 8)) {
        const ByteRange bytes = pair == 7 ? layout.fyaPair7 : layout.fyaPair8;
        // For pairs 7 and 8 the OLP byte is the range's last byte, protected is the byte after the
        // first, and opposing is the first byte.
        return {bytes.last, bytes.first + 1, bytes.first};
    }
    const std::size_t k = static_cast<std::size_t>(pair - 1);
    // Pairs 1 to 6 take byte k of three parallel runs. For example, pair 3 uses first + 2 in each
    // run.
    return {layout.fyaFirstBytes.first + k, layout.fyaSecondBytes.first + k,
            layout.fyaThirdBytes.first + k};
}

FyaAssignments DecodeFya(const KeyImage& image, Family family) {
    FyaAssignments m;
    m.pairCount = FyaPairCount(family);
    for (int k = 1; k <= m.pairCount; ++k) {
        const FyaOffsets o = FyaPairOffsets(family, k);
        const std::uint8_t olp = image[o.olp];
        const std::uint8_t prot = image[o.protectedChannel];
        const std::uint8_t opp = image[o.opposing];
        FyaPair& p = m.pairs[k - 1];
        // The channel is stored minus one in five bits, so the decoded value is always 1 to 32.
        // For example, a stored 0x25 reads as channel 6 with the enabled bit set.
        p.olpChannel = static_cast<std::uint8_t>((olp & 0x1F) + 1);
        p.enabled = (olp & 0x20) != 0;
        p.flashRateDetect = (olp & 0x40) != 0;
        // Six bits are read, so stored values from 33 to 63 come through unchanged for a report.
        // EncodeFya writes them back as 0.
        p.protectedChannel = prot & 0x3F;
        p.redYellowEnable = (prot & 0x40) != 0;
        p.opposingChannel = opp & 0x3F;
        p.yellowTrapDetect = (opp & 0x40) != 0;
    }
    return m;
}

void EncodeFya(const FyaAssignments& model, Family family, KeyImage& image) {
    const int count = FyaPairCount(family);
    for (int k = 1; k <= count; ++k) {
        const FyaOffsets o = FyaPairOffsets(family, k);
        const FyaPair& p = model.pairs[k - 1];
        // An OLP channel outside 1 to 32 is written as field value 0, which decodes as channel 1.
        const int olp = p.olpChannel >= 1 && p.olpChannel <= kMaxChannel ? p.olpChannel - 1 : 0;
        image[o.olp] = static_cast<std::uint8_t>(olp | (p.enabled ? 0x20 : 0) |
                                                 (p.flashRateDetect ? 0x40 : 0));
        image[o.protectedChannel] = static_cast<std::uint8_t>(ChannelOrNone(p.protectedChannel) |
                                                              (p.redYellowEnable ? 0x40 : 0));
        image[o.opposing] = static_cast<std::uint8_t>(ChannelOrNone(p.opposingChannel) |
                                                      (p.yellowTrapDetect ? 0x40 : 0));
    }
}

FyaAssignments DefaultFya(Family family) {
    const int model = family == Family::Vtr2 ? 50 : 40;
    // The defaults are read out of the default buffer by the normal decoder, so they always agree
    // with the default image.
    return DecodeFya(MakeDefaultBuffer(model, 0), family);
}

}  // namespace corvane
