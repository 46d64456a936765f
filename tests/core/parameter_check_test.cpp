// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/parameter_check.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "params/channels.h"
#include "tests/support/check_rule_cases.h"

namespace corvane {
namespace {

// Target model numbers passed through Context. In DispatchesByTargetFamily, models 7 and 8 both
// reach the Rpn check, 40 and 46 reach the Vtr check, and 50 and 51 reach the Vtr2 check.
constexpr int kRpnModel = 7;
constexpr int kVtrModel = 40;
constexpr int kVtr2Model = 50;

using namespace testing::check_cases;

// Builds a value-initialized image whose first byte is the data key format version. Each family
// compares that byte with its own version: 129 for Rpn, 1 for Vtr and 32 for Vtr2. A test that
// wants no version error must therefore pass the matching value.
KeyImage Blank(std::uint8_t formatVersion) {
    KeyImage image{};
    image[0] = formatVersion;
    return image;
}

// Virtual channels are numbered from 29, and each owns three consecutive bytes, one per colour
// input (0 red, 1 yellow, 2 green in these tests). For example, v = 30 with colourInput = 1 writes
// base + 3 * 1 + 1 = base + 4. The byte is a colour flag ORed with the source channel number, as
// in kRed | 5.
void SetVirtual(KeyImage& image, std::size_t base, int v, int colourInput, std::uint8_t byte) {
    image[base + 3 * (v - 29) + colourInput] = byte;
}

// The time and date strings are copied verbatim into the report's second head line, which is why
// ExpectedReport can hard-code them. phasePedLabels makes the Vtr and Vtr2 reports name channels
// by label instead of by plain number.
ParameterCheckContext Context(int model, bool phasePedLabels = false) {
    return {model, phasePedLabels, "14:05:09", "Friday, March 07, 2025"};
}

// Splits on CRLF only, and every line must end with CRLF. Text left after the last CRLF fails the
// first expectation and is not returned. A lone CR or LF inside a line fails the second. Empty
// text yields no lines and passes both.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // start moves past the two-byte terminator, so after the loop it points just past the last
    // CRLF found.
    for (std::size_t at; (at = text.find("\r\n", start)) != std::string::npos; start = at + 2) {
        lines.push_back(text.substr(start, at - start));
    }
    EXPECT_EQ(start, text.size()) << "text does not end with a line break";
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "stray line end: " << line;
    }
    return lines;
}

// The finding lines: after the three head lines, up to the first empty line.
std::vector<std::string> Findings(const std::string& text) {
    // Skipping indices 0 to 2 drops the title, the "Checked at" line and the empty line after
    // them. A report with no findings has an empty line at index 3, so the result is empty.
    const std::vector<std::string> lines = Lines(text);
    std::vector<std::string> findings;
    // The loop also stops at the end of the lines, so findings are still returned when no blank
    // line follows them.
    for (std::size_t i = 3; i < lines.size() && !lines[i].empty(); ++i) {
        findings.push_back(lines[i]);
    }
    return findings;
}

// Closing disclaimer shared by every report. It ends with an empty line, so a report ends with two
// CRLFs in a row.
const std::string kSummaryTail =
    ">>\r\n"
    ">> The Parameter Check Wizard is an aid to verify form parameter consistency.\r\n"
    ">> It is not intended as a complete check for correctness or completeness.\r\n"
    ">> Before programming a Data Key device, ALL parameter forms should be completely "
    "programmed\r\n"
    ">> and manually reviewed for correctness, consistency with the intersection "
    "configuration\r\n"
    ">> and cabinet wiring, and consistency with other form parameters.\r\n"
    "\r\n";

// Rebuilds a whole report from its findings and counts, so tests can compare against the complete
// expected text rather than parts of it.
std::string ExpectedReport(const std::vector<std::string>& findings, int warnings, int errors) {
    std::string text =
        ">> Data Buffer Parameter Check Report\r\n"
        ">> Checked at 14:05:09  Friday, March 07, 2025\r\n"
        "\r\n";
    for (const std::string& f : findings) text += f + "\r\n";
    // Two empty lines always separate the findings from the completion line. With no findings they
    // follow the head's own empty line, giving the three empty lines the clean Rpn report expects.
    text += "\r\n\r\n>> Parameter Check Completed\r\n";
    text += ">>    Warnings = " + std::to_string(warnings) + "\r\n";
    text += ">>      Errors = " + std::to_string(errors) + "\r\n";
    return text + kSummaryTail;
}

// Starts with a space so it can follow "Channel N" or a label directly. It is the warning for a
// yellow-disabled channel that also has Minimum Yellow Plus Red Change clear.
const std::string kYellowRedQuestion =
    " has the Yellow input disabled AND Minimum Yellow Plus Red Change disabled. Should Minimum "
    "Yellow Plus Red Change be enabled?";

// ---- Summary block and dispatch ----

