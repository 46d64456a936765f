// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/key_diff.h"

#include <functional>

#include "app/text_util.h"
#include "params/byte_map.h"
#include "params/key_model.h"

namespace corvane {

namespace {

std::string Num(long long v) {
    return std::to_string(v);
}

std::string HexByte(std::uint8_t v) {
    // Always two hex digits after the prefix, so a byte reads "0x05" rather than "0x5".
    return "0x" + Hex2(v);
}

std::string Quoted(const std::string& s) {
    // Texts go through PrintableText and quotes, so a difference in blanks or unprintable bytes
    // still shows as a visible change.
    return "\"" + PrintableText(std::string_view(s)) + "\"";
}

std::string_view OnOff(bool on) {
    return on ? "enabled" : "disabled";
}

std::string ChannelNumbers(const std::vector<int>& list, std::string_view noun) {
    // The noun is made plural when the list has more than one entry: {3, 4} with "channel" gives
    // "channels 3, 4".
    std::string text = std::string(noun) + (list.size() > 1 ? "s " : " ");
    for (std::size_t i = 0; i < list.size(); ++i) text += (i ? ", " : "") + Num(list[i]);
    return text;
}

// Collects one line per difference. Every helper compares the displayed texts, so two stored
// values that print the same add no line; the quiet-category byte check in KeyDifferences exists
// for this case.
class Differ {
  public:
    std::vector<std::string> lines;

