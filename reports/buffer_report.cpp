// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/buffer_report.h"

#include <string_view>

#include "app/targets.h"
#include "app/text_util.h"
#include "params/channels.h"
#include "params/key_model.h"

namespace corvane {

namespace {

// Every report line ends in CR LF whatever the platform, because line() always appends this pair.
constexpr std::string_view kCrLf = "\r\n";

// Cell widths and headers of the grid sections of one family.
struct GridStyle {
    // Column numbers used when phase/pedestrian labels are off.
    std::string_view header1;        // channels 1-16, numbers
    // Used in place of header1 when the context asks for phase/pedestrian labels.
    std::string_view header1Labels;  // channels 1-16, phase/pedestrian labels
    std::string_view header2;        // channels 17-32
    // Blanks before the first cell, so that cells line up under the header's numbers.
    std::string_view rowPrefix;
    // Cell text for a channel in the set; its width equals the header's column spacing.
    std::string_view set;
    std::string_view clear;
};

// Three-character cells. The Rpn grids also use these cells, under their own 18-channel header.
constexpr GridStyle kVtrGrid = {
    "  Ch:   1  2  3  4  5  6  7  8  9 10 11 12 13 14 15 16",
    "  Ch:   1  2 2P  3  4 4P  5  6 6P  7  8 8P 13 14 15 16",
    "  Ch:  17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 32",
    "      ",
    "  X",
    "  .",
};
// Vtr yellow disable and current sense stop at 28, so their second half has twelve columns.
constexpr std::string_view kVtrHeader17To28 = "  Ch:  17 18 19 20 21 22 23 24 25 26 27 28";

// Vtr2 columns are four characters wide, which fits its labels, so every cell and the row prefix
// are one blank wider than Vtr's.
constexpr GridStyle kVtr2Grid = {
    "  Ch:   1   2   3   4   5   6   7   8   9  10  11  12  13  14  15  16",
    "  Ch:  ph1 ph5 ph2 ph6 2P  6P  ph3 ph7 ph4 ph8 4P  8P  olA olB 15  16",
    "  Ch:  17  18  19  20  21  22  23  24  25  26  27  28  29  30  31  32",
    "     ",
    "   X",
    "   .",
};

// Rpn shows all 18 channels in one row rather than two halves of 16.
constexpr std::string_view kRpnHeader =
    "  Ch:   1  2  3  4  5  6  7  8  9 10 11 12 13 14 15 16 17 18";

std::string Num(long long v) {
    return std::to_string(v);
}

std::string_view Enabled(bool on) {
    return on ? "Enabled" : "Disabled";
}

// A text field: empty, or the characters up to the first 0 byte.
std::string TextOrNone(const std::string& text) {
    return text.empty() ? "<none>" : text;
}

// The stored host name bytes. The 0 bytes that pad a short name are left out, so the line
// ends with the name in a window as in a saved file; a 0 byte with more characters after it
// shows as a blank so that those characters stay visible.
std::string HostNameText(const std::array<std::uint8_t, kHostNameSize>& field) {
    // A leading 0 byte means no name even if later bytes are set. For example, "AB\0C\0\0" trims
    // to end = 4 and shows as "AB C".
    if (field[0] == 0) return "<none>";
    std::size_t end = field.size();
    while (end > 0 && field[end - 1] == 0) --end;
    std::string text;
    for (std::size_t i = 0; i < end; ++i)
        text.push_back(field[i] == 0 ? ' ' : static_cast<char>(field[i]));
    return text;
}

// Builds the report in one string. The helpers only append, so the order of calls is the order of
// the text. It holds a reference to the context, which must outlive it, and take() hands the text
// over and is meant to be called once at the end.
class Report {
  public:
    // Reserving room up front keeps the many small appends from reallocating repeatedly.
    explicit Report(const ReportContext& context) : c_(context) { out_.reserve(12000); }

    std::string take() { return std::move(out_); }

