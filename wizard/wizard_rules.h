// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "app/targets.h"
#include "keyimage/key_image.h"
#include "params/channel_set.h"
#include "params/fya.h"

namespace corvane {

// The setup wizard's pages: 0 introduction, 1 warranty disclaimer, 2 unit configuration,
// 3 flashing yellow arrow pairs, 4 unused, 5 pedestrian and 6 two-section turn channels,
// 7 finished.
inline constexpr int kWizardPages = 8;
inline constexpr int kWizardFirstPage = 0;
inline constexpr int kWizardLastPage = 7;

// Page 3 has no place in the Rpn family (its arrows are chosen on page 2), page 4 none in the
// Vtr2 family (its unused channels are the ones not enabled on page 2).
bool WizardPageShown(Family family, int page);
// The page Next (direction 2) or Back (direction 1) leads to from `current`, passing over a
// page the family skips; `current` itself at either end.
int WizardTargetPage(Family family, int current, int direction);

// What the wizard collected, in the names the derivation uses.
struct WizardAnswers {
    ChannelSet PresentChannels = 0;
    ChannelSet FyaChannels = 0;
    ChannelSet UnusedChannels = 0;
    ChannelSet PedChannels = 0;
    ChannelSet TurnGYChannels = 0;
    bool DontWalkMonitored = true;
    std::array<std::uint8_t, 4> AssemblyConfig{14, 0, 0, 0};  // Vtr only
    int RpnFyaOption = 0;                                     // Rpn only: page 2's option 0 to 2
};

// --- page 2, Vtr: the output assembly configurations -----------------------------------------
struct AssemblyOption {
    std::array<std::string_view, 4> labels;  // what the four assembly positions show
    std::array<std::uint8_t, 4> config;      // output assembly bytes 172 to 175
    int channels;                            // channels 1 to this many are present
};
inline constexpr int kAssemblyOptions = 10;
const std::array<AssemblyOption, kAssemblyOptions>& AssemblyOptions();
// The option that describes the image's assembly bytes (172 to 175), position 1 first. Bytes
// that match none of the configurations give option 0, the configuration of a new image.
int PreselectAssembly(const KeyImage& image);

// --- page 2, Rpn: the flashing-yellow-arrow byte (offset 122) ---------------------------------
inline constexpr std::size_t kRpnFyaOffset = kRpnLayout.fyaByte.first;
struct RpnFyaAnswer {
    int option = 0;               // 0 FYA, 1 FYAC, 2 FYAC MODE H
    std::array<bool, 4> pairs{};  // pair boxes 0 to 3
    bool operator==(const RpnFyaAnswer&) const = default;
};
RpnFyaAnswer ReadRpnFyaAnswer(const KeyImage& image);
// The two channels of pair box k (0 to 3) under an option.
std::array<int, 2> RpnFyaPairChannels(int option, int k);
// Leaving page 2: writes offset 122 whole (the flash-rate fault disable bit is cleared) and
// returns the channels of the checked pairs, which become the arrow channels.
ChannelSet WriteRpnFyaAnswer(KeyImage& image, const RpnFyaAnswer& answer);

// --- page 2, Vtr2: channel enable (offsets 241 to 244) ----------------------------------------
ChannelSet ReadVtr2ChannelEnable(const KeyImage& image);

// --- page 3, Vtr and Vtr2: the pair editors ---------------------------------------------------
// The pairs as the editors show them: protected and opposing channels above 32 read as none.
FyaAssignments ReadFyaAnswer(const KeyImage& image, Family family);
// Leaving page 3: writes every pair's three bytes and returns the OLP and protected channels of
// the enabled pairs, which the arrow channels gain.
ChannelSet WriteFyaAnswer(KeyImage& image, Family family, const FyaAssignments& pairs);

// --- pages 4 to 6 -----------------------------------------------------------------------------
// The channels whose boxes are enabled when page 4, 5 or 6 opens; every other box is cleared.
ChannelSet RoleCandidates(Family family, int page, const WizardAnswers& answers);

// --- Finish -----------------------------------------------------------------------------------
// Derives the category bytes of the family from the answers and the arrow pairs already in the
// image, then sets the check value. Bytes the wizard does not derive keep their values.
void CreateBuffer(KeyImage& image, Family family, const WizardAnswers& answers);

}  // namespace corvane