TEST(ParameterCheck, CleanRpnImageGivesTheExactEmptyReport) {
    // Comm 1 set to 16 is the value the Rpn check accepts without a warning (see
    // Comm1MustBeExactly9600EvenWithoutDtr). With the matching version 129, this image trips no
    // rule.
    KeyImage image = Blank(129);
    image[kRpnComm1] = 16;
    const ParameterCheckResult r = CheckParametersRpn(image, Context(kRpnModel));
    EXPECT_TRUE(r.ran);
    EXPECT_EQ(r.errors, 0);
    EXPECT_EQ(r.warnings, 0);
    // Pins the whole text byte for byte, including the three empty lines where findings would go.
    EXPECT_EQ(r.text,
              ">> Data Buffer Parameter Check Report\r\n"
              ">> Checked at 14:05:09  Friday, March 07, 2025\r\n"
              "\r\n"
              "\r\n"
              "\r\n"
              ">> Parameter Check Completed\r\n"
              ">>    Warnings = 0\r\n"
              ">>      Errors = 0\r\n" +
                  kSummaryTail);
}

// The caption has two spaces before the parenthesis, and the literal compare keeps that exact.
TEST(ParameterCheck, LogCaption) {
    EXPECT_EQ(kParameterCheckLogCaption, "Parameter Check  (unsaved)");
}

TEST(ParameterCheck, DispatchesByTargetFamily) {
    // A blank image fails the format version rule, which names the family's own version.
    const KeyImage image = Blank(0);
    struct Case {
        int model;
        const char* expectedVersion;
    };
    // Each family reports its own expected version in the format-version error, so the number in
    // parentheses shows which check the dispatcher chose for the model.
    for (const Case c : {Case{7, "(129)."}, Case{8, "(129)."}, Case{40, "(1)."}, Case{46, "(1)."},
                         Case{50, "(32)."}, Case{51, "(32)."}}) {
        SCOPED_TRACE(c.model);
        const ParameterCheckResult r = CheckParameters(image, Context(c.model));
        ASSERT_TRUE(r.ran);
        const std::vector<std::string> f = Findings(r.text);
        ASSERT_FALSE(f.empty());
        EXPECT_EQ(f[0], std::string("ERROR: Data Key Format Version 0 is not compatible with this "
                                    "program version ") +
                            c.expectedVersion);
    }
    // Models outside the three families return ran false, empty text, zero counts and a note
    // naming the model, instead of a report.
    for (int model : {0, 9, 47, 52}) {
        SCOPED_TRACE(model);
        const ParameterCheckResult r = CheckParameters(image, Context(model));
        EXPECT_FALSE(r.ran);
        EXPECT_TRUE(r.text.empty());
        EXPECT_EQ(r.errors + r.warnings, 0);
        EXPECT_EQ(r.note, "No parameter check for target model " + std::to_string(model) + ".");
    }
}

// ---- Rpn ----

TEST(ParameterCheckRpn, YellowDisableErrorsComeBeforeAllWarnings) {
    // Channels 3 and 7 are yellow-disabled with Minimum Yellow Change set, which gives the error,
    // and have Minimum Yellow Plus Red Change clear, which gives the warning. The expected order
    // shows one rule running over all channels before the next rule starts.
    KeyImage image = Blank(129);
    image[kRpnComm1] = 16;
    SetChannels(image, kRpnYellowDisable, {3, 7});
    SetChannels(image, kRpnMinYellow, {3, 7});
    const ParameterCheckResult r = CheckParametersRpn(image, Context(kRpnModel));
    EXPECT_EQ(Findings(r.text),
              (std::vector<std::string>{
                  "ERROR: Channel 3 has the Yellow input disabled and must have Minimum Yellow "
                  "Change disabled.",
                  "ERROR: Channel 7 has the Yellow input disabled and must have Minimum Yellow "
                  "Change disabled.",
                  "Warning: Channel 3" + kYellowRedQuestion,
                  "Warning: Channel 7" + kYellowRedQuestion,
              }));
    EXPECT_EQ(r.errors, 2);
    EXPECT_EQ(r.warnings, 2);
}

// Each value here other than 0x10 gives exactly one warning. That includes 0, and values that
// differ from 0x10 in a single bit, so changing any of these bits or clearing the byte is
// reported.
TEST(ParameterCheckRpn, Comm1MustBeExactly9600EvenWithoutDtr) {
    for (int comm1 : {0x00, 0x11, 0x14, 0x18, 0x30, 0x90}) {
        KeyImage image = Blank(129);
        image[kRpnComm1] = static_cast<std::uint8_t>(comm1);
        const ParameterCheckResult r = CheckParametersRpn(image, Context(kRpnModel));
        EXPECT_EQ(r.warnings, 1) << comm1;
    }
}