    // Appends without ending the line and returns the report, so calls can be chained until a
    // final line() closes the line.
    Report& put(std::string_view s) {
        out_ += s;
        return *this;
    }
    Report& line(std::string_view s = {}) {
        out_ += s;
        out_ += kCrLf;
        return *this;
    }

    // Gives either a plain number or a phase/pedestrian label, depending on the context and its
    // target model.
    std::string label(int n) const { return ChannelLabel(n, c_.phasePedLabels, c_.targetModel); }
    bool labels() const { return c_.phasePedLabels; }

    void versionLine() {
        // The revision is shown only when it is not zero, so 2.1 with revision 3 prints "2.1.3"
        // and with revision 0 prints "2.1".
        std::string v = Num(c_.versionMajor) + "." + Num(c_.versionMinor);
        if (c_.versionRevision != 0) v += "." + Num(c_.versionRevision);
        line(">> ZTX Corvane Program Version " + v);
    }
    void formatLine(std::uint8_t version) {
        // Versions below 10 get a leading 0, so version 5 prints "0x05".
        line(">> Data Key Parameters (Data Key Format Version = 0x" +
             std::string(version < 10 ? "0" : "") + HexUpper(version) + ")");
    }
    void printedLine() { line(">> Printed at " + c_.timeText + " on " + c_.dateText); }

    // One row of 16 cells (or `count`) for channels first.. of a set.
    void cells(const GridStyle& style, ChannelSet set, int first, int count) {
        // Emits one fixed-width cell per channel, so the row's width depends only on count, never
        // on the set's contents.
        for (int n = first; n < first + count; ++n)
            put(HasChannel(set, n) ? style.set : style.clear);
    }
    // A full row with its prefix, `count` cells and the line end. count defaults to a 16-channel
    // half.
    void row(const GridStyle& style, ChannelSet set, int first, int count = 16) {
        put(style.rowPrefix);
        cells(style, set, first, count);
        line();
    }
    std::string_view header1(const GridStyle& style) const {
        return c_.phasePedLabels ? style.header1Labels : style.header1;
    }
    // Header, channels 1-16, empty line, header, channels 17-32.
    void halves(const GridStyle& style, ChannelSet set) {
        line(header1(style));
        row(style, set, 1);
        line();
        line(style.header2);
        row(style, set, 17);
    }
    void grid(const GridStyle& style, std::string_view title, ChannelSet set) {
        line();
        line(title);
        halves(style, set);
    }

    void permissiveLines(const Permissives& p, bool vtr2) {
        line();
        line("PERMISSIVES:");
        // Each pair is listed once, on the row of its lower channel, because partners start at l +
        // 1. Row 32 would have no partners, so it is not printed.
        for (int l = 1; l <= 31; ++l) {
            put("  Ch ");
            // Without labels, single-digit row numbers get a leading blank so that "with:" lines
            // up with two-digit rows.
            if (!labels() && l < 10) put(" ");
            // With Vtr2 labels, rows 15 and above get one extra blank to keep "with:" in line with
            // the labelled rows.
            if (vtr2 && labels() && l > 14) put(" ");
            put(label(l)).put(" with: ");
            bool any = false;
            for (int b = l + 1; b <= 32; ++b) {
                if (!p.permissive(l, b)) continue;
                any = true;
                put(label(b)).put(" ");
                // Single-digit partner numbers get a second trailing blank so that they take the
                // width of two-digit numbers.
                if (!labels() && b < 10) put(" ");
            }
            // A row with partners ends after their trailing blank; a row without any says so in
            // words.
            line(any ? "" : "no channels");
        }
    }

    // The host name comes straight from the image bytes through HostNameText, not from the decoded
    // unit data, so padding and inner 0 bytes show as stored.
    void ethernet(const EthernetParams& e, const std::array<std::uint8_t, kHostNameSize>& host) {
        line("  ETHERNET PARAMETERS:");
        line("   LOAD PARAMS FROM DATA KEY = " + std::string(Enabled(e.loadFromKey)));
        line("                 DHCP CLIENT = " + std::string(Enabled(e.dhcpClient)));
        line("                 DHCP SERVER = " + std::string(Enabled(e.dhcpServer)));
        line("                  IP ADDRESS = " + DottedAddress(e.ip));
        line("                 SUBNET MASK = " + DottedAddress(e.subnet));
        line("                     GATEWAY = " + DottedAddress(e.gateway));
        line("                    HOSTNAME = " + text(HostNameText(host)));
    }

