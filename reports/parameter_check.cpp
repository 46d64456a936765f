// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/parameter_check.h"

#include <array>
#include <charconv>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "app/targets.h"
#include "params/byte_map.h"
#include "params/channels.h"
#include "params/clearance.h"
#include "params/field_check.h"
#include "params/fya.h"
#include "params/lack_of_signal.h"
#include "params/permissives.h"
#include "params/unit_data.h"
#include "params/virtual_channels.h"
#include "params/yellow_disable.h"

namespace corvane {

namespace {

// The check reads the image through the category codecs; only the Rpn COMM1 byte is taken
// as stored, because the rule wants that exact byte (the codec drops its spare bits).
constexpr std::size_t kRpnComm1Offset = kRpnLayout.commPorts.first;
// 9600 baud, even parity, DTR disabled: what the Ethernet variant needs.
constexpr std::uint8_t kRpnComm1Ethernet = 16;
// The Rpn yellow-disable rules run over channels 1 to 18 only, so any higher bits in the decoded
// sets are never looked at.
constexpr int kRpnChannels = 18;
// The Vtr yellow-disable rules cover channels 1 to 28, although the yellow-disable word read below
// holds 32 bits; channels 29 to 32 enter only through the virtual-source rules.
constexpr int kVtrYellowChannels = 28;
// A virtual source byte can name channels 29 to 31, so the Vtr yellow-disable and
// current-sense enables are read here as whole 32-channel words (channels 17-32 from the
// second pair of bytes), spare bits included, rather than through the 28-channel codecs.
constexpr std::size_t kVtrYellowDisableFirst = kVtrLayout.yellowDisable.first;
// CheckParametersVtr reads four bytes from this offset as a 32-channel set, so a source on
// channels 29 to 31 can be tested for current sense.
constexpr std::size_t kVtrCurrentSenseEnableFirst = kVtrLayout.currentSenseEnable.first;
// The Vtr2 yellow-disable rules run over all 32 channel numbers, virtual numbers included, and
// take their set straight from the codec.
constexpr int kVtr2YellowChannels = 32;

// Virtual channels are numbered 29 to 32. A virtual channel's row in VirtualChannels::source and
// its block in the cmbSource control array are both found from v - 29.
constexpr int kFirstVirtual = 29;
constexpr int kLastVirtual = 32;
// Only pairs 1 to 6 of the decoded FYA assignments are checked; pair p is read at index p - 1.
constexpr int kCheckedFyaPairs = 6;

// Indexed by colour input 0 to 2. In CheckSourceFieldCheck that index is the stored source colour
// minus one.
constexpr std::string_view kColourNames[3] = {"Red", "Yellow", "Green"};

// Rule ids: one per kind of finding, shared by the families where the finding means the same.
// Each is also the id of the help topic that explains the rule.
constexpr std::string_view kRuleFormatVersion = "check-format-version";
// CheckRuleIds returns the ids each family's check can emit, so a rule added to a check must also
// go into that family's list there.
constexpr std::string_view kRuleAmuConfiguration = "check-amu-configuration";
constexpr std::string_view kRuleCommPort = "check-comm-port";
constexpr std::string_view kRulePermissiveUnmonitored = "check-permissive-unmonitored";
constexpr std::string_view kRuleVirtualHdsp = "check-virtual-hdsp-enabled";
constexpr std::string_view kRuleSourceUnmonitored = "check-virtual-source-unmonitored";
constexpr std::string_view kRuleSourceLackOfSignal = "check-virtual-source-lack-of-signal";
constexpr std::string_view kRuleSourceCurrentSense = "check-virtual-source-current-sense";
constexpr std::string_view kRuleUnassignedLackOfSignal = "check-virtual-unassigned-lack-of-signal";
constexpr std::string_view kRuleSourceFieldCheck = "check-virtual-source-field-check";
constexpr std::string_view kRuleSourceYellowDisabled = "check-virtual-source-yellow-disabled";
constexpr std::string_view kRuleUnassignedFieldCheck = "check-virtual-unassigned-field-check";
constexpr std::string_view kRuleYellowClearance = "check-yellow-disable-clearance";
constexpr std::string_view kRuleYellowRedClearance = "check-yellow-disable-red-clearance";
constexpr std::string_view kRuleYellowFieldCheck = "check-yellow-disable-field-check";
constexpr std::string_view kRuleFyaChannel = "check-fya-channel-enabled";
constexpr std::string_view kRuleFyaOpposingNone = "check-fya-opposing-none";

// Object name of element `index` of a control array of a form: "chkEnableCh(4)".
std::string Control(std::string_view array, int index) {
    // Example: Control("chkEnableCh", 3) gives "chkEnableCh(3)". Callers pass zero-based indexes,
    // so channel n usually becomes n - 1.
    return std::string(array) + "(" + std::to_string(index) + ")";
}

// The family's form of a category (the first, where a category has two).
std::string FormOf(Family family, Category category) {
    // Returns an empty name when the family lists no form of the category. The finding is still
    // reported, only with an empty form.
    for (const FormInfo& f : FormsOf(family))
        if (f.category == category) return std::string(f.name);
    return {};
}

// Where a finding leads: its rule, the form and control where it is fixed, and the channels
// its line names.
struct Where {
    // Holds a view of one of the static kRule constants; Note copies it into a std::string.
    std::string_view rule;
    std::string form;
    std::string control;
    std::vector<int> channels;
    // The other* fields name a second place where the finding can be fixed. They default to empty,
    // so most findings are brace-initialised with just the first four members.
    std::string otherForm = {};
    std::string otherControl = {};
    std::string otherFormName = {};
};

// Builds the report text and counts the findings.
class CheckReport {
  public:
    // Writes the head at once: the title line, the time and date line, and a blank line. lines_
    // starts at 3 to match these three lines.
    CheckReport(const ParameterCheckContext& context, Family family)
        : context_(context), family_(family) {
        text_.reserve(2048);
        text_ += ">> Data Buffer Parameter Check Report\r\n>> Checked at ";
        text_ += context.timeText;
        text_ += "  ";
        text_ += context.dateText;
        text_ += "\r\n\r\n";
    }

