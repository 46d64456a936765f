// SPDX-License-Identifier: GPL-3.0-or-later
#include "wizard/wizard_rules.h"

namespace corvane {

namespace {

constexpr int kChannels32 = 32;
constexpr int kRpnChannels = 18;

// Channels first to last inclusive, as the set up to last minus the set up to first - 1; Range(9,
// 16) is FirstChannels(16) without FirstChannels(8).
ChannelSet Range(int first, int last) {
    return FirstChannels(last) & ~FirstChannels(first - 1);
}

// What the enabled arrow pairs of a 32-channel image take away: their OLP channels (On), their
// protected channels (Ga) and the protected channels without Red-Yellow Enable (Gn).
struct PairChannels {
    ChannelSet On = 0;
    ChannelSet Ga = 0;
    ChannelSet Gn = 0;
};

// Reads the image's pair bytes, so the page-3 answers must already be written before CreateVtr or
// CreateVtr2 run. Bit 0x20 of the OLP byte enables a pair and its low five bits hold the channel
// minus one, so 0x25 names channel 6. The protected byte holds its channel directly, and bit 0x40
// keeps it out of Gn: 0x43 adds channel 3 to Ga only, while 0x03 adds it to Ga and Gn.
PairChannels EnabledPairChannels(const KeyImage& image, Family family) {
    PairChannels c;
    for (int k = 1; k <= FyaPairCount(family); ++k) {
        const FyaOffsets o = FyaPairOffsets(family, k);
        const std::uint8_t first = image[o.olp];
        // A disabled pair takes nothing away, whatever its other bytes hold.
        if ((first & 0x20) == 0) continue;
        const std::uint8_t second = image[o.protectedChannel];
        c.On = WithChannel(c.On, (first & 0x1F) + 1, true);
        const int protectedChannel = second & 0x3F;  // 0 and values above 32 name no channel
        c.Ga = WithChannel(c.Ga, protectedChannel, true);
        if ((second & 0x40) == 0) c.Gn = WithChannel(c.Gn, protectedChannel, true);
    }
    return c;
}

// Channel set `index` of a field: the enable set and maps of a category one after the other.
void Set32(KeyImage& image, const KeyLayout& layout, ByteRange field, int index, ChannelSet set) {
    // Each 32-channel set takes four bytes.
    WriteChannelSet(image, layout.setAt(field, index), 4, kChannels32, set);
}

void SetRpn(KeyImage& image, ByteRange field, int index, ChannelSet set) {
    // Each Rpn set takes three bytes for its 18 channels.
    WriteChannelSet(image, kRpnLayout.setAt(field, index), 3, kRpnChannels, set);
}

// Each category set starts from the present channels and drops the roles that set does not check.
// Example: P = 1 to 14, U = {5}, T = {1}, D = {2} with Don't Walk unmonitored and no pairs
// enabled; the lack-of-signal enable set is then 3, 4 and 6 to 14.
void CreateVtr(KeyImage& image, const WizardAnswers& a) {
    const PairChannels f = EnabledPairChannels(image, Family::Vtr);
    const ChannelSet P = a.PresentChannels, U = a.UnusedChannels, D = a.PedChannels,
                     T = a.TurnGYChannels;
    // With Don't Walk monitored, Dx is empty, so pedestrian channels stay in the red-side sets;
    // otherwise they leave them.
    const ChannelSet Dx = a.DontWalkMonitored ? 0 : D;
    constexpr const KeyLayout& L = kVtrLayout;
    // Only Vtr writes the assembly bytes, taken unchanged from page 2's option.
    for (std::size_t i = 0; i < 4; ++i) image[L.outputAssembly.first + i] = a.AssemblyConfig[i];
    // This enable set drops every protected channel of an enabled pair (Ga); the other sets drop
    // only those without Red-Yellow Enable (Gn).
    Set32(image, L, L.lackOfSignal, 0, P & ~U & ~T & ~Dx & ~f.Ga);   // enable
    Set32(image, L, L.lackOfSignal, 4, D);                           // dark map #4
    Set32(image, L, L.multipleInput, 0, P & ~U & ~D & ~f.Gn);        // green-yellow
    Set32(image, L, L.multipleInput, 1, P & ~U & ~D & ~T & ~f.Gn);   // yellow-red
    Set32(image, L, L.multipleInput, 2, P & ~U & ~T & ~Dx & ~f.Gn);  // green-red
    Set32(image, L, L.clearance, 0, P & ~U & ~D & ~T & ~f.Gn);       // minimum yellow
    // Pedestrian and turn channels join here even when outside P; OLP channels of enabled pairs
    // leave.
    Set32(image, L, L.clearance, 1, (P | D | T) & ~U & ~f.On);       // yellow plus red
    Set32(image, L, L.yellowDisable, 0, D);
    Set32(image, L, L.currentSenseEnable, 0, 0);
    Set32(image, L, L.fieldCheck, 0, P & ~T & ~Dx & ~f.Gn);  // red
    Set32(image, L, L.fieldCheck, 1, P & ~D & ~f.Gn);        // yellow
    Set32(image, L, L.fieldCheck, 2, P);                     // green
}

// Also writes the enable set itself and uses the current-sense sets as no-load checks. It writes
// no assembly or yellow-disable bytes, so those keep their values.
void CreateVtr2(KeyImage& image, const WizardAnswers& a) {
    const PairChannels f = EnabledPairChannels(image, Family::Vtr2);
    const ChannelSet P = a.PresentChannels, U = a.UnusedChannels, D = a.PedChannels,
                     T = a.TurnGYChannels;
    const ChannelSet Dx = a.DontWalkMonitored ? 0 : D;
    constexpr const KeyLayout& L = kVtr2Layout;
    Set32(image, L, L.channelEnable, 0, P);
    // The second monitor board watches channels 17 to 32.
    if (P & Range(17, 32)) image[L.unitOptions.first] |= 0x02;
    Set32(image, L, L.lackOfSignal, 0, P & ~U & ~T & ~Dx & ~f.Gn);
    Set32(image, L, L.lackOfSignal, 4, D);
    Set32(image, L, L.multipleInput, 0, P & ~U & ~D & ~f.Gn);
    Set32(image, L, L.multipleInput, 1, P & ~U & ~D & ~T & ~f.Gn);
    Set32(image, L, L.multipleInput, 2, P & ~U & ~T & ~Dx & ~f.Gn);
    Set32(image, L, L.clearance, 0, P & ~U & ~D & ~T & ~f.Gn);
    Set32(image, L, L.clearance, 1, (P | D | T) & ~U & ~f.On);
    Set32(image, L, L.currentSenseEnable, 0, P & ~T & ~Dx & ~f.Gn);  // red no-load
    Set32(image, L, L.currentSenseEnable, 1, P & ~D & ~f.Gn);        // yellow no-load
    Set32(image, L, L.currentSenseEnable, 2, P);                     // green no-load
    Set32(image, L, L.fieldCheck, 0, P & ~T & ~Dx & ~f.Gn);
    Set32(image, L, L.fieldCheck, 1, P & ~D & ~f.Gn);
    Set32(image, L, L.fieldCheck, 2, P);
}

// P is always channels 1 to 18 here, whatever page 2 chose. The arrows come from the pair boxes as
// E, split by option into Fr (red side), Fo (yellow plus red) and Fy (yellow disable).
void CreateRpn(KeyImage& image, const WizardAnswers& a) {
    const ChannelSet P = Range(1, kRpnChannels), U = a.UnusedChannels, D = a.PedChannels,
                     T = a.TurnGYChannels, E = a.FyaChannels;
    const ChannelSet Dx = a.DontWalkMonitored ? 0 : D;
    const ChannelSet low = Range(1, 8), high = Range(9, 16);
    ChannelSet Fr = 0, Fo = 0, Fy = 0;
    // Option 0 with pair box 0 checked gives E = {1, 9}: Fr = Fy = {1}, Fo = {9}. Values other
    // than 1 and 2 take the default branch.
    switch (a.RpnFyaOption) {
        case 1:
            Fr = E & high;
            Fo = E & low;
            Fy = E & high;
            break;
        case 2:
            // Under option 2, pair box 0 gives {1, 13}: Fr = Fo = {13} unless 13 is pedestrian.
            Fr = E & ~D & high;
            Fo = E & ~D & high;
            Fy = E & high;
            break;
        default:
            Fr = E & low;
            Fo = E & high;
            Fy = E & low;
            break;
    }
    constexpr const KeyLayout& L = kRpnLayout;
    SetRpn(image, L.redFail, 0, P & ~U & ~T & ~Dx & ~Fr);
    SetRpn(image, L.multipleInput, 0, P & ~U & ~D & ~Fr);
    SetRpn(image, L.multipleInput, 1, P & ~U & ~D & ~T & ~Fr);
    SetRpn(image, L.multipleInput, 2, P & ~U & ~T & ~Dx & ~Fr);
    SetRpn(image, L.clearance, 0, P & ~U & ~D & ~T & ~Fr);
    SetRpn(image, L.clearance, 1, (P | D | T) & ~U & ~Fo);
    // Mode H keeps the yellow check of its arrow channels 9 to 16; the other modes switch the
    // yellow check of their green-arrow channels off.
    SetRpn(image, L.yellowDisable, 0, a.RpnFyaOption == 2 ? (D & ~Fy) : (D | Fy));
}

}  // namespace

bool WizardPageShown(Family family, int page) {
    if (page < kWizardFirstPage || page > kWizardLastPage) return false;
    if (page == 3) return family != Family::Rpn;
    if (page == 4) return family != Family::Vtr2;
    return true;
}

// Skips at most one hidden page. On Rpn, Next from 2 lands on 4; on Vtr2, Back from 5 lands on 3.
// Next from 7 stays on 7. Any direction other than 1 counts as forward.
int WizardTargetPage(Family family, int current, int direction) {
    const int step = direction == 1 ? -1 : 1;
    int target = current + step;
    if (!WizardPageShown(family, target)) target += step;
    return WizardPageShown(family, target) ? target : current;
}

const std::array<AssemblyOption, kAssemblyOptions>& AssemblyOptions() {
    // Built once on first call. A "--" label stands for a zero config byte.
    static const std::array<AssemblyOption, kAssemblyOptions> options{{
        {{"14", "--", "0", "0"}, {14, 0, 0, 0}, 14},
        {{"14", "--", "14", "--"}, {14, 0, 14, 0}, 28},
        {{"14", "--", "6", "0"}, {14, 0, 6, 0}, 20},
        {{"14", "--", "6", "6"}, {14, 0, 6, 6}, 26},
        {{"6", "0", "0", "0"}, {6, 0, 0, 0}, 6},
        {{"6", "6", "0", "0"}, {6, 6, 0, 0}, 12},
        {{"6", "6", "6", "0"}, {6, 6, 6, 0}, 18},
        {{"6", "6", "6", "6"}, {6, 6, 6, 6}, 24},
        {{"6", "0", "14", "--"}, {6, 0, 14, 0}, 20},
        {{"6", "6", "14", "--"}, {6, 6, 14, 0}, 26},
    }};
    return options;
}

// Matches byte 1, then 3, then 4; byte 2 counts only when byte 1 is 6. Example: 6, 6, 14, x gives
// 9, and 14, 0, 14, 6 gives 1.
int PreselectAssembly(const KeyImage& image) {
    const std::size_t first = kVtrLayout.outputAssembly.first;
    const std::uint8_t p1 = image[first], p2 = image[first + 1], p3 = image[first + 2],
                       p4 = image[first + 3];
    if (p1 == 14) {
        if (p3 == 0) return 0;
        if (p3 == 14) return 1;
        if (p3 == 6) return p4 == 0 ? 2 : 3;
    } else if (p1 == 6) {
        if (p2 == 0) return p3 == 0 ? 4 : 8;
        if (p2 == 6) {
            if (p3 == 0) return 5;
            if (p3 == 6) return p4 == 0 ? 6 : 7;
            if (p3 == 14) return 9;
        }
    }
    return 0;
}

RpnFyaAnswer ReadRpnFyaAnswer(const KeyImage& image) {
    const std::uint8_t b = image[kRpnFyaOffset];
    RpnFyaAnswer a;
    for (int k = 0; k < 4; ++k) a.pairs[k] = (b >> k) & 1;
    // Bits 0x80 and 0x10 together mean option 2, 0x80 alone option 1, and 0x10 without 0x80 option
    // 0. Example: 0x93 reads as option 2 with pair boxes 0 and 1.
    if ((b & 0x90) == 0x90) {
        a.option = 2;
    } else if (b & 0x80) {
        a.option = 1;
    }
    return a;
}

std::array<int, 2> RpnFyaPairChannels(int option, int k) {
    static constexpr int kGreen[4] = {1, 3, 5, 7};
    // Example: option 2 with k = 1 gives {3, 14}; options 0 and 1 give {3, 10}. The k & 3 keeps
    // the index inside kGreen.
    const int arrow = option == 2 ? 13 + k : 9 + k;
    return {kGreen[k & 3], arrow};
}

ChannelSet WriteRpnFyaAnswer(KeyImage& image, const RpnFyaAnswer& answer) {
    // The byte is built from scratch, so every bit outside the option and pair bits ends up
    // cleared.
    std::uint8_t b = answer.option == 1 ? 0x80 : answer.option == 2 ? 0x90 : 0x00;
    ChannelSet gained = 0;
    for (int k = 0; k < 4; ++k) {
        if (!answer.pairs[k]) continue;
        // Option 1 with boxes 0 and 2 writes 0x85 and gains channels 1, 9, 3 and 11.
        b |= static_cast<std::uint8_t>(1u << k);
        for (int n : RpnFyaPairChannels(answer.option, k)) gained = WithChannel(gained, n, true);
    }
    image[kRpnFyaOffset] = b;
    return gained;
}

ChannelSet ReadVtr2ChannelEnable(const KeyImage& image) {
    return ReadChannelSet(image, kVtr2Layout.channelEnable.first, 4, kChannels32);
}

FyaAssignments ReadFyaAnswer(const KeyImage& image, Family family) {
    FyaAssignments pairs = DecodeFya(image, family);
    for (FyaPair& p : pairs.pairs) {
        // Out-of-range channels read as 0, so the editors show no channel.
        if (p.protectedChannel > kChannels32) p.protectedChannel = 0;
        if (p.opposingChannel > kChannels32) p.opposingChannel = 0;
    }
    return pairs;
}

ChannelSet WriteFyaAnswer(KeyImage& image, Family family, const FyaAssignments& pairs) {
    EncodeFya(pairs, family, image);
    ChannelSet gained = 0;
    // Only enabled pairs add channels, and only their OLP and protected ones, not the opposing
    // channel.
    for (int k = 0; k < FyaPairCount(family); ++k) {
        const FyaPair& p = pairs.pairs[k];
        if (!p.enabled) continue;
        gained = WithChannel(gained, p.olpChannel, true);
        gained = WithChannel(gained, p.protectedChannel, true);
    }
    return gained;
}

ChannelSet RoleCandidates(Family family, int page, const WizardAnswers& a) {
    // Under mode H the arrow channels 13 to 16 still carry their own pedestrian or unused roles.
    const ChannelSet arrows = family == Family::Rpn && a.RpnFyaOption == 2
                                  ? (a.FyaChannels & Range(1, 8))
                                  : a.FyaChannels;
    switch (page) {
        case 4:
            // Each page narrows the one before it. Page 4 leaves out arrows, page 5 also the
            // unused channels.
            return a.PresentChannels & ~arrows;
        case 5:
            return a.PresentChannels & ~arrows & ~a.UnusedChannels;
        case 6:
            // Page 6 leaves out all arrow channels, even 13 to 16 under mode H, as well as unused
            // and pedestrian channels.
            return a.PresentChannels & ~a.FyaChannels & ~a.UnusedChannels & ~a.PedChannels;
        default:
            return 0;
    }
}

void CreateBuffer(KeyImage& image, Family family, const WizardAnswers& answers) {
    switch (family) {
        case Family::Vtr:
            CreateVtr(image, answers);
            break;
        case Family::Vtr2:
            CreateVtr2(image, answers);
            break;
        case Family::Rpn:
            CreateRpn(image, answers);
            break;
        case Family::None:
            // No family bytes are derived for None, but the check value is still set.
            break;
    }
    // This comes last so the check value covers the bytes just derived.
    SetBufferCRC(image);
}

}  // namespace corvane
