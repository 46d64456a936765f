// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "keyimage/key_image.h"
#include "params/channel_set.h"

namespace corvane {

// Vtr current sense, offsets 107 to 145, channels 1 to 28: an enable, a full-scale code and
// a threshold in percent of full scale per channel.
struct VtrCurrentSense {
    static constexpr int kChannels = 28;
    static constexpr std::uint8_t kMaxThreshold = 95;

    ChannelSet enable = 0;                                   // bits 4-7 of 110 written 0
    std::array<std::uint8_t, kChannels> fullScale{};         // code 0 to 3, [n - 1]
    std::array<std::uint8_t, kChannels> thresholdPercent{};  // as stored, [n - 1]
    bool operator==(const VtrCurrentSense&) const = default;
};

// Full-scale codes: 0 = 0.25 A, 1 = 0.33 A, 2 = 0.50 A, 3 = 1.0 A.
enum FullScaleCode : std::uint8_t {
    kFullScale025 = 0,
    kFullScale033 = 1,
    kFullScale050 = 2,
    kFullScale100 = 3
};

VtrCurrentSense DecodeVtrCurrentSense(const KeyImage& image);
// A threshold above 95 % is written as 95: the byte never leaves the monitor's range.
void EncodeVtrCurrentSense(const VtrCurrentSense& model, KeyImage& image);
// No channel enabled, full scale 1.0 A and 25 % everywhere.
VtrCurrentSense DefaultVtrCurrentSense();

// The current a threshold stands for, in tenths of a milliamp (percent x 25, 33, 50 or 100
// for codes 0 to 3), and as text in amperes with three decimals ("0.008"), rounded half
// away from zero in integer arithmetic.
int ThresholdTenthMilliamps(std::uint8_t fullScaleCode, std::uint8_t thresholdPercent);
std::string ThresholdAmpsText(std::uint8_t fullScaleCode, std::uint8_t thresholdPercent);

// Vtr2 current sense, offsets 107 to 214: per channel (1 to 32) and colour a no-load enable
// and a no-load threshold, stored as a one-byte code and held here in milliamps.
struct Vtr2CurrentSense {
    static constexpr int kChannels = 32;
    enum Colour { kRed = 0, kYellow = 1, kGreen = 2 };

    std::array<ChannelSet, 3> enable{};                                 // [colour]
    std::array<std::array<std::uint16_t, kChannels>, 3> thresholdMa{};  // [colour][n - 1]
    bool operator==(const Vtr2CurrentSense&) const = default;
};

// Threshold code: 0 to 120 are milliamps, 121 to 255 are code x 16 - 1800 mA.
std::uint16_t DecodeNoLoadThreshold(std::uint8_t code);
// v <= 120 gives v; above, (v + 1800) / 16 with the fraction dropped, at most 255.
std::uint8_t EncodeNoLoadThreshold(unsigned milliamps);
// What a threshold box makes of an entry on leaving it: above 2200 it becomes 2200 (the
// caller shows its message); then above 120 the value moves to the nearest point of the
// 16 mA grid, ties to even.
unsigned SnapNoLoadThreshold(unsigned milliamps);
inline constexpr unsigned kMaxNoLoadThresholdMa = 2200;

Vtr2CurrentSense DecodeVtr2CurrentSense(const KeyImage& image);
void EncodeVtr2CurrentSense(const Vtr2CurrentSense& model, KeyImage& image);
// The default button: channels 1 to chMax enabled in all three colours with 20 mA;
// channels above chMax keep what `current` holds.
Vtr2CurrentSense DefaultVtr2CurrentSense(const Vtr2CurrentSense& current, int chMax);
inline constexpr std::uint16_t kDefaultNoLoadThresholdMa = 20;

}  // namespace corvane