    // Counts the error and records the finding against the line about to be written. It then
    // writes "ERROR" followed by each piece, which is why the pieces begin with ": ".
    template <class... Pieces>
    void Error(Where where, const Pieces&... pieces) {
        ++result_.errors;
        // Note must run before Line: it takes lines_ before Line increments it, so the finding
        // points at its own line.
        Note(std::move(where), true);
        Line("ERROR", pieces...);
    }
    template <class... Pieces>
    void Warning(Where where, const Pieces&... pieces) {
        // Same order as Error: count, note, then the line, with the severity text "Warning".
        ++result_.warnings;
        Note(std::move(where), false);
        Line("Warning", pieces...);
    }

    Family family() const { return family_; }
    std::string Form(Category category) const { return FormOf(family_, category); }

    // Labels come from ChannelLabel, using the context's phase/ped labels and target model. The
    // Rpn yellow-disable check bypasses this and prints plain numbers.
    std::string Label(int channel) const {
        return ChannelLabel(channel, context_.phasePedLabels, context_.targetModel);
    }

    // Appends the footer with both counts and the fixed disclaimer, marks the result as run, and
    // moves the text out. text_ and result_ are left moved-from, so the report is used no further
    // after this call.
    ParameterCheckResult Finish() {
        text_ += "\r\n\r\n>> Parameter Check Completed\r\n>>    Warnings = ";
        // The cast selects the int overload of Append, which formats the count through
        // std::to_chars.
        Append(static_cast<int>(result_.warnings));
        text_ += "\r\n>>      Errors = ";
        Append(static_cast<int>(result_.errors));
        text_ +=
            "\r\n"
            ">>\r\n"
            ">> The Parameter Check Wizard is an aid to verify form parameter consistency.\r\n"
            ">> It is not intended as a complete check for correctness or completeness.\r\n"
            ">> Before programming a Data Key device, ALL parameter forms should be completely "
            "programmed\r\n"
            ">> and manually reviewed for correctness, consistency with the intersection "
            "configuration\r\n"
            ">> and cabinet wiring, and consistency with other form parameters.\r\n"
            "\r\n";
        // ran is what sets these results apart from the one CheckParameters builds for a model
        // without a family; that result carries only a note.
        result_.ran = true;
        result_.text = std::move(text_);
        return std::move(result_);
    }

  private:
    void Append(std::string_view piece) { text_ += piece; }
    void Append(const std::string& piece) { text_ += piece; }
    void Append(const char* piece) { text_ += piece; }
    // std::to_chars writes into a 12-byte buffer, enough for any 32-bit int with its sign:
    // "-2147483648" is 11 characters. The text is appended up to the returned end pointer, with no
    // terminator.
    void Append(int number) {
        char buffer[12];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, number).ptr;
        text_.append(buffer, end);
    }