    // A text field as the report shows it.
    std::string text(const std::string& field) const {
        const std::string shown = TextOrNone(field);
        return c_.escapeControls ? EscapeControlBytes(shown) : shown;
    }

    void identityLines(const std::string& monitorId, const std::string& userId,
                       std::uint16_t check) {
        line("                  MONITOR ID = " + text(monitorId));
        line("                     USER ID = " + text(userId));
        // The check value is shown both in decimal and in upper-case hex.
        line("        DATA KEY CHECK VALUE = " + Num(check) + "  (" + HexUpper(check) + " Hex)");
    }

    void virtualChannels(const VirtualChannels& vc) {
        static constexpr std::string_view kInputs[3] = {"    Red Source    ", "    Yellow Source ",
                                                        "    Green Source  "};
        // Colour text is indexed by the stored colour, 0 to 3 as decoded, and colour 0 prints
        // nothing.
        static constexpr std::string_view kColours[4] = {"", "Red", "Yellow", "Green"};
        line();
        line("VIRTUAL CHANNEL ASSIGNMENTS:");
        for (int v = 29; v <= 32; ++v) {
            line("  CHANNEL " + Num(v) + ":");
            for (int c = 0; c < 3; ++c) {
                const VirtualSource& s = vc.source[v - 29][c];
                put(kInputs[c]);
                // Only a stored byte of 0 reads as None. A byte with a channel but no colour, or
                // with a channel above 28, still prints its channel.
                if (s.empty()) {
                    line("= None");
                } else {
                    put("= Channel ").put(label(s.channel)).put(" ");
                    // Without a colour the line stays open, as the monitor's tools print it.
                    if (s.colour != 0) line(kColours[s.colour]);
                }
            }
        }
    }

    void fyaPairs(const FyaAssignments& fya) {
        line();
        line("FLASHING YELLOW ARROW ASSIGNMENTS:");
        // The number of pairs comes from the decoded assignments, not from a fixed count.
        for (int p = 1; p <= fya.pairCount; ++p) {
            const FyaPair& f = fya.pairs[p - 1];
            line("  FYA PAIR #" + Num(p) + " = " + std::string(Enabled(f.enabled)));
            line("               OLP CHANNEL = Ch " + Num(f.olpChannel));
            // The Garrow and opposing channels print None when stored as 0. The OLP channel always
            // prints its number.
            line(f.protectedChannel == 0
                     ? std::string("            Garrow CHANNEL = None")
                     : "            Garrow CHANNEL = Ch " + Num(f.protectedChannel));
            line(f.opposingChannel == 0
                     ? std::string("     OPPOSING THRU CHANNEL = None")
                     : "     OPPOSING THRU CHANNEL = Ch " + Num(f.opposingChannel));
            line("          Flashrate Detect = " + std::string(Enabled(f.flashRateDetect)));
            line("          R&Y Input Enable = " + std::string(Enabled(f.redYellowEnable)));
            line("        Yellow Trap Detect = " + std::string(Enabled(f.yellowTrapDetect)));
        }
    }

    // Grid sections both Vtr families share: lack of signal, multiple input, clearance.
    void sharedGrids(const GridStyle& style, const LackOfSignal& los, const MultipleInput& mi,
                     const Clearance& cl) {
        // The grid order is lack-of-signal enable, four dark channel maps, three multiple input
        // sets and two clearance sets, ten grids in all.
        grid(style, "LACK OF SIGNAL ENABLE:", los.enable);
        for (int m = 1; m <= 4; ++m)
            grid(style, "DARK CHANNEL MAP #" + Num(m) + ":", los.darkMap[m - 1]);
        grid(style, "GREEN-YELLOW MULTIPLE INPUT ENABLE:", mi.greenYellow);
        grid(style, "YELLOW-RED MULTIPLE INPUT ENABLE:", mi.yellowRed);
        grid(style, "GREEN-RED MULTIPLE INPUT ENABLE:", mi.greenRed);
        grid(style, "MINIMUM YELLOW CLEARANCE ENABLE:", cl.minYellow);
        grid(style, "MINIMUM YELLOW PLUS RED CLEARANCE ENABLE:", cl.minYellowPlusRed);
    }