TEST(ParameterCheckRpn, CompleteReport) {
    // Version 128 and comm byte 0x12 each trip their rule, so the first error and the first
    // warning come ahead of the channel findings.
    KeyImage image = Blank(128);
    image[kRpnComm1] = 0x12;                                // 2400 baud, even parity
    SetChannels(image, kRpnYellowDisable, {1, 3, 18, 19});  // 19 lies outside the 18 channels
    SetChannels(image, kRpnMinYellow, {3, 18, 19});
    SetChannels(image, kRpnMinYellowRed, {1, 3});
    // Labels on: the Rpn check still names channels by number.
    const ParameterCheckResult r = CheckParametersRpn(image, Context(kRpnModel, true));
    // Channel 1 is yellow-disabled with Minimum Yellow clear and Minimum Yellow Plus Red set, so
    // it gives no finding. Channel 3 has both set, so it gives only the error. Channel 18 has
    // Minimum Yellow only, so it gives the error and the warning. Channel 19 gives nothing. That
    // makes 3 errors (version, 3, 18) and 2 warnings (comm, 18).
    const std::vector<std::string> findings = {
        "ERROR: Data Key Format Version 128 is not compatible with this program version (129).",
        "Warning: If the target model is a 7740VORiz with Ethernet Port, the Comm 1 Port Settings "
        "parameter should be set to 9600 baud, Even parity.",
        "ERROR: Channel 3 has the Yellow input disabled and must have Minimum Yellow Change "
        "disabled.",
        "ERROR: Channel 18 has the Yellow input disabled and must have Minimum Yellow Change "
        "disabled.",
        "Warning: Channel 18 has the Yellow input disabled AND Minimum Yellow Plus Red Change "
        "disabled. Should Minimum Yellow Plus Red Change be enabled?",
    };
    // The line vectors are compared first so that a mismatch shows the line that differs. The next
    // check then pins the exact bytes.
    EXPECT_EQ(Lines(r.text), Lines(ExpectedReport(findings, 2, 3)));
    EXPECT_EQ(r.text, ExpectedReport(findings, 2, 3));
    EXPECT_EQ(r.errors, 3);
    EXPECT_EQ(r.warnings, 2);
}

// ---- Vtr ----

TEST(ParameterCheckVtr, AmuCombinationTable) {
    // Each case gives the four AMU bytes and the channel count they should yield, with 0 standing
    // for an invalid combination.
    struct Case {
        std::uint8_t p[4];
        int channels;  // 0: not a valid combination
    };
    const Case cases[] = {
        {{14, 0, 0, 0}, 14}, {{14, 0, 14, 0}, 28}, {{14, 0, 6, 0}, 20}, {{14, 0, 6, 6}, 26},
        {{6, 0, 0, 0}, 6},   {{6, 6, 0, 0}, 12},   {{6, 6, 6, 0}, 18},  {{6, 6, 6, 6}, 24},
        {{6, 0, 14, 0}, 20}, {{6, 6, 14, 0}, 26},  {{14, 0, 7, 0}, 0},  {{6, 0, 6, 0}, 0},
        {{0, 0, 0, 0}, 0},   {{14, 6, 0, 0}, 0},   {{14, 0, 14, 6}, 0}, {{6, 6, 0, 6}, 0},
        {{6, 0, 6, 6}, 0},   {{6, 6, 14, 6}, 0},   {{255, 0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.p[0]) << ',' << int(c.p[1]) << ',' << int(c.p[2])
                                          << ',' << int(c.p[3]));
        // AmuChannelCount returns an empty optional for an invalid combination, and value_or(0)
        // maps that onto the table's 0.
        const auto count = AmuChannelCount(c.p[0], c.p[1], c.p[2], c.p[3]);
        EXPECT_EQ(count.value_or(0), c.channels);
        KeyImage image = Blank(1);
        for (int i = 0; i < 4; ++i) image[kVtrAmu + i] = c.p[i];
        // MonitoredChannels sets the low count bits, with channel n on bit n - 1. For 20 channels
        // that is (1 << 20) - 1, covering channels 1 to 20. An invalid combination monitors
        // nothing.
        const ChannelSet expected = c.channels == 0 ? 0 : (ChannelSet{1} << c.channels) - 1;
        EXPECT_EQ(MonitoredChannels(image), expected);
        const ParameterCheckResult r = CheckParametersVtr(image, Context(kVtrModel));
        // With version 1 the image passes the version rule and nothing else is set, so the single
        // error expected for an invalid layout is the AMU configuration error.
        EXPECT_EQ(r.errors, c.channels == 0 ? 1 : 0);
    }
}

// AMU bytes 14, 0, 7, 0 are rejected, so no channel is monitored. Every permissive partner is then
// reported, even channel 2, which a valid layout would monitor.
TEST(ParameterCheckVtr, InvalidAmuMonitorsNothing) {
    KeyImage image = Blank(1);
    const std::uint8_t amu[4] = {14, 0, 7, 0};
    for (int i = 0; i < 4; ++i) image[kVtrAmu + i] = amu[i];
    SetPair(image, 1, 2);
    SetPair(image, 20, 28);
    SetPair(image, 28, 29);  // virtual channel 29 is not assigned
    const ParameterCheckResult r = CheckParametersVtr(image, Context(kVtrModel));
    // Each pair gives one warning, naming its first channel as the permissive one and its second
    // as the unmonitored partner.
    EXPECT_EQ(Findings(r.text),
              (std::vector<std::string>{
                  "ERROR: AMU configuration is not valid.",
                  "Warning: Channel 1 is permissive with Unmonitored Channel 2.",
                  "Warning: Channel 20 is permissive with Unmonitored Channel 28.",
                  "Warning: Channel 28 is permissive with Unmonitored Channel 29.",
              }));
}