    void value(const std::string& label, const std::string& a, const std::string& b) {
        // Equal texts add nothing, so callers can call this for every field without testing first.
        if (a != b) lines.push_back(label + ": " + a + " -> " + b);
    }
    void flag(const std::string& label, bool a, bool b) {
        value(label, std::string(OnOff(a)), std::string(OnOff(b)));
    }
    void number(const std::string& label, long long a, long long b, std::string_view unit = {}) {
        // The unit is added to both sides, so "5 s -> 7 s" stays readable.
        const std::string u = unit.empty() ? "" : " " + std::string(unit);
        value(label, Num(a) + u, Num(b) + u);
    }
    // Members of one set only: "channels 3, 4 only in A", then those only in B.
    void set(const std::string& label, ChannelSet a, ChannelSet b, int count,
             std::string_view noun = "channel") {
        std::vector<int> onlyA;
        std::vector<int> onlyB;
        // Positions above count are never inspected, so bits beyond a family's channel range can't
        // produce a set line.
        for (int n = 1; n <= count; ++n) {
            if (HasChannel(a, n) && !HasChannel(b, n)) onlyA.push_back(n);
            if (HasChannel(b, n) && !HasChannel(a, n)) onlyB.push_back(n);
        }
        if (!onlyA.empty())
            lines.push_back(label + ": " + ChannelNumbers(onlyA, noun) + " only in A");
        if (!onlyB.empty())
            lines.push_back(label + ": " + ChannelNumbers(onlyB, noun) + " only in B");
    }
};

void EthernetDiff(Differ& d, const EthernetParams& a, const EthernetParams& b) {
    d.flag("Unit data load Ethernet parameters from key", a.loadFromKey, b.loadFromKey);
    d.flag("Unit data DHCP client", a.dhcpClient, b.dhcpClient);
    d.flag("Unit data DHCP server", a.dhcpServer, b.dhcpServer);
    d.value("Unit data IP address", DottedAddress(a.ip), DottedAddress(b.ip));
    d.value("Unit data subnet mask", DottedAddress(a.subnet), DottedAddress(b.subnet));
    d.value("Unit data gateway", DottedAddress(a.gateway), DottedAddress(b.gateway));
    // The host name is compared from the decoded text, not the raw bytes, so padding differences
    // may not show here.
    d.value("Unit data host name", Quoted(a.hostName), Quoted(b.hostName));
}

std::string AmuText(std::uint8_t v) {
    switch (v) {
        case 0:
            return "Disabled";
        case 6:
            return "6 Channel";
        case 14:
            return "14 Channel";
        default:
            // Unknown AMU codes show their number instead of disappearing into an empty value.
            return "code " + Num(v);
    }
}

void UnitDataDiff(Differ& d, const VtrUnitData& a, const VtrUnitData& b) {
    d.number("Unit data minimum flash", a.minFlash, b.minFlash, "s");
    d.flag("Unit data +12V power supply monitor", a.supply12V, b.supply12V);
    for (std::size_t i = 0; i < 4; ++i)
        d.value("Unit data AMU #" + Num(static_cast<long long>(i) + 1), AmuText(a.amu[i]),
                AmuText(b.amu[i]));
    d.value("Unit data monitor ID", Quoted(a.monitorId), Quoted(b.monitorId));
    d.value("Unit data user ID", Quoted(a.userId), Quoted(b.userId));
    EthernetDiff(d, a.ethernet, b.ethernet);
}

void UnitDataDiff(Differ& d, const Vtr2UnitData& a, const Vtr2UnitData& b) {
    d.set("Unit data switch pack channels", a.channelEnable, b.channelEnable, 32);
    d.number("Unit data minimum flash", a.minFlash, b.minFlash, "s");
    d.flag("Unit data +12V power supply monitor", a.supply12V, b.supply12V);
    d.flag("Unit data +48V power supply monitor", a.supply48V, b.supply48V);
    d.flag("Unit data HDFU #2 monitor", a.hdfu2, b.hdfu2);
    d.value("Unit data monitor ID", Quoted(a.monitorId), Quoted(b.monitorId));
    d.value("Unit data user ID", Quoted(a.userId), Quoted(b.userId));
    EthernetDiff(d, a.ethernet, b.ethernet);
}

std::string CommText(const CommPort& p) {
    static constexpr std::string_view kBaud[4] = {"9600", "4800", "2400", "1200"};
    static constexpr std::string_view kParity[3] = {"no", "even", "odd"};
    // The baud code is masked to two bits before indexing, so any stored code picks one of the
    // four texts.
    return std::string(kBaud[p.baudCode & 3]) + " baud " +
           std::string(kParity[static_cast<int>(p.parity)]) + " parity, DTR " +
           std::string(OnOff(p.dtr));
}

void UnitDataDiff(Differ& d, const RpnUnitData& a, const RpnUnitData& b) {
    struct Option {
        std::string_view label;
        std::string_view set;
        std::string_view clear;
    };
    // The i-th entry is tested as option i by HasOption, so the order of this table decides which
    // stored option each label reads. The recurrent pulse entry is inverted because its bit
    // disables the monitor.
    static constexpr Option kOptions[] = {
        {"WDT timing", "1000 ms", "1500 ms"},
        {"WDT clear on power-up", "enabled", "disabled"},
        {"red cable fault", "enabled", "disabled"},
        {"recurrent pulse monitor", "disabled", "enabled"},
        {"SF#1 polarity", "inverted", "normal"},
        {"red fail timing", "700-1000 ms", "1200-1500 ms"},
        {"Lumivex", "enabled", "disabled"},
        {"dual indication timing", "700-1000 ms", "350-500 ms"},
        {"AC brownout level", "92 +/- 2 Vrms", "98 +/- 2 Vrms"},
        {"MC coil (EE) polarity", "inverted", "normal"},
        {"config change fault", "enabled", "disabled"},
    };
    d.number("Unit data minimum flash", a.minFlash, b.minFlash, "s");
    int i = 0;
    for (const Option& o : kOptions) {
        const auto text = [&](const RpnUnitData& u) {
            return std::string(HasOption(u, i) ? o.set : o.clear);
        };
        d.value("Unit data " + std::string(o.label), text(a), text(b));
        ++i;
    }
    d.value("Unit data COMM1", CommText(a.comm1), CommText(b.comm1));
    d.value("Unit data COMM2", CommText(a.comm2), CommText(b.comm2));
    d.number("Unit data monitor ID", a.monitorIdNumber, b.monitorIdNumber);
    d.value("Unit data monitor name", Quoted(a.monitorName), Quoted(b.monitorName));
    static constexpr std::string_view kModes[3] = {"FYA", "FYAC", "FYAC-H"};
    d.value("Unit data flashing yellow arrow mode",
            std::string(kModes[static_cast<int>(a.fya.mode)]),
            std::string(kModes[static_cast<int>(b.fya.mode)]));
    // The four arrow pairs are compared as a four-position set, so a change reads, for example,
    // "pairs 1, 3 only in A".
    d.set("Unit data flashing yellow arrows", a.fya.pairs, b.fya.pairs, 4, "pair");
    // The stored flag means disabled, so it is inverted to print the fault as enabled or disabled.
    d.flag("Unit data flash rate fault", !a.fya.flashRateFaultDisabled,
           !b.fya.flashRateFaultDisabled);
    EthernetDiff(d, a.ethernet, b.ethernet);
}

void PermissiveDiff(Differ& d, const Permissives& a, const Permissives& b) {
    // The range comes from A, since both images are decoded for the same family. Each unordered
    // pair is checked once, with x below y.
    for (int x = 1; x <= a.channels; ++x) {
        for (int y = x + 1; y <= a.channels; ++y) {
            const bool inA = a.permissive(x, y);
            const bool inB = b.permissive(x, y);
            if (inA != inB)
                d.lines.push_back("Permissives: pair " + Num(x) + "-" + Num(y) + " only in " +
                                  (inA ? "A" : "B"));
        }
    }
}

void LackOfSignalDiff(Differ& d, const LackOfSignal& a, const LackOfSignal& b) {
    d.set("Lack of signal enable", a.enable, b.enable, 32);
    // All four dark maps are compared over 32 channels, with labels numbered from 1.
    for (int m = 0; m < 4; ++m)
        d.set("Lack of signal dark channel map #" + Num(m + 1), a.darkMap[m], b.darkMap[m], 32);
}

void MultipleInputDiff(Differ& d, const MultipleInput& a, const MultipleInput& b, int channels,
                       std::string_view name) {
    // The name lets Rpn call these sets "Dual indication" while the Vtr families say "Multiple
    // input".
    const std::string n(name);
    d.set(n + " green-yellow", a.greenYellow, b.greenYellow, channels);
    d.set(n + " yellow-red", a.yellowRed, b.yellowRed, channels);
    d.set(n + " green-red", a.greenRed, b.greenRed, channels);
}

void ClearanceDiff(Differ& d, const Clearance& a, const Clearance& b, int channels) {
    d.set("Clearance minimum yellow", a.minYellow, b.minYellow, channels);
    d.set("Clearance minimum yellow plus red", a.minYellowPlusRed, b.minYellowPlusRed, channels);
}

void CurrentSenseDiff(Differ& d, const VtrCurrentSense& a, const VtrCurrentSense& b) {
    static constexpr std::string_view kScale[4] = {"0.25 A", "0.33 A", "0.50 A", "1.0 A"};
    // The enable set covers only VtrCurrentSense::kChannels positions.
    d.set("Current sense enable", a.enable, b.enable, VtrCurrentSense::kChannels);
    for (int n = 1; n <= VtrCurrentSense::kChannels; ++n) {
        const std::string ch = "Current sense channel " + Num(n);
        // Scale codes are masked to two bits before indexing, so codes that differ only in higher
        // bits print the same text and add no line.
        d.value(ch + " full scale", std::string(kScale[a.fullScale[n - 1] & 3]),
                std::string(kScale[b.fullScale[n - 1] & 3]));
        d.number(ch + " threshold", a.thresholdPercent[n - 1], b.thresholdPercent[n - 1], "%");
    }
}

void CurrentSenseDiff(Differ& d, const Vtr2CurrentSense& a, const Vtr2CurrentSense& b) {
    static constexpr std::string_view kColours[3] = {"red", "yellow", "green"};
    for (int c = 0; c < 3; ++c) {
        const std::string colour(kColours[c]);
        d.set("Current sense " + colour + " enable", a.enable[c], b.enable[c], 32);
        for (int n = 1; n <= Vtr2CurrentSense::kChannels; ++n)
            d.number("Current sense " + colour + " channel " + Num(n) + " no-load threshold",
                     a.thresholdMa[c][n - 1], b.thresholdMa[c][n - 1], "mA");
    }
}

void FieldCheckDiff(Differ& d, const FieldCheck& a, const FieldCheck& b) {
    d.set("Field check red", a.red, b.red, 32);
    d.set("Field check yellow", a.yellow, b.yellow, 32);
    d.set("Field check green", a.green, b.green, 32);
}

std::string SourceText(const VirtualSource& s) {
    static constexpr std::string_view kColours[4] = {"", " red", " yellow", " green"};
    // Every unassigned source prints "none", so channel 0 and channel 30 look the same here; that
    // case falls to the byte check for quiet categories.
    if (!s.assigned()) return "none";
    return "channel " + Num(s.channel) + std::string(kColours[s.colour & 3]);
}

void VirtualDiff(Differ& d, const VirtualChannels& a, const VirtualChannels& b) {
    static constexpr std::string_view kInputs[3] = {"red", "yellow", "green"};
    for (int v = 0; v < 4; ++v)
        for (int c = 0; c < 3; ++c)
            d.value("Virtual channel " + Num(29 + v) + " " + std::string(kInputs[c]) + " source",
                    SourceText(a.source[v][c]), SourceText(b.source[v][c]));
}

std::string ChannelOrNone(std::uint8_t channel) {
    // Any value outside 1 to 32 prints "none", so 0 and 40 compare as equal.
    return channel >= 1 && channel <= 32 ? Num(channel) : "none";
}

void FyaDiff(Differ& d, const FyaAssignments& a, const FyaAssignments& b) {
    // The pair count comes from A; both models come from the same family.
    for (int k = 1; k <= a.pairCount; ++k) {
        const FyaPair& x = a.pairs[k - 1];
        const FyaPair& y = b.pairs[k - 1];
        const std::string p = "Flashing yellow arrow pair " + Num(k);
        d.flag(p, x.enabled, y.enabled);
        d.number(p + " OLP channel", x.olpChannel, y.olpChannel);
        d.value(p + " protected channel", ChannelOrNone(x.protectedChannel),
                ChannelOrNone(y.protectedChannel));
        d.value(p + " opposing through channel", ChannelOrNone(x.opposingChannel),
                ChannelOrNone(y.opposingChannel));
        d.flag(p + " flash rate detect", x.flashRateDetect, y.flashRateDetect);
        d.flag(p + " R&Y input enable", x.redYellowEnable, y.redYellowEnable);
        d.flag(p + " yellow trap detect", x.yellowTrapDetect, y.yellowTrapDetect);
    }
}

// Runs one category's comparison and remembers whether it found anything.
struct CategoryRun {
    Differ& d;
    std::vector<Category> quiet;
    void operator()(Category category, const std::function<void()>& compare) {
        const std::size_t before = d.lines.size();
        compare();
        // Comparing the line count before and after is enough, because the compare functions only
        // ever append.
        if (d.lines.size() == before) quiet.push_back(category);
    }
};

std::string_view CategoryName(Category c, Family family) {
    switch (c) {
        case Category::UnitData:
            return "Unit data";
        case Category::Permissives:
            return "Permissives";
        case Category::LackOfSignal:
            return "Lack of signal";
        case Category::MultipleInput:
            // Rpn calls the multiple input category "Dual indication", matching its report.
            return family == Family::Rpn ? "Dual indication" : "Multiple input";
        case Category::Clearance:
            return "Clearance";
        case Category::CurrentSense:
            return "Current sense";
        case Category::FieldCheck:
            return "Field check";
        case Category::YellowDisable:
            return "Yellow disable";
        case Category::VirtualChannels:
            return "Virtual channels";
        case Category::Fya:
            return "Flashing yellow arrows";
        case Category::RedFail:
            return "Red fail";
        case Category::SpecialFunctions:
            return "Special functions";
    }
    return "";
}

}  // namespace

std::vector<std::string> KeyDifferences(const KeyImage& a, const KeyImage& b, Family family) {
    Differ d;
    // Identical images return at once with no lines, not even the check value or the format
    // version.
    if (a == b) return {};
    const KeyModel ma = DecodeKeyModel(a, family);
    // Both images are decoded with the same family. The std::get calls below require B's model to
    // hold the same alternative as A's.
    const KeyModel mb = DecodeKeyModel(b, family);
    CategoryRun run{d, {}};
    if (const auto* x = std::get_if<VtrKey>(&ma.categories)) {
        const auto& y = std::get<VtrKey>(mb.categories);
        run(Category::UnitData, [&] { UnitDataDiff(d, x->unitData, y.unitData); });
        run(Category::Permissives, [&] { PermissiveDiff(d, x->permissives, y.permissives); });
        run(Category::LackOfSignal, [&] { LackOfSignalDiff(d, x->lackOfSignal, y.lackOfSignal); });
        run(Category::MultipleInput,
            [&] { MultipleInputDiff(d, x->multipleInput, y.multipleInput, 32, "Multiple input"); });
        run(Category::Clearance, [&] { ClearanceDiff(d, x->clearance, y.clearance, 32); });
        run(Category::CurrentSense, [&] { CurrentSenseDiff(d, x->currentSense, y.currentSense); });
        run(Category::FieldCheck, [&] { FieldCheckDiff(d, x->fieldCheck, y.fieldCheck); });
        run(Category::YellowDisable, [&] {
            // Vtr yellow disable has 28 channels, unlike the 32 of Vtr2.
            d.set("Yellow disable", x->yellowDisable.channels, y.yellowDisable.channels, 28);
        });
        run(Category::VirtualChannels,
            [&] { VirtualDiff(d, x->virtualChannels, y.virtualChannels); });
        run(Category::Fya, [&] { FyaDiff(d, x->fya, y.fya); });
    } else if (const auto* x2 = std::get_if<Vtr2Key>(&ma.categories)) {
        const auto& y = std::get<Vtr2Key>(mb.categories);
        const auto& x = *x2;
        run(Category::UnitData, [&] { UnitDataDiff(d, x.unitData, y.unitData); });
        run(Category::Permissives, [&] { PermissiveDiff(d, x.permissives, y.permissives); });
        run(Category::LackOfSignal, [&] { LackOfSignalDiff(d, x.lackOfSignal, y.lackOfSignal); });
        run(Category::MultipleInput,
            [&] { MultipleInputDiff(d, x.multipleInput, y.multipleInput, 32, "Multiple input"); });
        run(Category::Clearance, [&] { ClearanceDiff(d, x.clearance, y.clearance, 32); });
        run(Category::CurrentSense, [&] { CurrentSenseDiff(d, x.currentSense, y.currentSense); });
        run(Category::FieldCheck, [&] { FieldCheckDiff(d, x.fieldCheck, y.fieldCheck); });
        run(Category::YellowDisable, [&] {
            d.set("Yellow disable", x.yellowDisable.channels, y.yellowDisable.channels, 32);
        });
        run(Category::VirtualChannels,
            [&] { VirtualDiff(d, x.virtualChannels, y.virtualChannels); });
        run(Category::Fya, [&] { FyaDiff(d, x.fya, y.fya); });
        // Only Vtr2 has a special functions category, shown as two hex digits.
        run(Category::SpecialFunctions, [&] {
            d.value("Special functions value", HexByte(x.specialFunctions.value),
                    HexByte(y.specialFunctions.value));
        });
    } else if (const auto* x3 = std::get_if<RpnKey>(&ma.categories)) {
        const auto& y = std::get<RpnKey>(mb.categories);
        const auto& x = *x3;
        run(Category::UnitData, [&] { UnitDataDiff(d, x.unitData, y.unitData); });
        run(Category::Permissives, [&] { PermissiveDiff(d, x.permissives, y.permissives); });
        // Rpn has no lack of signal, current sense, field check, virtual channel or arrow pair
        // categories. With Family::None no branch runs, and only the byte comparisons below apply.
        run(Category::RedFail,
            [&] { d.set("Red fail", x.redFail.channels, y.redFail.channels, kRedFailChannels); });
        run(Category::MultipleInput,
            [&] { MultipleInputDiff(d, x.multipleInput, y.multipleInput, 18, "Dual indication"); });
        run(Category::Clearance, [&] { ClearanceDiff(d, x.clearance, y.clearance, 18); });
        run(Category::YellowDisable, [&] {
            d.set("Yellow disable", x.yellowDisable.channels, y.yellowDisable.channels, 18);
        });
    }

    // A category whose bytes differ only where its form shows nothing (spare bits, values
    // the form writes back otherwise) still differs: its offsets say where.
    for (const Category category : run.quiet) {
        std::vector<int> offsets;
        // Only the byte ranges of forms belonging to this category are scanned, so differences
        // elsewhere are left to the other-byte check below.
        for (const FormInfo& form : FormsOf(family)) {
            if (form.category != category) continue;
            for (const ByteRange& r : form.byteRanges())
                for (std::size_t i = r.first; i <= r.last; ++i)
                    if (a[i] != b[i]) offsets.push_back(static_cast<int>(i));
        }
        if (!offsets.empty())
            d.lines.push_back(std::string(CategoryName(category, family)) + ": " +
                              ChannelNumbers(offsets, "byte") +
                              " differ in bits the forms do not show");
    }

    const KeyIdentification& ia = ma.identification;
    const KeyIdentification& ib = mb.identification;
    // The format version is compared for every family, from the raw byte.
    d.value("Format version", HexByte(a[kOffsetFormatVersion]), HexByte(b[kOffsetFormatVersion]));
    // Identification fields exist only for some families, so each is compared only where that
    // family stores it.
    if (family == Family::Vtr2) {
        d.number("Application area length", ia.appAreaLength, ib.appAreaLength);
        d.number("Manufacturer ID", ia.manufacturerId, ib.manufacturerId);
    }
    if (family == Family::Rpn) {
        d.number("Model code", ia.modelCode, ib.modelCode);
        d.number("Variant code", ia.variantCode, ib.variantCode);
    }
    // Bytes below the low check byte that belong to no form are listed one by one. With no family,
    // every differing byte in that range is listed.
    for (std::size_t i = 0; i < kOffsetCrcLow; ++i)
        if (a[i] != b[i] && (family == Family::None || IsOtherByte(family, i)))
            d.lines.push_back("Byte " + Num(static_cast<long long>(i)) + ": " + HexByte(a[i]) +
                              " -> " + HexByte(b[i]));
    const auto check = [](const KeyImage& k) {
        // The check value shows as four hex digits, high byte first.
        return "0x" + Hex2(k[kOffsetCrcHigh]) + Hex2(k[kOffsetCrcLow]);
    };
    d.value("Check value", check(a), check(b));
    return d.lines;
}

std::string KeyDifferenceReport(const KeyImage& a, const KeyImage& b, Family family,
                                std::string_view nameA, std::string_view nameB) {
    const std::vector<std::string> lines = KeyDifferences(a, b, family);
    std::string text;
    // A header naming the family and both sources, one line per difference, then a count with
    // singular or plural. Every line ends in CR LF.
    text += ">> Key Differences (" + std::string(FamilyName(family)) + " family)\r\n";
    text += ">> A = " + std::string(nameA) + "\r\n";
    text += ">> B = " + std::string(nameB) + "\r\n\r\n";
    for (const std::string& line : lines) text += line + "\r\n";
    // An empty list means identical, or different only in ways the checks above do not report.
    if (lines.empty())
        text += "No differences.\r\n";
    else
        text += "\r\n>> " + Num(static_cast<long long>(lines.size())) +
                (lines.size() == 1 ? " difference" : " differences") + "\r\n";
    return text;
}

}  // namespace corvane