    void fieldCheck(const GridStyle& style, const FieldCheck& fc, std::string_view headerLead) {
        line();
        line("FIELD CHECK ENABLE:");
        // Two blocks, channels 1–16 and 17–32, each with red, yellow and green rows. The row name
        // replaces the grid's row prefix, and headerLead shifts the header to match.
        for (int first : {1, 17}) {
            if (first == 17) line();
            put(headerLead).line(first == 1 ? header1(style) : style.header2);
            const std::pair<std::string_view, ChannelSet> rows[] = {
                {"  Red:", fc.red}, {"  Yel:", fc.yellow}, {"  Grn:", fc.green}};
            for (const auto& [name, set] : rows) {
                put(name);
                cells(style, set, first, 16);
                line();
            }
        }
    }

  private:
    // A reference, not a copy: the report reads the caller's context while it is being built.
    const ReportContext& c_;
    std::string out_;
};

std::uint16_t CheckValue(const KeyImage& image) {
    // The two stored check bytes combine high first; bytes 0x12 and 0x34 give 0x12 × 256 + 0x34 =
    // 4660.
    return static_cast<std::uint16_t>(image[kOffsetCrcHigh] * 256 + image[kOffsetCrcLow]);
}

void VtrReport(Report& r, const KeyImage& image, const VtrKey& k) {
    const VtrUnitData& u = k.unitData;
    r.versionLine();
    // The format version is read from the raw image rather than the decoded model, so any stored
    // value is shown.
    r.formatLine(image[kOffsetFormatVersion]);
    r.line(">> Monitor ID = " + r.text(u.monitorId));
    r.line(">> User ID = " + r.text(u.userId));
    r.printedLine();
    r.line();
    r.line("UNIT DATA:");
    for (int n = 1; n <= 4; ++n) {
        r.put("  AMU #" + Num(n) + " = ");
        switch (u.amu[n - 1]) {
            case 0:
                r.line("Disabled");
                break;
            case 6:
                r.line("6 Channel");
                break;
            case 14:
                r.line("14 Channel");
                break;
            default:
                break;  // no value, and the line runs on
        }
    }
    r.line();
    r.line("   +12V POWER SUPPLY MONITOR = " + std::string(Enabled(u.supply12V)));
    r.line("               MINIMUM FLASH = " + Num(u.minFlash) + " seconds");
    r.identityLines(u.monitorId, u.userId, CheckValue(image));
    r.line();
    // The family passed here must match the report's family, since HostNameField picks the field's
    // location from it.
    r.ethernet(u.ethernet, HostNameField(image, Family::Vtr));

    r.permissiveLines(k.permissives, false);
    r.sharedGrids(kVtrGrid, k.lackOfSignal, k.multipleInput, k.clearance);

    // Yellow disable and current sense enable cover channels 1-28 only.
    const auto grid28 = [&](std::string_view title, ChannelSet set) {
        r.line();
        r.line(title);
        r.line(r.header1(kVtrGrid));
        r.row(kVtrGrid, set, 1);
        r.line();
        r.line(kVtrHeader17To28);
        r.row(kVtrGrid, set, 17, 12);
    };
    grid28("YELLOW DISABLE:", k.yellowDisable.channels);
    const VtrCurrentSense& cs = k.currentSense;
    grid28("CURRENT SENSE ENABLE:", cs.enable);

    // Each scale text carries its own padding, so the value column starts at the same place for
    // every code.
    static constexpr std::string_view kScale[4] = {"   0.25A   ", "   0.33A   ", "   0.50A   ",
                                                   "    1.0A   "};
    r.line();
    r.line("CURRENT SENSE PARAMETERS:");
    r.line("      Ch   Scale  Value  Threshold");
    for (int n = 1; n <= VtrCurrentSense::kChannels; ++n) {
        // Single-digit channels without labels get one more blank, so numbers end in the same
        // column.
        if (n < 10 && !r.labels())
            r.put("       ").put(Num(n));
        else
            r.put("      ").put(r.label(n));
        const std::uint8_t code = cs.fullScale[n - 1];
        const std::uint8_t percent = cs.thresholdPercent[n - 1];
        // The stored scale code selects the text directly.
        r.put(kScale[code]);
        // Percentages below 10 get a leading blank to keep the threshold column aligned.
        if (percent < 10) r.put(" ");
        r.put(Num(percent)).put("%     ").put(ThresholdAmpsText(code, percent)).line("A");
    }

    r.fieldCheck(kVtrGrid, k.fieldCheck, "");
    r.virtualChannels(k.virtualChannels);
    r.fyaPairs(k.fya);
    r.line();
}

void Vtr2Report(Report& r, const KeyImage& image, const Vtr2Key& k, const ReportContext& c) {
    const Vtr2UnitData& u = k.unitData;
    r.versionLine();
    // Only Vtr2 reports name the model, which comes from the context's target model and type.
    r.line(">> Model: " + TargetName(c.targetModel, c.targetType));
    r.formatLine(image[kOffsetFormatVersion]);
    r.line(">> Monitor ID = " + r.text(u.monitorId));
    r.line(">> User ID = " + r.text(u.userId));
    r.printedLine();
    r.line();
    r.line("UNIT DATA:");
    r.line("  SWITCH PACK CHANNEL ENABLE:");
    r.halves(kVtr2Grid, u.channelEnable);
    r.line();
    r.line("   +12V POWER SUPPLY MONITOR = " + std::string(Enabled(u.supply12V)));
    r.line("   +48V POWER SUPPLY MONITOR = " + std::string(Enabled(u.supply48V)));
    r.line("             HDFU #2 MONITOR = " + std::string(Enabled(u.hdfu2)));
    r.line("               MINIMUM FLASH = " + Num(u.minFlash) + " seconds");
    r.identityLines(u.monitorId, u.userId, CheckValue(image));
    // The special function value is shown only when the context enables it, although the model
    // always decodes it.
    if (c.specialFunctionsEnabled) {
        const std::uint8_t sf = k.specialFunctions.value;
        // Always two hex digits: 10 prints "0x0A".
        r.line("      SPECIAL FUNCTION VALUE = 0x" + std::string(sf < 16 ? "0" : "") +
               HexUpper(sf));
    }
    r.line();
    r.ethernet(u.ethernet, HostNameField(image, Family::Vtr2));

    r.permissiveLines(k.permissives, true);
    r.sharedGrids(kVtr2Grid, k.lackOfSignal, k.multipleInput, k.clearance);
    r.grid(kVtr2Grid, "YELLOW DISABLE:", k.yellowDisable.channels);

    const Vtr2CurrentSense& cs = k.currentSense;
    r.line();
    r.line("CURRENT SENSE:");
    r.line("  OUTPUT NO-LOAD CURRENT THRESHOLDS:");
    r.line("                   RED               YELLOW             GREEN");
    r.line("    Channel  ENABLED-THRESHOLD  ENABLED-THRESHOLD  ENABLED-THRESHOLD");
    for (int n = 1; n <= Vtr2CurrentSense::kChannels; ++n) {
        if (n < 10 && !r.labels())
            r.put("        ").put(Num(n));
        else
            r.put(r.labels() && n >= 15 ? "        " : "       ").put(r.label(n));
        for (int colour = 0; colour < 3; ++colour) {
            r.put(HasChannel(cs.enable[colour], n) ? "       X" : "       .");
            // The blanks depend on the stored milliamps: none from 100 up, one for 10 to 99, two
            // for 1 to 9 and three for 0.
            const unsigned v = cs.thresholdMa[colour][n - 1];
            if (v < 100) r.put(" ");
            if (v < 10) r.put(" ");
            if (v == 0) r.put(" ");
            r.put("    ").put(Num(v)).put(" mA");
        }
        r.line();
    }

    r.fieldCheck(kVtr2Grid, k.fieldCheck, " ");
    r.virtualChannels(k.virtualChannels);
    r.fyaPairs(k.fya);
    r.line();
}

void RpnReport(Report& r, const KeyImage& image, const RpnKey& k) {
    const RpnUnitData& u = k.unitData;
    r.versionLine();
    r.formatLine(image[kOffsetFormatVersion]);
    // Rpn identifies the monitor by a number plus a name, not by the two IDs the Vtr families
    // store.
    r.line(">> Monitor ID = " + Num(u.monitorIdNumber));
    r.line(">> Monitor Name = " + r.text(u.monitorName));
    r.printedLine();
    r.line();
    r.line("UNIT DATA =");
    const std::uint16_t check = CheckValue(image);
    r.line("  DATA KEY CHECK VALUE = " + Num(check) + "  (0x" + HexUpper(check) + ")");
    r.ethernet(u.ethernet, HostNameField(image, Family::Rpn));

    static constexpr std::string_view kBaud[4] = {"9600 baud", "4800 baud", "2400 baud",
                                                  "1200 baud"};
    // The baud text is indexed by the stored code directly.
    r.put("  COMM1 = ").put(kBaud[u.comm1.baudCode]);
    switch (u.comm1.parity) {
        case Parity::None:
            r.put(" no parity");
            break;
        case Parity::Odd:
            r.put(" odd parity");
            break;
        case Parity::Even:
            r.put(" even parity");
            break;
    }
    // Only COMM1 appears in the report.
    r.line(u.comm1.dtr ? ", DTR enabled" : ", DTR disabled");
    r.line("  MINIMUM FLASH = " + Num(u.minFlash) + " seconds");

    // Each option is tested by its constant through HasOption, so the report does not depend on
    // the order of the options.
    const auto opt = [&](int option) { return HasOption(u, option); };
    r.line("  OPTIONS:");
    r.line(std::string("    WDT TIMING = ") + (opt(kOptWdtTiming1000) ? "1000 ms" : "1500 ms"));
    r.line("    WDT CLEAR ON PU = " + std::string(Enabled(opt(kOptWdtClearOnPowerUp))));
    r.line("    RED CABLE FAULT = " + std::string(Enabled(opt(kOptRedCableFault))));
    r.line("    RECURRENT PULSE MONITOR = " +
           std::string(Enabled(!opt(kOptRecurrentPulseDisable))));
    r.line(std::string("    SF#1 POLARITY = ") + (opt(kOptSf1Invert) ? "Inverted" : "Normal"));
    r.line(std::string("    RED FAIL TIMING = ") +
           (opt(kOptRedFailTimingShort) ? "700-1000 ms" : "1200-1500 ms"));
    r.line("    Lumivex = " + std::string(Enabled(opt(kOptLumivex))));
    r.line(std::string("    DUAL INDICATION TIMING = ") +
           (opt(kOptDualIndTimingLong) ? "700-1000 ms" : "350-500 ms"));
    r.line(std::string("    AC BROWNOUT LEVEL = ") +
           (opt(kOptBrownout92) ? "92 +/- 2 Vrms" : "98 +/- 2 Vrms"));
    r.line(std::string("    MC COIL (EE) POLARITY = ") +
           (opt(kOptMcCoilInvert) ? "Invert" : "Normal"));
    r.line("    CONFIG CHANGE FAULT = " + std::string(Enabled(opt(kOptConfigChangeFault))));

    r.put("  FLASHING YELLOW ARROWS = ");
    // pairs is a bit set of the four arrows. For example, 0b0101 in FYA mode prints "1-9 5-11 "
    // and then the mode text.
    if (u.fya.pairs == 0) {
        r.line("<none>");
    } else {
        // In FYAC-H mode the arrows pair with channels 13 to 16; in the other modes they pair with
        // 9 to 12.
        static constexpr std::string_view kPairsH[4] = {"1-13 ", "3-14 ", "5-15 ", "7-16 "};
        static constexpr std::string_view kPairs[4] = {"1-9 ", "3-10 ", "5-11 ", "7-12 "};
        const bool modeH = u.fya.mode == RpnFyaMode::FyacH;
        for (int i = 0; i < 4; ++i)
            if ((u.fya.pairs >> i) & 1) r.put(modeH ? kPairsH[i] : kPairs[i]);
        switch (u.fya.mode) {
            case RpnFyaMode::FyacH:
                r.line("(Mode = FYAC-H: Green Arrows on Ch 1,3,5,7)");
                break;
            case RpnFyaMode::Fyac:
                r.line("(Mode = FYAC: Green Arrows on Ch 9,10,11,12)");
                break;
            case RpnFyaMode::Fya:
                r.line("(Mode = FYA: Green Arrows on Ch 1,3,5,7)");
                break;
        }
        // The flash rate line appears only when at least one pair is set.
        r.line("    FLASH RATE FAULT = " + std::string(Enabled(!u.fya.flashRateFaultDisabled)));
    }

    const Permissives& p = k.permissives;
    r.line();
    r.line("PERMISSIVES:");
    for (int ch = 1; ch <= 17; ++ch) {
        // Rpn rows never use phase labels; numbers below 10 are padded by one blank.
        r.put(ch < 10 ? "  Ch  " : "  Ch ").put(Num(ch)).put(" with: ");
        bool any = false;
        // Every partner bit is listed as stored, those at or below the row included.
        for (int j = 2; j <= 18; ++j) {
            if (!HasChannel(p.partners[ch], j)) continue;
            any = true;
            r.put(Num(j)).put(j < 10 ? "  " : " ");
        }
        r.line(any ? "" : "no channels");
    }

    // Rpn grids are a single row of 18 cells under kRpnHeader, built with the Vtr cell style.
    const auto grid = [&](std::string_view title, ChannelSet set) {
        r.line();
        r.line(title);
        r.line(kRpnHeader);
        r.row(kVtrGrid, set, 1, 18);
    };
    grid("RED FAIL ENABLE:", k.redFail.channels);
    const MultipleInput& mi = k.multipleInput;
    grid("GREEN-YELLOW DUAL INDICATION ENABLE:", mi.greenYellow);
    grid("YELLOW-RED DUAL INDICATION ENABLE:", mi.yellowRed);
    grid("GREEN-RED DUAL INDICATION ENABLE:", mi.greenRed);
    const Clearance& cl = k.clearance;
    grid("MINIMUM YELLOW CLEARANCE ENABLE:", cl.minYellow);
    grid("MINIMUM YELLOW PLUS RED CLEARANCE ENABLE:", cl.minYellowPlusRed);
    grid("YELLOW DISABLE:", k.yellowDisable.channels);
}

}  // namespace

std::string BufferReport(const KeyImage& image, const ReportContext& context) {
    Report r(context);
    // The family comes only from the context's target model. The image is decoded once, and every
    // section reads that one model.
    const Family family = FamilyOf(context.targetModel);
    const KeyModel model = DecodeKeyModel(image, family);
    switch (family) {
        case Family::Vtr:
            // std::get requires DecodeKeyModel to have produced the alternative for this family;
            // otherwise it throws std::bad_variant_access.
            VtrReport(r, image, std::get<VtrKey>(model.categories));
            break;
        case Family::Vtr2:
            Vtr2Report(r, image, std::get<Vtr2Key>(model.categories), context);
            break;
        case Family::Rpn:
            RpnReport(r, image, std::get<RpnKey>(model.categories));
            break;
        case Family::None:
            // With no family, nothing is decoded into text; the report is one empty line.
            r.line();
            break;
    }
    return r.take();
}

std::string DisplayedBufferReport(const KeyImage& image, const ReportContext& context) {
    // The closing line is added only for display, so BufferReport's text stays without it.
    return BufferReport(image, context) + ">> End of Report\r\n";
}

}  // namespace corvane