TEST(ParameterCheckVtr, PermissivePartnerBeyondTheAssemblies) {
    // With channels 1 to 12 monitored, pair 1-12 passes and pair 1-13 warns. Pair 2-30 passes
    // because in the Vtr check an assigned virtual channel counts as present. Vtr2 does not count
    // it (see AssignedVirtualChannelsDoNotCountForPermissives).
    KeyImage image = Blank(1);
    image[kVtrAmu] = 6;
    image[kVtrAmu + 1] = 6;  // channels 1 to 12
    SetPair(image, 1, 12);
    SetPair(image, 1, 13);
    SetPair(image, 2, 30);  // virtual channel 30 assigned: present
    SetVirtual(image, kVtrVirtual, 30, 0, kRed | 1);
    const ParameterCheckResult r = CheckParametersVtr(image, Context(kVtrModel));
    EXPECT_EQ(Findings(r.text), (std::vector<std::string>{
                                    "Warning: Channel 1 is permissive with Unmonitored Channel 13.",
                                }));
}

TEST(ParameterCheckVtr, SourceWithLackOfSignalEnabled) {
    // AMU byte 14 monitors channels 1 to 14. Source channel 5 is therefore monitored, and its Lack
    // of Signal bit gives the only finding.
    KeyImage image = Blank(1);
    image[kVtrAmu] = 14;
    SetVirtual(image, kVtrVirtual, 30, 0, kRed | 5);
    SetChannels(image, kLos, {5});
    const ParameterCheckResult r = CheckParametersVtr(image, Context(kVtrModel));
    EXPECT_EQ(Findings(r.text),
              (std::vector<std::string>{
                  "ERROR: Channel 5 provides a source input to virtual channel 30 and must have "
                  "Lack of Signal disabled.",
              }));
}

TEST(ParameterCheckVtr, SourceRulesRunTogetherPerSourceByte) {
    // Red source 8 lies outside channels 1 to 6, so it draws the unmonitored error. Its Lack of
    // Signal and Current Sense bits then give errors before yellow source 2 is looked at. So every
    // source rule finishes for one byte before the next byte starts.
    KeyImage image = Blank(1);
    image[kVtrAmu] = 6;  // channels 1 to 6
    SetVirtual(image, kVtrVirtual, 29, 0, kRed | 8);
    SetVirtual(image, kVtrVirtual, 29, 1, kYellow | 2);
    SetChannels(image, kLos, {8, 2});
    SetChannels(image, kVtrCurrentSense, {8});
    const ParameterCheckResult r = CheckParametersVtr(image, Context(kVtrModel));
    EXPECT_EQ(Findings(r.text),
              (std::vector<std::string>{
                  "ERROR: Virtual channel 29 uses a source input from unmonitored channel 8.",
                  "ERROR: Channel 8 provides a source input to virtual channel 29 and must have "
                  "Lack of Signal disabled.",
                  "ERROR: Channel 8 provides a source input to virtual channel 29 and must have "
                  "Current Sense disabled.",
                  "ERROR: Channel 2 provides a source input to virtual channel 29 and must have "
                  "Lack of Signal disabled.",
              }));
}

// A source byte may name channel 29 to 31; the yellow-disable and current-sense words of
// channels 17-32 are read whole for it, spare bits included.
TEST(ParameterCheckVtr, SourceAboveChannel28UsesTheWholeEnableWords) {
    // Channel 30 is beyond the 14 monitored channels, so the unmonitored error comes first. Its
    // Current Sense bit then gives an error and its Yellow Disable bit a warning, in that order,
    // for the one source byte. No Lack of Signal finding appears because that bit stays clear.
    KeyImage image = Blank(1);
    image[kVtrAmu] = 14;
    SetVirtual(image, kVtrVirtual, 29, 1, kYellow | 30);
    SetChannels(image, kYellowDisable, {30});
    SetChannels(image, kVtrCurrentSense, {30});
    const ParameterCheckResult r = CheckParametersVtr(image, Context(kVtrModel));
    EXPECT_EQ(Findings(r.text),
              (std::vector<std::string>{
                  "ERROR: Virtual channel 29 uses a source input from unmonitored channel 30.",
                  "ERROR: Channel 30 provides a source input to virtual channel 29 and must have "
                  "Current Sense disabled.",
                  "Warning: Channel 30-Yellow provides a source input to virtual channel 29 and "
                  "has the source Yellow disabled.",
              }));
}