    // Lines are counted as they are written, so a finding's index is that of the line that
    // follows.
    void Note(Where where, bool error) {
        // f.line is the zero-based index of the finding's line in text_. Because of the three head
        // lines, the first finding gets 3.
        CheckFinding f;
        f.line = lines_;
        f.rule = std::string(where.rule);
        f.family = family_;
        f.error = error;
        f.form = std::move(where.form);
        f.control = std::move(where.control);
        f.channels = std::move(where.channels);
        f.otherForm = std::move(where.otherForm);
        f.otherControl = std::move(where.otherControl);
        f.otherFormName = std::move(where.otherFormName);
        // Findings are kept in report order, one per ERROR or Warning line.
        result_.findings.push_back(std::move(f));
    }

    template <class... Pieces>
    void Line(std::string_view severity, const Pieces&... pieces) {
        // The count goes up here, after Note has already read it.
        ++lines_;
        text_ += severity;
        (Append(pieces), ...);
        text_ += "\r\n";
    }

    const ParameterCheckContext& context_;
    Family family_;
    std::string text_;
    // The three head lines come before the first finding.
    int lines_ = 3;
    ParameterCheckResult result_;
};

// Compares the single version byte at kOffsetFormatVersion with the family's expected value. A
// mismatch is an error, but the remaining rules still run on the image.
void CheckFormatVersion(CheckReport& report, const KeyImage& image, std::uint8_t expected) {
    if (image[kOffsetFormatVersion] != expected) {
        // No form holds the version (a write stamps it): the unit data form is where a review
        // of an image from elsewhere starts.
        report.Error({kRuleFormatVersion, report.Form(Category::UnitData), {}, {}},
                     ": Data Key Format Version ", static_cast<int>(image[kOffsetFormatVersion]),
                     " is not compatible with this program version (", static_cast<int>(expected),
                     ").");
    }
}

// The field-check form's box of channel n's input (0 red, 1 yellow, 2 green).
std::string FieldCheckBox(int n, int colourInput) {
    // Each channel has three boxes in red, yellow, green order. Example: channel 4's yellow box is
    // chkIEnable(10), since 3 * 3 + 1 = 10.
    return Control("chkIEnable", 3 * (n - 1) + colourInput);
}

// The virtual channel form's source list of virtual channel v's input (0 red, 1 yellow, 2
// green).
std::string SourceList(int v, int colourInput) {
    // Each virtual channel from 29 has three lists. Example: virtual 30's green list is
    // cmbSource(5), since 3 * 1 + 2 = 5.
    return Control("cmbSource", 3 * (v - kFirstVirtual) + colourInput);
}

// The yellow-disable rules over channels 1 to lastChannel, each rule over all channels
// before the next. The Rpn findings name plain numbers, the others labels; the Rpn check
// has no field-check rule.
void CheckYellowDisable(CheckReport& report, ChannelSet disabled, const Clearance& clearance,
                        std::optional<ChannelSet> fieldCheckYellow, int lastChannel,
                        bool useLabels) {
    // With no channel yellow-disabled, none of the rules below can fire.
    if (disabled == 0) return;
    // With Rpn, useLabels is false and channel 4 prints as "4"; the other families get
    // ChannelLabel text.
    const auto name = [&](int n) { return useLabels ? report.Label(n) : std::to_string(n); };
    const std::string clearanceForm = report.Form(Category::Clearance);
    // Each of these findings is fixed either where it points or by enabling the channel's
    // yellow input again.
    const auto orYellowInput = [&report](Where where, int n) {
        where.otherForm = report.Form(Category::YellowDisable);
        where.otherControl = Control("chkEnableCh", n - 1);
        where.otherFormName = "Yellow Disable";
        // where is taken by value, so the braced Where built at the call is completed here and
        // returned as the finding's data.
        return where;
    };
    // The clearance form shows minimum yellow as boxes 0 to 31 and yellow plus red as 32 to 63.
    for (int n = 1; n <= lastChannel; ++n) {
        // Rule 1: a channel that is both yellow-disabled and set in minYellow is an error,
        // pointing at clearance box n - 1.
        if (HasChannel(disabled, n) && HasChannel(clearance.minYellow, n)) {
            report.Error(
                orYellowInput(
                    {kRuleYellowClearance, clearanceForm, Control("chkEnableCh", n - 1), {n}}, n),
                ": Channel ", name(n),
                " has the Yellow input disabled and must have Minimum Yellow Change "
                "disabled",
                ".");
        }
    }
    for (int n = 1; n <= lastChannel; ++n) {
        // Rule 2 tests the reverse case: a missing minYellowPlusRed gives only a warning. Its box
        // lies 32 further on, so channel 3 is chkEnableCh(34).
        if (HasChannel(disabled, n) && !HasChannel(clearance.minYellowPlusRed, n)) {
            report.Warning(orYellowInput({kRuleYellowRedClearance,
                                          clearanceForm,
                                          Control("chkEnableCh", 32 + n - 1),
                                          {n}},
                                         n),
                           ": Channel ", name(n),
                           " has the Yellow input disabled AND Minimum Yellow Plus Red Change "
                           "disabled. Should Minimum Yellow Plus Red Change be enabled?");
        }
    }
    // Rpn passes std::nullopt, so its yellow-disable check ends after the two clearance rules.
    if (!fieldCheckYellow) return;
    for (int n = 1; n <= lastChannel; ++n) {
        // Rule 3 points at channel n's yellow box on the field-check form, for example
        // chkIEnable(1) for channel 1.
        if (HasChannel(disabled, n) && HasChannel(*fieldCheckYellow, n)) {
            report.Error(orYellowInput({kRuleYellowFieldCheck,
                                        report.Form(Category::FieldCheck),
                                        FieldCheckBox(n, 1),
                                        {n}},
                                       n),
                         ": Channel ", name(n),
                         " has the Yellow input disabled and must have Field Check Yellow "
                         "disabled",
                         ".");
        }
    }
}

// Precondition: v runs from 29 to 32 and colourInput from 0 to 2, the ranges every caller loops
// over.
const VirtualSource& Source(const VirtualChannels& channels, int v, int colourInput) {
    return channels
        .source[static_cast<std::size_t>(v - kFirstVirtual)][static_cast<std::size_t>(colourInput)];
}

// A virtual channel counts as assigned when any of its three source bytes is not 0.
bool Assigned(const VirtualChannels& channels, int v) {
    for (int c = 0; c < 3; ++c) {
        if (!Source(channels, v, c).empty()) return true;
    }
    return false;
}

// True when at least one of the three inputs is empty. A virtual channel with no sources at all
// also counts, so the unassigned lack-of-signal rule can fire for it.
bool HasUnassignedInput(const VirtualChannels& channels, int v) {
    for (int c = 0; c < 3; ++c) {
        if (Source(channels, v, c).empty()) return true;
    }
    return false;
}

// The set holds only numbers 29 to 32 that have any source. Vtr uses it to widen the channels that
// count as present; Vtr2 uses it for the FYA rules.
ChannelSet AssignedVirtualChannels(const VirtualChannels& channels) {
    ChannelSet set = 0;
    for (int v = kFirstVirtual; v <= kLastVirtual; ++v) {
        if (Assigned(channels, v)) set = WithChannel(set, v, true);
    }
    return set;
}

// Every set permissive pair (a, b), a < b, in row order, whose second channel is not
// covered gives a warning; covered(b) says whether it is.
template <class Covered>
void CheckPermissives(CheckReport& report, const Permissives& permissives, Covered covered) {
    // a stops at 31 because a pair needs a higher b. Only partners[a] bits above a are read, so
    // each pair is seen once, from its lower channel, and coverage is tested on b alone.
    for (int a = 1; a < 32; ++a) {
        const ChannelSet partners = permissives.partners[static_cast<std::size_t>(a)];
        if (partners == 0) continue;
        for (int b = a + 1; b <= 32; ++b) {
            if (HasChannel(partners, b) && !covered(b)) {
                // The Vtr2 matrix is two forms: the one that owns the pair's byte.
                const int index = PermissivePairIndex(a, b);
                // index / 8 + 1 gives the pair's byte, eight pairs to a byte: index 13 gives byte
                // 2. When no form owns that byte, the finding carries an empty form name.
                const FormInfo* form =
                    FormOwning(report.family(), 1 + static_cast<std::size_t>(index / 8));
                report.Warning({kRulePermissiveUnmonitored,
                                form ? std::string(form->name) : "",
                                Control("chkCh", index),
                                {a, b}},
                               ": Channel ", report.Label(a),
                               " is permissive with Unmonitored Channel ", report.Label(b), ".");
            }
        }
    }
}

// The field-check and yellow-disable rules on one source of virtual channel v.
void CheckSourceFieldCheck(CheckReport& report, const VirtualSource& source, int v,
                           const FieldCheck& fieldCheck, ChannelSet yellowDisable) {
    // s is the physical channel feeding virtual channel v through this input.
    const int s = source.channel;
    const ChannelSet checked[3] = {fieldCheck.red, fieldCheck.yellow, fieldCheck.green};
    // Colour None ends the check here. Red to Green are stored 1 to 3, and colour - 1 picks both
    // the field-check set and the box.
    switch (static_cast<SourceColour>(source.colour)) {
        case SourceColour::Red:
        case SourceColour::Yellow:
        case SourceColour::Green:
            // Example: a Yellow source from channel 5 tests fieldCheck.yellow bit 5 and points at
            // chkIEnable(13).
            if (HasChannel(checked[source.colour - 1], s)) {
                report.Error({kRuleSourceFieldCheck,
                              report.Form(Category::FieldCheck),
                              FieldCheckBox(s, source.colour - 1),
                              {s, v}},
                             ": Channel ", report.Label(s), "-", kColourNames[source.colour - 1],
                             " provides a source input to virtual channel ", report.Label(v),
                             " and must have Field Check disabled", ".");
            }
            break;
        case SourceColour::None:
            return;
    }
    // A yellow source whose channel has its yellow input disabled is only a warning. It is tested
    // after the field-check rule, so any error for the same source comes first in the report.
    if (static_cast<SourceColour>(source.colour) == SourceColour::Yellow &&
        HasChannel(yellowDisable, s)) {
        report.Warning({kRuleSourceYellowDisabled,
                        report.Form(Category::YellowDisable),
                        Control("chkEnableCh", s - 1),
                        {s, v}},
                       ": Channel ", report.Label(s),
                       "-Yellow provides a source input to virtual channel ", report.Label(v),
                       " and has the source Yellow disabled", ".");
    }
}

// A virtual channel's unassigned colour inputs must not be field checked.
void CheckUnassignedFieldCheck(CheckReport& report, const VirtualChannels& channels, int v,
                               const FieldCheck& fieldCheck) {
    // Same red, yellow, green order as the colour inputs, so c indexes both the sources and these
    // sets.
    const ChannelSet checked[3] = {fieldCheck.red, fieldCheck.yellow, fieldCheck.green};
    for (int c = 0; c < 3; ++c) {
        // The test uses the virtual channel's own number v: colour c must not be field checked on
        // v while that input has no source.
        if (Source(channels, v, c).empty() && HasChannel(checked[c], v)) {
            report.Error({kRuleUnassignedFieldCheck,
                          report.Form(Category::FieldCheck),
                          FieldCheckBox(v, c),
                          {v}},
                         ": Virtual Channel ", report.Label(v), "-", kColourNames[c],
                         " is unassigned and must have Field Check disabled", ".");
        }
    }
}

// FYA pairs 1 to 6 whose enable bit is set: their channels must be ones the monitor sees.
// covered(n) says whether channel n (any stored value) counts.
template <class Covered>
void CheckFyaPairs(CheckReport& report, const FyaAssignments& fya, std::string_view kind,
                   Covered covered) {
    // Every FYA finding points at this one form; only the control and pair index differ.
    const std::string form = report.Form(Category::Fya);
    for (int p = 1; p <= kCheckedFyaPairs; ++p) {
        const FyaPair& pair = fya.pairs[static_cast<std::size_t>(p - 1)];
        // A disabled pair is skipped entirely, whatever channel values it stores.
        if (!pair.enabled) continue;
        // The OLP channel is tested for every stored value, 0 included. The protected and opposing
        // channels skip 0.
        if (!covered(pair.olpChannel)) {
            report.Error(
                {kRuleFyaChannel, form, Control("cmbOLPchannel", p - 1), {pair.olpChannel}},
                ": FYA Pair #", p, " OLP channel ", static_cast<int>(pair.olpChannel),
                " must be an Enabled ", kind, " channel.");
        }
        if (pair.protectedChannel != 0 && !covered(pair.protectedChannel)) {
            report.Error(
                {kRuleFyaChannel, form, Control("cmbGAchannel", p - 1), {pair.protectedChannel}},
                ": FYA Pair #", p, " Protected channel ", static_cast<int>(pair.protectedChannel),
                " must be an Enabled ", kind, " channel.");
        }
        // The opposing-thru rules apply only when yellow trap detect is on for the pair.
        if (!pair.yellowTrapDetect) continue;
        // A set opposing channel must be covered; a zero one gives the "None" warning instead.
        if (pair.opposingChannel != 0 && !covered(pair.opposingChannel)) {
            report.Error({kRuleFyaChannel,
                          form,
                          Control("cmbOppThruchannel", p - 1),
                          {pair.opposingChannel}},
                         ": FYA Pair #", p, " Opposing Thru channel ",
                         static_cast<int>(pair.opposingChannel), " must be an Enabled ", kind,
                         " channel.");
        } else if (pair.opposingChannel == 0) {
            report.Warning({kRuleFyaOpposingNone, form, Control("cmbOppThruchannel", p - 1), {}},
                           ": FYA Pair #", p,
                           " Opposing Thru channel is set to None but Yellow Trap Detect is "
                           "Enabled.");
        }
    }
}

}  // namespace

