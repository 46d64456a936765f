// SPDX-License-Identifier: GPL-3.0-or-later
#include "params/channels.h"

#include <array>
#include <string_view>

#include "app/targets.h"

namespace corvane {

namespace {

// Indexed by channel minus 1. For example, channel 5 gets " 2P" and channel 13 gets "olA".
constexpr std::array<std::string_view, 14> kVtr2Labels = {"ph1", "ph5", "ph2", "ph6", " 2P",
                                                          " 6P", "ph3", "ph7", "ph4", "ph8",
                                                          " 4P", " 8P", "olA", "olB"};
// Used for every family other than Vtr2, Rpn included.
constexpr std::array<std::string_view, 12> kOtherLabels = {" 1", " 2", "2P", " 3", " 4", "4P",
                                                           " 5", " 6", "6P", " 7", " 8", "8P"};

}  // namespace

// Falls back to the number when labels are off, n is below 1 or n is past the table. For example,
// Vtr2 channel 15 gives "15", and another family's channel 13 gives "13".
std::string ChannelLabel(int n, bool phasePedLabels, int targetModel) {
    if (phasePedLabels && n >= 1) {
        if (FamilyOf(targetModel) == Family::Vtr2) {
            if (n <= static_cast<int>(kVtr2Labels.size())) return std::string(kVtr2Labels[n - 1]);
        } else if (n <= static_cast<int>(kOtherLabels.size())) {
            return std::string(kOtherLabels[n - 1]);
        }
    }
    return std::to_string(n);
}

std::string ChannelCaption(int n, bool phasePedLabels, int targetModel) {
    switch (FamilyOf(targetModel)) {
        case Family::Rpn:
            return std::to_string(n);
        case Family::Vtr2: {
            std::string label = ChannelLabel(n, phasePedLabels, targetModel);
            // Strips only leading blanks, so " 2P" becomes "2P".
            label.erase(0, label.find_first_not_of(' '));
            return label;
        }
        default:
            return ChannelLabel(n, phasePedLabels, targetModel);
    }
}

// Both outputs are cleared first, so an n of 0 or above 32 leaves them 0. For example, n = 20
// gives high = 1 << 3 = 8, and n = 16 gives low = 32768.
void ChannelMask(std::uint8_t n, std::int32_t& low, std::int32_t& high) {
    low = 0;
    high = 0;
    if (n >= 1 && n <= 16) {
        low = 1 << (n - 1);
    } else if (n >= 17 && n <= 32) {
        high = 1 << (n - 17);
    }
}

}  // namespace corvane