TEST(ParameterCheckVtr, FieldCheckRulesRunTogetherPerSourceByte) {
    // Field Check bits are looked up by the source channel and the colour of the input it feeds:
    // red from 3 against red Field Check, yellow from 4 against yellow, green from 5 against
    // green. Channel 4 is yellow-disabled, so the source-Yellow warning follows each of its Field
    // Check errors.
    KeyImage image = Blank(1);
    image[kVtrAmu] = 14;
    SetVirtual(image, kVtrVirtual, 31, 0, kRed | 3);
    SetVirtual(image, kVtrVirtual, 31, 1, kYellow | 4);
    SetVirtual(image, kVtrVirtual, 31, 2, kGreen | 5);
    SetVirtual(image, kVtrVirtual, 32, 1, kYellow | 4);
    SetChannels(image, kVtrFieldCheck[0], {3});
    SetChannels(image, kVtrFieldCheck[1], {4});
    SetChannels(image, kVtrFieldCheck[2], {5});
    SetChannels(image, kYellowDisable, {4});
    SetChannels(image, kMinYellowRed, {4});
    const ParameterCheckResult r = CheckParametersVtr(image, Context(kVtrModel));
    const std::string fc = " and must have Field Check disabled.";
    // Virtual channels 31 and 32 have unset inputs but no Field Check or Lack of Signal bits of
    // their own, so no unassigned-input finding appears. The last line comes from the separate
    // yellow-disable rules. Channel 4 has Field Check Yellow and Minimum Yellow Plus Red set and
    // Minimum Yellow clear, so it gets only that one error.
    EXPECT_EQ(Findings(r.text),
              (std::vector<std::string>{
                  "ERROR: Channel 3-Red provides a source input to virtual channel 31" + fc,
                  "ERROR: Channel 4-Yellow provides a source input to virtual channel 31" + fc,
                  "Warning: Channel 4-Yellow provides a source input to virtual channel 31 and "
                  "has the source Yellow disabled.",
                  "ERROR: Channel 5-Green provides a source input to virtual channel 31" + fc,
                  "ERROR: Channel 4-Yellow provides a source input to virtual channel 32" + fc,
                  "Warning: Channel 4-Yellow provides a source input to virtual channel 32 and "
                  "has the source Yellow disabled.",
                  "ERROR: Channel 4 has the Yellow input disabled and must have Field Check Yellow "
                  "disabled.",
              }));
}

TEST(ParameterCheckVtr, FyaRulesRunPairByPair) {
    // The helper writes the OLP, protected and opposing bytes of FYA pair p at index p - 1 of the
    // three tables. In the OLP byte, 0x20 enables the pair and the low five bits hold the channel
    // minus one, so 0x20 | 15 names channel 16. In the opposing byte, 0x40 turns on Yellow Trap
    // Detect and the rest holds the channel, with 0 meaning None.
    KeyImage image = Blank(1);
    image[kVtrAmu] = 14;  // channels 1 to 14
    SetVirtual(image, kVtrVirtual, 30, 0, kRed | 1);
    const auto pair = [&](int p, std::uint8_t olp, std::uint8_t prot, std::uint8_t opp) {
        image[kVtrFya[0] + p - 1] = olp;
        image[kVtrFya[1] + p - 1] = prot;
        image[kVtrFya[2] + p - 1] = opp;
    };
    pair(1, 0x20 | 15, 20, 0x40);       // OLP 16 unmonitored, protected 20, trap without channel
    pair(2, 0x20 | 8, 1, 0x40 | 33);    // opposing 33 is never present
    pair(3, 0x40 | 15, 20, 0x40 | 20);  // not enabled: skipped altogether
    pair(4, 0x20 | 29, 0, 40);          // OLP 30 is an assigned virtual channel; no trap
    pair(5, 0x20 | 16, 14, 0x40 | 14);  // OLP 17 neither monitored nor virtual
    // Channels 1 to 14 are monitored and virtual 30 is assigned. Pair 2 passes OLP 9 and protected
    // 1 and fails only on opposing 33. Pair 4 passes because OLP 30 is assigned and protected 0
    // gives no finding. Pair 5's protected and opposing 14 are monitored, so only OLP 17 fails.
    // All findings for one pair come before the next pair's.
    const ParameterCheckResult r = CheckParametersVtr(image, Context(kVtrModel));
    EXPECT_EQ(Findings(r.text),
              (std::vector<std::string>{
                  "ERROR: FYA Pair #1 OLP channel 16 must be an Enabled AMU channel.",
                  "ERROR: FYA Pair #1 Protected channel 20 must be an Enabled AMU channel.",
                  "Warning: FYA Pair #1 Opposing Thru channel is set to None but Yellow Trap "
                  "Detect is Enabled.",
                  "ERROR: FYA Pair #2 Opposing Thru channel 33 must be an Enabled AMU channel.",
                  "ERROR: FYA Pair #5 OLP channel 17 must be an Enabled AMU channel.",
              }));
}