// Matches the four position values as an exact tuple against the table. Any combination not
// listed, all zeros included, gives nullopt, which the Vtr check reports as an invalid AMU
// configuration.
std::optional<int> AmuChannelCount(std::uint8_t position1, std::uint8_t position2,
                                   std::uint8_t position3, std::uint8_t position4) {
    struct Combination {
        std::uint8_t positions[4];
        int channels;
    };
    // Each row is a distinct tuple, so the search order does not change the result. In every row
    // the count is the sum of the four positions: 14, 0, 6, 6 gives 26.
    static constexpr Combination kCombinations[] = {
        {{14, 0, 0, 0}, 14}, {{14, 0, 14, 0}, 28}, {{14, 0, 6, 0}, 20}, {{14, 0, 6, 6}, 26},
        {{6, 0, 0, 0}, 6},   {{6, 6, 0, 0}, 12},   {{6, 6, 6, 0}, 18},  {{6, 6, 6, 6}, 24},
        {{6, 0, 14, 0}, 20}, {{6, 6, 14, 0}, 26},
    };
    for (const Combination& c : kCombinations) {
        if (c.positions[0] == position1 && c.positions[1] == position2 &&
            c.positions[2] == position3 && c.positions[3] == position4) {
            return c.channels;
        }
    }
    return std::nullopt;
}

