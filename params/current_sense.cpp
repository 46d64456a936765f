// SPDX-License-Identifier: GPL-3.0-or-later
#include "params/current_sense.h"

#include <algorithm>

namespace corvane {

namespace {

constexpr std::size_t kEnableFirst = kVtrLayout.currentSenseEnable.first;
constexpr std::size_t kVtrScaleFirst = kVtrLayout.currentSenseFullScale.first;
constexpr std::size_t kVtrThresholdFirst = kVtrLayout.currentSenseThresholds.first;
constexpr std::size_t kVtr2ThresholdFirst = kVtr2Layout.currentSenseThresholds.first;
// The Vtr2 enable sets below are addressed through kEnableFirst, which comes from the Vtr layout,
// so both layouts must start their enables at the same byte. A layout change that breaks this
// fails the build here.
static_assert(kVtr2Layout.currentSenseEnable.first == kEnableFirst);

// Tenths of a milliamp per percent for the four full-scale codes.
constexpr int kFactor[4] = {25, 33, 50, 100};

}  // namespace

VtrCurrentSense DecodeVtrCurrentSense(const KeyImage& image) {
    VtrCurrentSense m;
    m.enable = ReadChannelSet(image, kEnableFirst, 4, VtrCurrentSense::kChannels);
    for (int n = 1; n <= VtrCurrentSense::kChannels; ++n) {
        // Full-scale codes are packed four to a byte, two bits each, with the lower channel in the
        // lower bits. For example, channel 6 uses byte kVtrScaleFirst + 1 and shift 2 * 1 = 2, so
        // its code is in bits 2-3.
        const std::uint8_t b = image[kVtrScaleFirst + (n - 1) / 4];
        m.fullScale[n - 1] = static_cast<std::uint8_t>((b >> (2 * ((n - 1) % 4))) & 0x03);
        m.thresholdPercent[n - 1] = image[kVtrThresholdFirst + (n - 1)];
    }
    return m;
}

void EncodeVtrCurrentSense(const VtrCurrentSense& model, KeyImage& image) {
    WriteChannelSet(image, kEnableFirst, 4, VtrCurrentSense::kChannels, model.enable);
    // The scale bytes are cleared first because the loop below only ORs codes into them. Without
    // this, bits from the previous image would mix with the new codes.
    for (std::size_t i = 0; i < kVtrLayout.currentSenseFullScale.size(); ++i)
        image[kVtrScaleFirst + i] = 0;
    for (int n = 1; n <= VtrCurrentSense::kChannels; ++n) {
        image[kVtrScaleFirst + (n - 1) / 4] |=
            static_cast<std::uint8_t>((model.fullScale[n - 1] & 0x03) << (2 * ((n - 1) % 4)));
        image[kVtrThresholdFirst + (n - 1)] =
            std::min(model.thresholdPercent[n - 1], VtrCurrentSense::kMaxThreshold);
    }
}

VtrCurrentSense DefaultVtrCurrentSense() {
    VtrCurrentSense m;
    m.fullScale.fill(kFullScale100);
    m.thresholdPercent.fill(25);
    return m;
}

int ThresholdTenthMilliamps(std::uint8_t fullScaleCode, std::uint8_t thresholdPercent) {
    // The mask keeps any code inside kFactor. For example, code 3 and 25 % give 25 * 100 = 2500
    // tenths, which is 250 mA.
    return thresholdPercent * kFactor[fullScaleCode & 0x03];
}

std::string ThresholdAmpsText(std::uint8_t fullScaleCode, std::uint8_t thresholdPercent) {
    // Values are never negative, so half away from zero is half up.
    const int milliamps = (ThresholdTenthMilliamps(fullScaleCode, thresholdPercent) + 5) / 10;
    std::string fraction = std::to_string(milliamps % 1000);
    // This pads the thousandths to three digits (8 becomes "008") so the decimal point keeps its
    // place.
    fraction.insert(0, 3 - fraction.size(), '0');
    return std::to_string(milliamps / 1000) + "." + fraction;
}

std::uint16_t DecodeNoLoadThreshold(std::uint8_t code) {
    // Code 121 gives 121 * 16 - 1800 = 136 and code 255 gives 2280. Milliamp values from 121 to
    // 135 therefore have no code.
    return code <= 120 ? code : static_cast<std::uint16_t>(code * 16 - 1800);
}

std::uint8_t EncodeNoLoadThreshold(unsigned milliamps) {
    if (milliamps <= 120) return static_cast<std::uint8_t>(milliamps);
    // Encoding floors the result: 2200 gives 4000 / 16 = 250, which decodes back to 2200. A value
    // off the grid decodes to the grid point below it.
    return static_cast<std::uint8_t>(std::min((milliamps + 1800) / 16, 255u));
}

unsigned SnapNoLoadThreshold(unsigned milliamps) {
    unsigned v = std::min(milliamps, kMaxNoLoadThresholdMa);
    if (v <= 120) return v;
    // Nearest n to (v + 1800) / 16, ties to even, in integers.
    const unsigned sum = v + 1800;
    unsigned n = sum / 16;
    const unsigned rest = sum % 16;
    // Worked examples: 130 gives sum 1930, n 120 and rest 10, which rounds up to 121 and returns
    // 136. 144 gives n 121 and rest 8; n is odd, so it rounds to 122 and returns 152. 128 gives n
    // 120 and rest 8; n is even, so it returns 120.
    if (rest > 8 || (rest == 8 && n % 2 == 1)) ++n;
    return n * 16 - 1800;
}

Vtr2CurrentSense DecodeVtr2CurrentSense(const KeyImage& image) {
    Vtr2CurrentSense m;
    for (std::size_t c = 0; c < 3; ++c) {
        // The three colours sit in Colour order (red, yellow, green). Each has a 4-byte enable set
        // and a run of 32 threshold codes, laid out one after another.
        m.enable[c] = ReadChannelSet(image, kEnableFirst + 4 * c, 4, 32);
        for (int n = 1; n <= Vtr2CurrentSense::kChannels; ++n)
            m.thresholdMa[c][n - 1] =
                DecodeNoLoadThreshold(image[kVtr2ThresholdFirst + 32 * c + n - 1]);
    }
    return m;
}

void EncodeVtr2CurrentSense(const Vtr2CurrentSense& model, KeyImage& image) {
    for (std::size_t c = 0; c < 3; ++c) {
        WriteChannelSet(image, kEnableFirst + 4 * c, 4, 32, model.enable[c]);
        for (int n = 1; n <= Vtr2CurrentSense::kChannels; ++n)
            image[kVtr2ThresholdFirst + 32 * c + n - 1] =
                EncodeNoLoadThreshold(model.thresholdMa[c][n - 1]);
    }
}

Vtr2CurrentSense DefaultVtr2CurrentSense(const Vtr2CurrentSense& current, int chMax) {
    Vtr2CurrentSense m = current;
    // A negative chMax enables nothing, and a chMax above 32 covers all channels.
    const int count = std::clamp(chMax, 0, Vtr2CurrentSense::kChannels);
    for (std::size_t c = 0; c < 3; ++c) {
        // The OR keeps every channel that `current` already had enabled. Thresholds are rewritten
        // only for channels 1 to count.
        m.enable[c] |= FirstChannels(count);
        for (int n = 1; n <= count; ++n) m.thresholdMa[c][n - 1] = kDefaultNoLoadThresholdMa;
    }
    return m;
}

}  // namespace corvane