TEST(ParameterCheckVtr, CompleteReportWithLabels) {
    // Version 2 against the Vtr's 1 gives the first error. Channel 29 is yellow-disabled but draws
    // no yellow-disable finding, because the Vtr rules cover only channels 1 to 28.
    KeyImage image = Blank(2);
    image[kVtrAmu] = 6;
    image[kVtrAmu + 1] = 6;  // channels 1 to 12
    SetPair(image, 1, 13);
    SetPair(image, 3, 12);
    SetPair(image, 2, 30);
    SetPair(image, 4, 31);
    SetVirtual(image, kVtrVirtual, 30, 0, kRed | 5);
    SetVirtual(image, kVtrVirtual, 30, 1, kYellow | 14);
    SetChannels(image, kLos, {5, 30});
    SetChannels(image, kVtrCurrentSense, {14});
    SetChannels(image, kVtrFieldCheck[0], {5, 29});
    SetChannels(image, kVtrFieldCheck[1], {3});
    SetChannels(image, kVtrFieldCheck[2], {30});
    SetChannels(image, kYellowDisable, {3, 14, 29});
    SetChannels(image, kMinYellow, {3});
    SetChannels(image, kMinYellowRed, {14});
    image[kVtrFya[0]] = 0x28;  // pair 1 enabled, OLP channel 9
    image[kVtrFya[1]] = 1;
    image[kVtrFya[2]] = 0x40;
    image[kVtrFya[0] + 1] = 0x2C;  // pair 2 enabled, OLP channel 13
    image[kVtrFya[1] + 1] = 30;
    image[kVtrFya[0] + 2] = 0x1F;  // pair 3 not enabled
    image[kVtrFya[1] + 2] = 40;

    // With labels on, findings name channels by label, which need not be the number. Source
    // channel 5 appears as " 4" and channel 3 as "2P", while channel 14 keeps its number. Short
    // names are padded to two characters.
    const ParameterCheckResult r = CheckParametersVtr(image, Context(kVtrModel, true));
    const std::vector<std::string> findings = {
        "ERROR: Data Key Format Version 2 is not compatible with this program version (1).",
        "Warning: Channel  1 is permissive with Unmonitored Channel 13.",
        "Warning: Channel  3 is permissive with Unmonitored Channel 31.",
        "ERROR: Channel  4 provides a source input to virtual channel 30 and must have Lack of "
        "Signal disabled.",
        "ERROR: Virtual channel 30 uses a source input from unmonitored channel 14.",
        "ERROR: Channel 14 provides a source input to virtual channel 30 and must have Current "
        "Sense disabled.",
        "ERROR: Virtual channel 30 has an unassigned input and must have Lack of Signal disabled.",
        "ERROR: Channel  4-Red provides a source input to virtual channel 30 and must have Field "
        "Check disabled.",
        "Warning: Channel 14-Yellow provides a source input to virtual channel 30 and has the "
        "source Yellow disabled.",
        "ERROR: Virtual Channel 29-Red is unassigned and must have Field Check disabled.",
        "ERROR: Virtual Channel 30-Green is unassigned and must have Field Check disabled.",
        "ERROR: Channel 2P has the Yellow input disabled and must have Minimum Yellow Change "
        "disabled.",
        "Warning: Channel 2P has the Yellow input disabled AND Minimum Yellow Plus Red Change "
        "disabled. Should Minimum Yellow Plus Red Change be enabled?",
        "ERROR: Channel 2P has the Yellow input disabled and must have Field Check Yellow "
        "disabled.",
        "Warning: FYA Pair #1 Opposing Thru channel is set to None but Yellow Trap Detect is "
        "Enabled.",
        "ERROR: FYA Pair #2 OLP channel 13 must be an Enabled AMU channel.",
    };
    // The 11 errors are the version, three source findings (Lack of Signal on 5, unmonitored 14,
    // Current Sense on 14), virtual 30's unassigned input, three Field Check errors, two
    // yellow-disable errors and pair 2's OLP 13. The 5 warnings are two permissives, the source
    // Yellow on 14, the Yellow Plus Red question and pair 1's trap.
    EXPECT_EQ(Lines(r.text), Lines(ExpectedReport(findings, 5, 11)));
    EXPECT_EQ(r.errors, 11);
    EXPECT_EQ(r.warnings, 5);
}

// ---- Yellow disable rules, Vtr (channels 1-28) and Vtr2 (1-32) ----

TEST(ParameterCheck, YellowDisableRulesEachRunOverAllChannels) {
    // All three yellow words flag channels 2, 20 and 30 in both families. The Vtr check is
    // expected to name only 2 and 20, while Vtr2 also names 30.
    struct Case {
        int model;
        std::uint8_t version;
        std::vector<int> channels;  // the channels the findings name
    };
    for (const Case& c : {Case{kVtrModel, 1, {2, 20}}, Case{kVtr2Model, 32, {2, 20, 30}}}) {
        SCOPED_TRACE(c.model);
        KeyImage image = Blank(c.version);
        // For the Vtr model, AMU bytes 14, 0, 14, 0 give 28 monitored channels.
        image[kVtrAmu] = 14;
        image[kVtrAmu + 2] = 14;
        SetChannels(image, kYellowDisable, {2, 20, 30});
        SetChannels(image, kMinYellow, {2, 20, 30});
        // The Field Check Yellow word sits at a different offset in each family, so the test
        // writes the one the checked family reads.
        const std::size_t fieldYellow =
            c.model == kVtrModel ? kVtrFieldCheck[1] : kVtr2FieldCheck[1];
        SetChannels(image, fieldYellow, {2, 20, 30});
        std::vector<std::string> expected;
        // The three loops build the expected list rule by rule: every Minimum Yellow error, then
        // every warning, then every Field Check Yellow error.
        for (int n : c.channels) {
            expected.push_back("ERROR: Channel " + std::to_string(n) +
                               " has the Yellow input disabled and must have Minimum Yellow Change "
                               "disabled.");
        }
        for (int n : c.channels) {
            expected.push_back("Warning: Channel " + std::to_string(n) + kYellowRedQuestion);
        }
        for (int n : c.channels) {
            expected.push_back("ERROR: Channel " + std::to_string(n) +
                               " has the Yellow input disabled and must have Field Check Yellow "
                               "disabled.");
        }
        // Virtual channel 30 is unassigned and field-checked yellow in both families.
        expected.insert(expected.begin(),
                        "ERROR: Virtual Channel 30-Yellow is unassigned and must have Field Check "
                        "disabled.");
        const ParameterCheckResult r = CheckParameters(image, Context(c.model));
        EXPECT_EQ(Findings(r.text), expected);
    }
}