namespace {

std::optional<int> AmuCount(const std::array<std::uint8_t, 4>& amu) {
    return AmuChannelCount(amu[0], amu[1], amu[2], amu[3]);
}

}  // namespace

// The result is the count's FirstChannels set. An AMU layout missing from the table gives the
// empty set.
ChannelSet MonitoredChannels(const KeyImage& image) {
    const auto count = AmuCount(DecodeVtrUnitData(image).amu);
    return count ? FirstChannels(*count) : 0;
}

// Rpn runs three kinds of rule: the format version, the COMM1 byte, and the two clearance rules of
// the yellow-disable check.
ParameterCheckResult CheckParametersRpn(const KeyImage& image,
                                        const ParameterCheckContext& context) {
    constexpr Family kFamily = Family::Rpn;
    CheckReport report(context, kFamily);
    CheckFormatVersion(report, image, FormatVersion(Family::Rpn));
    // The raw byte is compared, spare bits included. Any other value only warns, because the
    // setting matters just for the Ethernet variant.
    if (image[kRpnComm1Offset] != kRpnComm1Ethernet) {
        report.Warning(
            {kRuleCommPort, report.Form(Category::UnitData), "cmbBaudRate(1)", {}},
            ": If the target model is a 7740VORiz with Ethernet Port, the Comm 1 Port Settings "
            "parameter should be set to 9600 baud, Even parity.");
    }
    CheckYellowDisable(report, DecodeYellowDisable(image, kFamily).channels,
                       DecodeClearance(image, kFamily), std::nullopt, kRpnChannels,
                       /*useLabels=*/false);
    return report.Finish();
}

