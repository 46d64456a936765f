// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One key image per kind of parameter-check finding and family, with where the finding must
// lead: the rule (its help topic), the form and control where it is fixed, and the channels
// its line names. The core tests check the findings against it, the window tests open the
// form and the topic of each.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "keyimage/key_image.h"

namespace corvane::testing {

// One expected finding. `model` is the model number the check runs as. `image` is the key that
// raises the finding. `rule` is the help topic expected. `form` and `control` are where the
// finding leads; `control` is empty when it leads only to the form. `channels` are the channel
// numbers its line names, in the order listed.
struct CheckRuleCase {
    std::string name;
    int model = 0;
    KeyImage image{};
    std::string rule;
    std::string form;
    std::string control;
    std::vector<int> channels;
};

// Test names print the case's name, not its 512 bytes.
inline void PrintTo(const CheckRuleCase& c, std::ostream* os) {
    *os << c.name;
}

namespace check_cases {

// Offsets written out here independently of the code under test.
constexpr std::size_t kVtrAmu = 172;
constexpr std::size_t kLos = 63;
constexpr std::size_t kMinYellow = 95;
constexpr std::size_t kMinYellowRed = 99;
constexpr std::size_t kYellowDisable = 103;
constexpr std::size_t kVtrCurrentSense = 107;
// Each field-check array holds one bit per channel, four bytes apart, so 32 channels fit. The
// control for channel n in array k is chkIEnable(3 * (n - 1) + k).
constexpr std::size_t kVtrFieldCheck[3] = {146, 150, 154};
constexpr std::size_t kVtr2FieldCheck[3] = {215, 219, 223};
constexpr std::size_t kVtrVirtual = 160;
constexpr std::size_t kVtr2Virtual = 229;
constexpr std::size_t kVtr2SwitchPack = 241;
// Each FYA array has one byte per pair and is six bytes long, so pair p is at offset p - 1. The
// low five bits of the OLP byte hold the channel minus one (9 is channel 10).
constexpr std::size_t kVtrFya[3] = {284, 290, 296};   // OLP, protected, opposing of pair 1
constexpr std::size_t kVtr2Fya[3] = {353, 359, 365};  // same for Vtr2
constexpr std::size_t kRpnComm1 = 76;
constexpr std::size_t kRpnMinYellow = 64;
constexpr std::size_t kRpnMinYellowRed = 67;
constexpr std::size_t kRpnYellowDisable = 70;
// A code sits in bits 5 to 7 and a number in the low five bits. kRed and kFyaEnable share bit 5
// but go into different bytes.
constexpr std::uint8_t kRed = 1 << 5, kYellow = 2 << 5, kGreen = 3 << 5;
constexpr std::uint8_t kFyaEnable = 1 << 5, kTrapDetect = 1 << 6;

// Channel n sets bit (n - 1) % 8 of byte first + (n - 1) / 8. Channel 29 sets byte first + 3, bit
// 4. Bits are OR-ed, so repeated calls add channels and never clear any.
inline void SetChannels(KeyImage& image, std::size_t first, std::initializer_list<int> channels) {
    for (int n : channels)
        image[first + static_cast<std::size_t>((n - 1) / 8)] |=
            static_cast<std::uint8_t>(1u << ((n - 1) % 8));
}

// Counts pairs row by row in the upper triangle of 32 channels and needs a < b. The rows before a
// hold (a - 1)(64 - a) / 2 pairs. (1, 13) gives 0 + 11 = 11, (2, 30) gives 31 + 27 = 58, and (20,
// 31) gives 418 + 10 = 428.
inline int PairIndex(int a, int b) {
    return (a - 1) * (64 - a) / 2 + (b - a - 1);
}

// The pair bits start at byte 1, after byte 0, which the format-version cases change. Pair (1,
// 13), index 11, is byte 2, bit 3.
inline void SetPair(KeyImage& image, int a, int b) {
    const int k = PairIndex(a, b);
    image[static_cast<std::size_t>(1 + k / 8)] |= static_cast<std::uint8_t>(1 << (k % 8));
}

// A Vtr image that gives no finding: 28 monitored channels (assemblies 14, 0, 14, 0).
inline KeyImage CleanVtr() {
    KeyImage image{};
    // Format byte 1 for Vtr; the Vtr format-version case sets it to 0.
    image[0] = 1;
    image[kVtrAmu] = 14;
    image[kVtrAmu + 2] = 14;
    return image;
}

// A Vtr2 image that gives no finding: switch packs on channels 1 to 28.
inline KeyImage CleanVtr2() {
    KeyImage image{};
    // Format byte 32 for Vtr2; the format-version case sets it to 1.
    image[0] = 32;
    // Channels 29 and up are left without a switch pack, which the HDSP and FYA channel cases rely
    // on.
    for (int n = 1; n <= 28; ++n) SetChannels(image, kVtr2SwitchPack, {n});
    return image;
}

inline KeyImage CleanRpn() {
    KeyImage image{};
    // Format byte 129, plus a nonzero Comm 1 byte; the comm-port case clears that byte.
    image[0] = 129;
    image[kRpnComm1] = 16;
    return image;
}

// Builds the object name of one element of a control array, so Box("chkCh", 11) is "chkCh(11)".
// These are the names the window tests look up.
inline std::string Box(const char* array, int index) {
    return std::string(array) + "(" + std::to_string(index) + ")";
}

}  // namespace check_cases

// Every kind of finding of every family's check, at least once.
inline std::vector<CheckRuleCase> CheckRuleCases() {
    using namespace check_cases;
    std::vector<CheckRuleCase> cases;
    // Takes each argument by value and moves the strings and channels into the new case, so
    // callers can pass temporaries.
    const auto add = [&](std::string name, int model, const KeyImage& image, std::string rule,
                         std::string form, std::string control, std::vector<int> channels) {
        cases.push_back({std::move(name), model, image, std::move(rule), std::move(form),
                         std::move(control), std::move(channels)});
    };
    // Rpn cases run as model 7, except the comm-port case, which needs model 8.
    constexpr int kVtr = 40, kVtr2 = 50, kRpn = 7;

    // ---- Vtr ----
    KeyImage i = CleanVtr();
    i[0] = 0;
    add("VtrFormatVersion", kVtr, i, "check-format-version", "frmVtrUnitData", "", {});
    i = CleanVtr();
    // The third assembly goes from 14 to 7, so the monitored count no longer matches the clean 28.
    i[kVtrAmu + 2] = 7;
    add("VtrAmu", kVtr, i, "check-amu-configuration", "frmVtrUnitData", "optAMU1(0)", {});
    i = CleanVtr();
    // Assemblies 6, 6, 0 monitor 12 channels, so a permissive between channels 1 and 13 names an
    // unmonitored channel. Its check box is chkCh(11).
    i[kVtrAmu] = 6, i[kVtrAmu + 1] = 6, i[kVtrAmu + 2] = 0;
    SetPair(i, 1, 13);
    add("VtrPermissive", kVtr, i, "check-permissive-unmonitored", "frmVtrPermissives",
        Box("chkCh", PairIndex(1, 13)), {1, 13});
    i = CleanVtr();
    i[kVtrAmu + 2] = 0;  // channels 1 to 14
    // The source is channel 20, outside the 14 monitored channels. The finding names 30 first,
    // then 20.
    i[kVtrVirtual + 3] = kRed | 20;
    add("VtrSourceUnmonitored", kVtr, i, "check-virtual-source-unmonitored", "frmVtrVirtual",
        Box("cmbSource", 3), {30, 20});
    i = CleanVtr();
    i[kVtrVirtual + 3] = kRed | 5;
    SetChannels(i, kLos, {5});
    add("VtrSourceLackOfSignal", kVtr, i, "check-virtual-source-lack-of-signal", "frmVtrLOS",
        Box("chkEnableCh", 4), {5, 30});
    i = CleanVtr();
    i[kVtrVirtual + 3] = kRed | 5;
    SetChannels(i, kVtrCurrentSense, {5});
    add("VtrSourceCurrentSense", kVtr, i, "check-virtual-source-current-sense",
        "frmVtrCurrentSense", Box("chkEnable", 4), {5, 30});
    i = CleanVtr();
    SetChannels(i, kLos, {29});
    add("VtrUnassignedLackOfSignal", kVtr, i, "check-virtual-unassigned-lack-of-signal",
        "frmVtrLOS", Box("chkEnableCh", 28), {29});
    i = CleanVtr();
    i[kVtrVirtual + 5] = kGreen | 7;
    SetChannels(i, kVtrFieldCheck[2], {7});
    // Channel 7 is index 6 and array 2 gives the last slot, so the box is 3 * 6 + 2 = 20.
    add("VtrSourceFieldCheck", kVtr, i, "check-virtual-source-field-check", "frmVtrFieldCheck",
        Box("chkIEnable", 3 * 6 + 2), {7, 30});
    i = CleanVtr();
    i[kVtrVirtual + 4] = kYellow | 5;
    SetChannels(i, kYellowDisable, {5});
    SetChannels(i, kMinYellowRed, {5});
    add("VtrSourceYellowDisabled", kVtr, i, "check-virtual-source-yellow-disabled",
        "frmVtrYellowDisable", Box("chkEnableCh", 4), {5, 30});
    i = CleanVtr();
    SetChannels(i, kVtrFieldCheck[2], {31});
    add("VtrUnassignedFieldCheck", kVtr, i, "check-virtual-unassigned-field-check",
        "frmVtrFieldCheck", Box("chkIEnable", 3 * 30 + 2), {31});
    i = CleanVtr();
    SetChannels(i, kYellowDisable, {3});
    SetChannels(i, kMinYellow, {3});
    SetChannels(i, kMinYellowRed, {3});
    // Clearance boxes for the minimum yellow use chkEnableCh(channel - 1), so channel 3 is 2. The
    // yellow-red block starts 32 later, so the next case expects 34.
    add("VtrYellowClearance", kVtr, i, "check-yellow-disable-clearance", "frmVtrClearance",
        Box("chkEnableCh", 2), {3});
    i = CleanVtr();
    SetChannels(i, kYellowDisable, {3});
    add("VtrYellowRedClearance", kVtr, i, "check-yellow-disable-red-clearance", "frmVtrClearance",
        Box("chkEnableCh", 34), {3});
    i = CleanVtr();
    SetChannels(i, kYellowDisable, {3});
    SetChannels(i, kMinYellowRed, {3});
    // The same yellow-disabled channel, now with the middle field-check array: chkIEnable(3 * 2 +
    // 1).
    SetChannels(i, kVtrFieldCheck[1], {3});
    add("VtrYellowFieldCheck", kVtr, i, "check-yellow-disable-field-check", "frmVtrFieldCheck",
        Box("chkIEnable", 3 * 2 + 1), {3});
    i = CleanVtr();
    i[kVtrAmu + 2] = 0;                  // channels 1 to 14
    i[kVtrFya[0] + 1] = kFyaEnable | 9;  // pair 2, OLP channel 10
    // The protected channel 20 lies outside channels 1 to 14, and the finding names only 20.
    i[kVtrFya[1] + 1] = 20;
    add("VtrFyaChannel", kVtr, i, "check-fya-channel-enabled", "frmVtrFYA", Box("cmbGAchannel", 1),
        {20});
    i = CleanVtr();
    // Pair 1 is enabled with OLP channel 1 and has trap detect set, but no opposing through
    // channel.
    i[kVtrFya[0]] = kFyaEnable | 0;
    i[kVtrFya[2]] = kTrapDetect;
    add("VtrFyaOpposingNone", kVtr, i, "check-fya-opposing-none", "frmVtrFYA",
        Box("cmbOppThruchannel", 0), {});

    // ---- Vtr2 ----
    i = CleanVtr2();
    i[0] = 1;
    add("Vtr2FormatVersion", kVtr2, i, "check-format-version", "frmVtr2UnitData", "", {});
    i = CleanVtr2();
    // Pairs whose first channel is 2 are on the first permissives form, while the pair with first
    // channel 20 below is on the second.
    SetPair(i, 2, 30);
    add("Vtr2PermissiveLowRows", kVtr2, i, "check-permissive-unmonitored", "frmVtr2Permissives1",
        Box("chkCh", PairIndex(2, 30)), {2, 30});
    i = CleanVtr2();
    SetPair(i, 20, 31);
    add("Vtr2PermissiveHighRows", kVtr2, i, "check-permissive-unmonitored", "frmVtr2Permissives2",
        Box("chkCh", PairIndex(20, 31)), {20, 31});
    i = CleanVtr2();
    SetChannels(i, kVtr2SwitchPack, {29});
    // The virtual source is channel 29, which the clean image gives no switch pack.
    i[kVtr2Virtual + 1] = kYellow | 1;
    add("Vtr2VirtualHdsp", kVtr2, i, "check-virtual-hdsp-enabled", "frmVtr2Virtual",
        Box("cmbSource", 1), {29});
    i = CleanVtr2();
    SetChannels(i, kLos, {29});
    add("Vtr2UnassignedLackOfSignal", kVtr2, i, "check-virtual-unassigned-lack-of-signal",
        "frmVtr2LOS", Box("chkEnableCh", 28), {29});
    i = CleanVtr2();
    i[kVtr2Virtual + 3] = kRed | 5;
    SetChannels(i, kVtr2FieldCheck[0], {5});
    // In Vtr2 the field-check control index is 3 * (channel - 1) + array, so channel 5 in array 0
    // is 12.
    add("Vtr2SourceFieldCheck", kVtr2, i, "check-virtual-source-field-check", "frmVtr2FieldCheck",
        Box("chkIEnable", 3 * 4), {5, 30});
    i = CleanVtr2();
    i[kVtr2Virtual + 4] = kYellow | 5;
    SetChannels(i, kYellowDisable, {5});
    SetChannels(i, kMinYellowRed, {5});
    add("Vtr2SourceYellowDisabled", kVtr2, i, "check-virtual-source-yellow-disabled",
        "frmVtr2YellowDisable", Box("chkEnableCh", 4), {5, 30});
    i = CleanVtr2();
    SetChannels(i, kVtr2FieldCheck[0], {32});
    add("Vtr2UnassignedFieldCheck", kVtr2, i, "check-virtual-unassigned-field-check",
        "frmVtr2FieldCheck", Box("chkIEnable", 3 * 31), {32});
    i = CleanVtr2();
    SetChannels(i, kYellowDisable, {3});
    SetChannels(i, kMinYellow, {3});
    SetChannels(i, kMinYellowRed, {3});
    add("Vtr2YellowClearance", kVtr2, i, "check-yellow-disable-clearance", "frmVtr2Clearance",
        Box("chkEnableCh", 2), {3});
    i = CleanVtr2();
    SetChannels(i, kYellowDisable, {30});
    // Channel 30 lands in the yellow-red block: 32 + 29.
    add("Vtr2YellowRedClearance", kVtr2, i, "check-yellow-disable-red-clearance",
        "frmVtr2Clearance", Box("chkEnableCh", 32 + 29), {30});
    i = CleanVtr2();
    SetChannels(i, kYellowDisable, {3});
    SetChannels(i, kMinYellowRed, {3});
    SetChannels(i, kVtr2FieldCheck[1], {3});
    add("Vtr2YellowFieldCheck", kVtr2, i, "check-yellow-disable-field-check", "frmVtr2FieldCheck",
        Box("chkIEnable", 3 * 2 + 1), {3});
    i = CleanVtr2();
    i[kVtr2Fya[0]] = kFyaEnable | 29;  // OLP channel 30, no switch pack
    add("Vtr2FyaChannel", kVtr2, i, "check-fya-channel-enabled", "frmVtr2FYA",
        Box("cmbOLPchannel", 0), {30});
    i = CleanVtr2();
    i[kVtr2Fya[0] + 5] = kFyaEnable | 0;  // pair 6
    i[kVtr2Fya[2] + 5] = kTrapDetect;
    add("Vtr2FyaOpposingNone", kVtr2, i, "check-fya-opposing-none", "frmVtr2FYA",
        Box("cmbOppThruchannel", 5), {});

    // ---- Rpn ----
    i = CleanRpn();
    i[0] = 1;
    add("RpnFormatVersion", kRpn, i, "check-format-version", "frmRpnUnitData", "", {});
    i = CleanRpn();
    i[kRpnComm1] = 0;
    // Model 8: model 7 has no Comm 1 settings to change.
    add("RpnCommPort", 8, i, "check-comm-port", "frmRpnUnitData", "cmbBaudRate(1)", {});
    i = CleanRpn();
    SetChannels(i, kRpnYellowDisable, {18});
    SetChannels(i, kRpnMinYellow, {18});
    // kRpnMinYellow + 3 equals kRpnMinYellowRed (67), so channel 18 gets both clearance bits.
    // Channel 18 is byte 2, bit 1 of each.
    SetChannels(i, kRpnMinYellow + 3, {18});
    add("RpnYellowClearance", kRpn, i, "check-yellow-disable-clearance", "frmRpnClearance",
        Box("chkEnableCh", 17), {18});
    i = CleanRpn();
    SetChannels(i, kRpnYellowDisable, {3});
    add("RpnYellowRedClearance", kRpn, i, "check-yellow-disable-red-clearance", "frmRpnClearance",
        Box("chkEnableCh", 34), {3});
    // The cases come out in the order added, and their names serve as test names, so each is
    // distinct.
    return cases;
}

}  // namespace corvane::testing