// ---- Vtr2 ----

TEST(ParameterCheckVtr2, SwitchPackChannelSuppressesVirtualInputRules) {
    // Switch pack bits run upward from bit 0 of the first byte, with channel n on bit n - 1
    // overall. 0xFF and 0x0F cover channels 1 to 12, and 0x10 in the fourth byte is bit 4 of byte
    // 3, which is channel 8 * 3 + 4 + 1 = 29.
    KeyImage image = Blank(32);
    // Channels 1 to 12 and 29 have switch packs.
    image[kVtr2SwitchPack] = 0xFF;
    image[kVtr2SwitchPack + 1] = 0x0F;
    image[kVtr2SwitchPack + 3] = 0x10;
    for (int v : {29, 30}) {
        SetVirtual(image, kVtr2Virtual, v, 0, kRed | 5);  // yellow and green stay unassigned
    }
    SetChannels(image, kLos, {29, 30});
    SetChannels(image, kVtr2FieldCheck[0], {5});
    SetChannels(image, kVtr2FieldCheck[1], {29, 30});
    // Virtual 29 collides with the switch pack on channel 29. It draws the assignment error and no
    // other virtual-input finding, despite its set Lack of Signal and yellow Field Check bits.
    // Virtual 30, set up the same way, gets both. Source 5 has a switch pack, so no
    // unmonitored-source error arises.
    const ParameterCheckResult r = CheckParametersVtr2(image, Context(kVtr2Model));
    EXPECT_EQ(Findings(r.text),
              (std::vector<std::string>{
                  "ERROR: Virtual Channel 29 cannot be assigned when Channel 29 is Enabled (HDSP "
                  "installed).",
                  "ERROR: Virtual Channel 30 has an unassigned input and must have Lack of Signal "
                  "disabled.",
                  "ERROR: Channel 5-Red provides a source input to virtual channel 30 and must "
                  "have Field Check disabled.",
                  "ERROR: Virtual Channel 30-Yellow is unassigned and must have Field Check "
                  "disabled.",
              }));
}

TEST(ParameterCheckVtr2, AssignedVirtualChannelsDoNotCountForPermissives) {
    // Switch packs cover channels 1 to 28, with the 0x0F in the fourth byte adding 25 to 28.
    // Virtual 29 is assigned on all three inputs, yet partner 29 is still reported, unlike in the
    // Vtr check.
    KeyImage image = Blank(32);
    image[kVtr2SwitchPack] = 0xFF;
    image[kVtr2SwitchPack + 1] = 0xFF;
    image[kVtr2SwitchPack + 2] = 0xFF;
    image[kVtr2SwitchPack + 3] = 0x0F;  // channels 1 to 28
    SetVirtual(image, kVtr2Virtual, 29, 0, kRed | 1);
    SetVirtual(image, kVtr2Virtual, 29, 1, kYellow | 1);
    SetVirtual(image, kVtr2Virtual, 29, 2, kGreen | 1);
    SetPair(image, 1, 28);
    SetPair(image, 1, 29);
    const ParameterCheckResult r = CheckParametersVtr2(image, Context(kVtr2Model));
    EXPECT_EQ(Findings(r.text), (std::vector<std::string>{
                                    "Warning: Channel 1 is permissive with Unmonitored Channel 29.",
                                }));
}

TEST(ParameterCheck, FyaPairWithoutEnableBitIsSkipped) {
    // fya points to the family's three FYA tables, each indexed by pair number minus one.
    struct Case {
        int model;
        std::uint8_t version;
        const std::size_t* fya;
    };
    for (const Case& c : {Case{kVtrModel, 1, kVtrFya}, Case{kVtr2Model, 32, kVtr2Fya}}) {
        SCOPED_TRACE(c.model);
        KeyImage image = Blank(c.version);
        image[kVtrAmu] = 14;
        image[kVtr2SwitchPack] = 0xFF;
        // Six pairs get bytes that would fail the FYA rules (OLP 32, protected 63, trap detect
        // with no opposing channel), while the enable bit 0x20 stays clear. The first check must
        // therefore produce no finding.
        for (int p = 0; p < 6; ++p) {
            image[c.fya[0] + p] = 0xDF;  // every bit but the enable bit
            image[c.fya[1] + p] = 0x3F;
            image[c.fya[2] + p] = 0x40;
        }
        EXPECT_EQ(Findings(CheckParameters(image, Context(c.model)).text),
                  std::vector<std::string>{});
        // Setting the enable bit on pair 6 alone brings out its three findings, so the enable bit
        // is what decides whether a pair is checked.
        image[c.fya[0] + 5] |= 0x20;
        EXPECT_EQ(Findings(CheckParameters(image, Context(c.model)).text).size(), 3u);
    }
}