ParameterCheckResult CheckParametersVtr(const KeyImage& image,
                                        const ParameterCheckContext& context) {
    constexpr Family kFamily = Family::Vtr;
    CheckReport report(context, kFamily);
    CheckFormatVersion(report, image, FormatVersion(Family::Vtr));

    // The AMU layout decides how many of the low-numbered channels the monitor sees.
    const auto channelCount = AmuCount(DecodeVtrUnitData(image).amu);
    if (!channelCount) {
        report.Error({kRuleAmuConfiguration, report.Form(Category::UnitData), "optAMU1(0)", {}},
                     ": AMU configuration is not valid.");
    }
    // With an invalid AMU, monitored is empty. Every later rule that needs a monitored channel
    // then fires as well, for instance one source error per assigned input.
    const ChannelSet monitored = channelCount ? FirstChannels(*channelCount) : 0;
    const VirtualChannels virtuals = DecodeVirtualChannels(image, kFamily);
    // Channels 17 to 32 also count when they are assigned virtual channels.
    const ChannelSet present = monitored | AssignedVirtualChannels(virtuals);
    // Channels up to 16 count only when monitored; from 17 up, an assigned virtual channel also
    // counts. Example: with a 20-channel AMU and virtual 30 assigned, seen(30) is true and
    // seen(25) is false.
    const auto seen = [&](int n) {
        return n <= 16 ? HasChannel(monitored, n) : HasChannel(present, n);
    };

    CheckPermissives(report, DecodePermissives(image, kFamily), seen);

    const ChannelSet lackOfSignal = DecodeLackOfSignal(image).enable;
    const ChannelSet currentSense = ReadChannelSet(image, kVtrCurrentSenseEnableFirst, 4, 32);
    // Each sourced input of each virtual channel can give up to three errors: the source
    // unmonitored, the source with lack of signal, and the source with current sense.
    for (int v = kFirstVirtual; v <= kLastVirtual; ++v) {
        for (int c = 0; c < 3; ++c) {
            const int s = Source(virtuals, v, c).channel;
            // Inputs whose source channel is 0 have no source and are skipped.
            if (s == 0) continue;
            if (!HasChannel(monitored, s)) {
                report.Error({kRuleSourceUnmonitored,
                              report.Form(Category::VirtualChannels),
                              SourceList(v, c),
                              {v, s}},
                             ": Virtual channel ", report.Label(v),
                             " uses a source input from unmonitored channel ", report.Label(s),
                             ".");
            }
            if (HasChannel(lackOfSignal, s)) {
                report.Error({kRuleSourceLackOfSignal,
                              report.Form(Category::LackOfSignal),
                              Control("chkEnableCh", s - 1),
                              {s, v}},
                             ": Channel ", report.Label(s),
                             " provides a source input to virtual channel ", report.Label(v),
                             " and must have Lack of Signal disabled", ".");
            }
            if (HasChannel(currentSense, s)) {
                report.Error({kRuleSourceCurrentSense,
                              report.Form(Category::CurrentSense),
                              Control("chkEnable", s - 1),
                              {s, v}},
                             ": Channel ", report.Label(s),
                             " provides a source input to virtual channel ", report.Label(v),
                             " and must have Current Sense disabled", ".");
            }
        }
    }
    for (int v = kFirstVirtual; v <= kLastVirtual; ++v) {
        // Here the virtual channel's own lack-of-signal enable is tested, not that of its sources.
        if (HasUnassignedInput(virtuals, v) && HasChannel(lackOfSignal, v)) {
            report.Error({kRuleUnassignedLackOfSignal,
                          report.Form(Category::LackOfSignal),
                          Control("chkEnableCh", v - 1),
                          {v}},
                         ": Virtual channel ", report.Label(v),
                         " has an unassigned input and must have Lack of Signal disabled", ".");
        }
    }

    const FieldCheck fieldCheck = DecodeFieldCheck(image, kFamily);
    // The raw 32-channel word, spare bits included, goes both to the source rules and to
    // CheckYellowDisable, which looks only at channels 1 to 28.
    const ChannelSet yellowDisable = ReadChannelSet(image, kVtrYellowDisableFirst, 4, 32);
    for (int v = kFirstVirtual; v <= kLastVirtual; ++v) {
        for (int c = 0; c < 3; ++c) {
            CheckSourceFieldCheck(report, Source(virtuals, v, c), v, fieldCheck, yellowDisable);
        }
    }
    for (int v = kFirstVirtual; v <= kLastVirtual; ++v) {
        CheckUnassignedFieldCheck(report, virtuals, v, fieldCheck);
    }

    CheckYellowDisable(report, yellowDisable, DecodeClearance(image, kFamily), fieldCheck.yellow,
                       kVtrYellowChannels, /*useLabels=*/true);

    // The FYA rules reuse the permissives' seen test and call the required channels "AMU"
    // channels.
    CheckFyaPairs(report, DecodeFya(image, kFamily), "AMU", seen);
    return report.Finish();
}

ParameterCheckResult CheckParametersVtr2(const KeyImage& image,
                                         const ParameterCheckContext& context) {
    constexpr Family kFamily = Family::Vtr2;
    CheckReport report(context, kFamily);
    CheckFormatVersion(report, image, FormatVersion(Family::Vtr2));

    // The channels with a switch pack installed; assigned virtual channels do not count
    // here, only for the FYA rules.
    const ChannelSet enabled = DecodeVtr2UnitData(image).channelEnable;
    // For permissives, only channels with a switch pack count; an assigned virtual channel does
    // not cover a pair here.
    CheckPermissives(report, DecodePermissives(image, kFamily),
                     [&](int n) { return HasChannel(enabled, n); });

    const VirtualChannels virtuals = DecodeVirtualChannels(image, kFamily);
    for (int v = kFirstVirtual; v <= kLastVirtual; ++v) {
        // Channel numbers 29 to 32 cannot be both an installed channel and an assigned virtual
        // channel.
        if (Assigned(virtuals, v) && HasChannel(enabled, v)) {
            // The finding points at the first input from 0 to 2 that has a source. Assigned
            // guarantees one exists, and the loop stops at 2 in any case: with only green
            // assigned, input becomes 2.
            int input = 0;
            while (input < 2 && Source(virtuals, v, input).empty()) ++input;
            report.Error({kRuleVirtualHdsp,
                          report.Form(Category::VirtualChannels),
                          SourceList(v, input),
                          {v}},
                         ": Virtual Channel ", v, " cannot be assigned when Channel ", v,
                         " is Enabled (HDSP installed).");
        }
    }
    // A channel number with a switch pack is a real channel: the virtual-input rules skip it.
    const auto isVirtual = [&](int v) { return !HasChannel(enabled, v); };

    const ChannelSet lackOfSignal = DecodeLackOfSignal(image).enable;
    for (int v = kFirstVirtual; v <= kLastVirtual; ++v) {
        // Only numbers without a switch pack get the virtual-input rules, and they are tested
        // against their own lack-of-signal bit.
        if (isVirtual(v) && HasUnassignedInput(virtuals, v) && HasChannel(lackOfSignal, v)) {
            report.Error({kRuleUnassignedLackOfSignal,
                          report.Form(Category::LackOfSignal),
                          Control("chkEnableCh", v - 1),
                          {v}},
                         ": Virtual Channel ", report.Label(v),
                         " has an unassigned input and must have Lack of Signal disabled", ".");
        }
    }

    const FieldCheck fieldCheck = DecodeFieldCheck(image, kFamily);
    // Unlike Vtr, yellow-disable comes through the codec here, and CheckYellowDisable then covers
    // all 32 channels.
    const ChannelSet yellowDisable = DecodeYellowDisable(image, kFamily).channels;
    for (int v = kFirstVirtual; v <= kLastVirtual; ++v) {
        // Installed channel numbers are skipped, so their three inputs are never treated as
        // virtual sources.
        if (!isVirtual(v)) continue;
        for (int c = 0; c < 3; ++c) {
            CheckSourceFieldCheck(report, Source(virtuals, v, c), v, fieldCheck, yellowDisable);
        }
    }
    for (int v = kFirstVirtual; v <= kLastVirtual; ++v) {
        if (isVirtual(v)) CheckUnassignedFieldCheck(report, virtuals, v, fieldCheck);
    }

    CheckYellowDisable(report, yellowDisable, DecodeClearance(image, kFamily), fieldCheck.yellow,
                       kVtr2YellowChannels, /*useLabels=*/true);

    // The FYA rules count both installed channels and assigned virtual channels, unlike the
    // permissive rule above.
    const ChannelSet fyaEnabled = enabled | AssignedVirtualChannels(virtuals);
    CheckFyaPairs(report, DecodeFya(image, kFamily), "HDSP",
                  [&](int n) { return HasChannel(fyaEnabled, n); });
    return report.Finish();
}