TEST(ParameterCheckVtr2, CompleteReportWithLabels) {
    // Version 1 against the Vtr2's 32 gives the first error. Switch packs cover channels 1 to 12
    // and 29, decoded as in SwitchPackChannelSuppressesVirtualInputRules.
    KeyImage image = Blank(1);
    // Switch packs for channels 1 to 12 and 29.
    image[kVtr2SwitchPack] = 0xFF;
    image[kVtr2SwitchPack + 1] = 0x0F;
    image[kVtr2SwitchPack + 3] = 0x10;
    SetPair(image, 1, 5);
    SetPair(image, 2, 13);
    SetPair(image, 3, 30);
    SetVirtual(image, kVtr2Virtual, 29, 0, kRed | 1);
    SetVirtual(image, kVtr2Virtual, 30, 0, kRed | 5);
    SetVirtual(image, kVtr2Virtual, 30, 1, kYellow | 6);
    SetChannels(image, kLos, {5, 29, 30});
    SetChannels(image, kVtr2FieldCheck[0], {5});
    SetChannels(image, kVtr2FieldCheck[1], {6});
    SetChannels(image, kVtr2FieldCheck[2], {29, 30});
    SetChannels(image, kYellowDisable, {6, 31});
    SetChannels(image, kMinYellow, {31});
    SetChannels(image, kMinYellowRed, {6});
    image[kVtr2Fya[0]] = 0x3C;  // pair 1 enabled, OLP channel 29
    image[kVtr2Fya[1]] = 30;
    image[kVtr2Fya[2]] = 0x4D;      // trap detect, opposing channel 13
    image[kVtr2Fya[0] + 1] = 0x3E;  // pair 2 enabled, OLP channel 31
    image[509] = 0x33;              // pair 7 enabled, OLP channel 20: not checked

    // Channel 31 has Yellow Disable and Minimum Yellow set and Minimum Yellow Plus Red clear, so
    // the Vtr2 check, which reaches channel 32, gives both its error and its warning. Channel 6
    // has Yellow Disable, Field Check Yellow and Minimum Yellow Plus Red set, so it gets only the
    // Field Check Yellow error.
    const ParameterCheckResult r = CheckParametersVtr2(image, Context(kVtr2Model, true));
    const std::vector<std::string> findings = {
        "ERROR: Data Key Format Version 1 is not compatible with this program version (32).",
        "Warning: Channel ph5 is permissive with Unmonitored Channel olA.",
        "Warning: Channel ph2 is permissive with Unmonitored Channel 30.",
        "ERROR: Virtual Channel 29 cannot be assigned when Channel 29 is Enabled (HDSP "
        "installed).",
        "ERROR: Virtual Channel 30 has an unassigned input and must have Lack of Signal disabled.",
        "ERROR: Channel  2P-Red provides a source input to virtual channel 30 and must have Field "
        "Check disabled.",
        "ERROR: Channel  6P-Yellow provides a source input to virtual channel 30 and must have "
        "Field Check disabled.",
        "Warning: Channel  6P-Yellow provides a source input to virtual channel 30 and has the "
        "source Yellow disabled.",
        "ERROR: Virtual Channel 30-Green is unassigned and must have Field Check disabled.",
        "ERROR: Channel 31 has the Yellow input disabled and must have Minimum Yellow Change "
        "disabled.",
        "Warning: Channel 31 has the Yellow input disabled AND Minimum Yellow Plus Red Change "
        "disabled. Should Minimum Yellow Plus Red Change be enabled?",
        "ERROR: Channel  6P has the Yellow input disabled and must have Field Check Yellow "
        "disabled.",
        "ERROR: FYA Pair #1 Opposing Thru channel 13 must be an Enabled HDSP channel.",
        "ERROR: FYA Pair #2 OLP channel 31 must be an Enabled HDSP channel.",
    };
    // The 10 errors are the version, virtual 29's assignment, virtual 30's unassigned input, Field
    // Check on sources 5 and 6, virtual 30's green, channel 31's Minimum Yellow, channel 6's Field
    // Check Yellow and the two FYA errors. For pair 1, OLP 29 has a switch pack and protected 30
    // draws nothing. Vtr2 words these errors as HDSP rather than AMU.
    EXPECT_EQ(Lines(r.text), Lines(ExpectedReport(findings, 4, 10)));
    EXPECT_EQ(r.errors, 10);
    EXPECT_EQ(r.warnings, 4);
}

}  // namespace
}  // namespace corvane