// Lists, for each family, the rule ids its check function can report, in the order each first
// appears in that function. Family None gets an empty list.
std::vector<std::string_view> CheckRuleIds(Family family) {
    switch (family) {
        case Family::Rpn:
            return {kRuleFormatVersion, kRuleCommPort, kRuleYellowClearance,
                    kRuleYellowRedClearance};
        case Family::Vtr:
            return {
                kRuleFormatVersion,          kRuleAmuConfiguration,   kRulePermissiveUnmonitored,
                kRuleSourceUnmonitored,      kRuleSourceLackOfSignal, kRuleSourceCurrentSense,
                kRuleUnassignedLackOfSignal, kRuleSourceFieldCheck,   kRuleSourceYellowDisabled,
                kRuleUnassignedFieldCheck,   kRuleYellowClearance,    kRuleYellowRedClearance,
                kRuleYellowFieldCheck,       kRuleFyaChannel,         kRuleFyaOpposingNone};
        case Family::Vtr2:
            return {kRuleFormatVersion,        kRulePermissiveUnmonitored,
                    kRuleVirtualHdsp,          kRuleUnassignedLackOfSignal,
                    kRuleSourceFieldCheck,     kRuleSourceYellowDisabled,
                    kRuleUnassignedFieldCheck, kRuleYellowClearance,
                    kRuleYellowRedClearance,   kRuleYellowFieldCheck,
                    kRuleFyaChannel,           kRuleFyaOpposingNone};
        case Family::None:
            break;
    }
    return {};
}

// Dispatches on the family of context.targetModel. A model with no family gets a result that
// carries only a note naming the model number; this path does not set ran.
ParameterCheckResult CheckParameters(const KeyImage& image, const ParameterCheckContext& context) {
    switch (FamilyOf(context.targetModel)) {
        case Family::Rpn:
            return CheckParametersRpn(image, context);
        case Family::Vtr:
            return CheckParametersVtr(image, context);
        case Family::Vtr2:
            return CheckParametersVtr2(image, context);
        case Family::None:
            break;
    }
    ParameterCheckResult none;
    none.note = "No parameter check for target model " + std::to_string(context.targetModel) + ".";
    return none;
}

}  // namespace corvane
