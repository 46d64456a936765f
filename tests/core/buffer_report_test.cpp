// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "keyimage/defaults.h"
#include "keyimage/key_image.h"
#include "reports/buffer_report.h"
#include "reports/report_time.h"

namespace corvane {
namespace {

// ---- Complete reports of crafted images, written out by hand ------------------------------
// Each is a file in golden/, byte for byte as the report comes: CR LF line ends and all.

std::string Golden(const std::string& name) {
    const std::string path = std::string(CORVANE_CORE_TEST_DATA "/golden/") + name;
    // Binary mode keeps each CR LF pair exactly as stored, so the golden text reaches the
    // comparison with its own line ends.
    std::ifstream in(path, std::ios::binary);
    // This is EXPECT rather than ASSERT because the function returns a value. A missing file then
    // yields an empty string, which ExpectReport stops on.
    EXPECT_TRUE(in.good()) << "cannot read " << path;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Splits at every separator and always adds the piece after the last one, so "a\r\nb\r\n" gives
// {"a", "b", ""}. Both texts are split the same way, so their counts stay comparable.
std::vector<std::string> Lines(const std::string& text, const std::string& separator) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (std::size_t next; (next = text.find(separator, at)) != std::string::npos;
         at = next + separator.size())
        lines.push_back(text.substr(at, next - at));
    lines.push_back(text.substr(at));
    return lines;
}

// Compares line by line (so a failure names the line) and then the whole text, byte for byte.
void ExpectReport(const std::string& actual, const std::string& goldenName) {
    const std::string expected = Golden(goldenName);
    ASSERT_FALSE(expected.empty()) << goldenName;
    // The first LF must directly follow a CR. With no LF at all, the right side wraps from npos to
    // 0 and the check fails. Later LFs are covered by the comparisons below.
    EXPECT_EQ(actual.find('\n'), actual.find("\r\n") + 1) << "a line ends without CR";
    const auto got = Lines(actual, "\r\n");
    const auto want = Lines(expected, "\r\n");
    // ASSERT inside the loop stops at the first differing line, so a failure reports a single line
    // number, counted from 1.
    for (std::size_t i = 0; i < std::min(got.size(), want.size()); ++i)
        ASSERT_EQ(got[i], want[i]) << "line " << i + 1;
    ASSERT_EQ(got.size(), want.size());
    EXPECT_EQ(actual, expected);
}

// Each int is cut to its low eight bits, so 255 and 0xFF store the same byte. The caller keeps
// first plus the count within the image.
void Put(KeyImage& k, std::size_t first, std::vector<int> bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i)
        k[first + i] = static_cast<std::uint8_t>(bytes[i]);
}
void PutText(KeyImage& k, std::size_t first, const char* text) {
    std::memcpy(k.data() + first, text, std::strlen(text));
}
// Pair (a, b) of the packed triangle: number (a-1)(64-a)/2 + (b-a-1), bit p mod 8 of 1 + p div 8.
void SetPair(KeyImage& k, int a, int b) {
    // For 1 <= a < b <= 32, p spans 0 to 495 and fills bytes 1 to 62. Example: (3, 4) gives p = 2
    // * 61 / 2 + 0 = 61, which is bit 5 of byte 8. (31, 32) gives 495, which is bit 7 of byte 62.
    const int p = (a - 1) * (64 - a) / 2 + (b - a - 1);
    k[1 + p / 8] |= static_cast<std::uint8_t>(1 << (p % 8));
}

ReportContext Context(int model, int type) {
    ReportContext c;
    c.targetModel = model;
    c.targetType = type;
    c.versionMajor = 1;
    c.versionMinor = 0;
    c.versionRevision = 0;
    c.timeText = "9:05:07 PM";
    c.dateText = "Saturday, December 12, 2026";
    return c;
}

KeyImage CraftedVtr() {
    KeyImage k{};
    // Byte 0 is the format version in the report heading; 0x0A prints as 0xA, as
    // FormatVersionDigits checks.
    k[0] = 0x0A;
    PutText(k, 176, "CABINET 7");
    // Bytes 172 to 175 are AMU #1 to #4. Per AmuLineWithoutValueRunsOn, 7 prints no value and no
    // line end, 0 prints Disabled, and 6 or 14 prints a channel count.
    Put(k, 172, {14, 7, 6, 0});
    k[158] = 9;
    k[159] = 0xFE;
    Put(k, 510, {0x34, 0x12});
    k[256] = 0x81;
    Put(k, 257, {4, 3, 2, 10, 0, 0, 255, 255, 1, 2, 168, 192});
    PutText(k, 269, "NODE1");
    // Each pair sets one bit of the packed triangle, and it shows only in the row of its lower
    // channel.
    for (auto [a, b] : {std::pair{1, 2}, {1, 9}, {1, 10}, {3, 4}, {31, 32}, {9, 25}})
        SetPair(k, a, b);
    Put(k, 63, {0x0F, 0, 0, 0x80});
    k[72] = 0x80;  // map #2, channel 16
    k[81] = 0x01;  // map #4, channel 17
    Put(k, 83, {0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0, 0, 0, 0, 0, 0, 0});
    Put(k, 95, {0xFF, 0xFF, 0xFF, 0xFF, 0xAA, 0, 0, 0});
    Put(k, 103, {0, 0, 0, 0xF8});
    Put(k, 107, {0x01, 0, 0, 0x08, 0x1B, 0, 0, 0, 0, 0, 0});
    Put(k, 118, {95, 50, 15, 3, 0});
    for (std::size_t o = 123; o <= 143; ++o) k[o] = 10;
    Put(k, 144, {200, 99});
    Put(k, 146, {0xFF, 0, 0, 0x80, 0, 0, 0x01, 0, 0x55, 0x55, 0, 0});
    Put(k, 160, {0x25, 0x05, 0, 0, 0x66, 0, 0, 0, 0, 0x9C, 0, 0x7C});
    Put(k, 284, {0x68, 0x09, 0x9F});
    Put(k, 290, {0x41, 0, 0x21});
    Put(k, 296, {0x42, 0, 0xBF});
    return k;
}

TEST(BufferReport, VtrCraftedImage) {
    ReportContext c = Context(40, 1);
    c.versionMajor = 1;
    c.versionMinor = 2;
    c.versionRevision = 3;
    ExpectReport(BufferReport(CraftedVtr(), c), "buffer_report_vtr.txt");
}

TEST(BufferReport, Vtr2CraftedImage) {
    KeyImage k{};
    k[0] = 0x05;
    // The 40 characters fill 245 to 284 and "Ops" starts at 285, so this text meets the next field
    // with no zero between.
    PutText(k, 245, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd");
    PutText(k, 285, "Ops");
    Put(k, 241, {0xFF, 0x3F, 0, 0});
    Put(k, 227, {16, 0x05});
    Put(k, 510, {0x0F, 0x00});
    k[325] = 0x7E;
    Put(k, 330, {255, 255, 255, 255});
    Put(k, 338, {'A', 'B', 0, 'C'});
    for (auto [a, b] : {std::pair{1, 3}, {1, 15}, {13, 14}, {14, 20}, {15, 16}, {20, 32}})
        SetPair(k, a, b);
    Put(k, 63, {0xFF, 0xFF, 0xFF, 0xFF, 0x01});
    Put(k, 87, {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0x01, 0});
    Put(k, 95, {0xFF, 0xFF, 0xFF, 0xFF});
    k[106] = 0x80;
    Put(k, 107, {0xFF, 0xFF, 0xFF, 0x0F, 0x01, 0, 0, 0});
    for (std::size_t o = 119; o <= 150; ++o) k[o] = 20;
    // Overwrites the first seven of the 20s. The values 0, 5, 50 and 200 are the ones whose
    // padding Vtr2ThresholdPadding also checks.
    Put(k, 119, {0, 5, 50, 200, 120, 121, 255});
    for (std::size_t o = 151; o <= 182; ++o) k[o] = 100;
    for (std::size_t o = 215; o <= 226; ++o) k[o] = 0xFF;
    k[226] = 0x7F;
    k[237] = 0x41;
    Put(k, 504, {0, 0, 0x1B, 0x57, 19, 0x3A});
    k[503] = 0x0A;

    ReportContext c = Context(51, 1);
    c.phasePedLabels = true;
    c.specialFunctionsEnabled = true;
    // 2028 is a leap year, so ParseClockText accepts February 29 here. It refuses the same date in
    // 2026 and in 1900.
    const auto clock = ParseClockText("2028-02-29 00:00:00");
    ASSERT_TRUE(clock);
    c.timeText = LongTimeText(*clock);
    c.dateText = LongDateText(*clock);
    ExpectReport(BufferReport(k, c), "buffer_report_vtr2.txt");
}

KeyImage CraftedRpn() {
    KeyImage k{};
    k[0] = 0x81;
    Put(k, 78, {0x2C, 0x01, 0, 0});
    PutText(k, 82, "Elm & 5th");
    Put(k, 510, {0x34, 0x12});
    Put(k, 123, {0x03, 100, 1, 168, 192, 0, 255, 255, 255, 254, 0, 0, 10});
    PutText(k, 136, "ABCDEFGHIJKLMNO");
    Put(k, 73, {0, 0xAA, 0x05, 0x1E});
    k[122] = 0x95;
    // Each Rpn row takes three bytes from 1 + 3(n - 1). Bit i of the first byte is channel i + 1,
    // of the second i + 9, of the third i + 17. So row 2 here names 1 and 18.
    Put(k, 1, {0x02, 0x08, 0, 0x01, 0, 0x02, 0x02});  // rows 1, 2 and 3
    k[29] = 0x04;                                     // row 10: partner 11
    k[51] = 0x02;                                     // row 17: partner 18
    // Starts at row 18 (bytes 52 to 54), which names all 18 channels; the bytes from 55 on lie
    // past the rows.
    Put(k, 52, {0xFF, 0xFF, 0x03, 0x01, 0, 0xFE, 0, 0, 0, 0x80, 0x80, 0x01});
    Put(k, 64, {0xFF, 0xFF, 0x03, 0, 0, 0, 0, 0, 0x02});
    return k;
}

TEST(BufferReport, RpnCraftedImage) {
    ReportContext c = Context(7, 1);
    c.timeText = "1:30:00 PM";
    c.dateText = "Wednesday, July 4, 2029";
    ExpectReport(BufferReport(CraftedRpn(), c), "buffer_report_rpn.txt");
}

// ---- Edge cases ---------------------------------------------------------------------------

std::vector<std::string> ReportLines(const KeyImage& k, const ReportContext& c) {
    return Lines(BufferReport(k, c), "\r\n");
}

bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(BufferReportEdges, FormatVersionDigits) {
    struct Case {
        int value;
        const char* shown;
    };
    // Digits 0 to 9 keep a leading zero (0x05, 0x00), while A to F alone show one digit (0xA,
    // 0xF). From 0x10 up, both digits show. Each case is checked for a Vtr, a Vtr2 and an Rpn
    // model.
    for (const Case c :
         {Case{0x0A, "0xA"}, Case{0x05, "0x05"}, Case{0x81, "0x81"}, Case{0x09, "0x09"},
          Case{0x00, "0x00"}, Case{0x0F, "0xF"}, Case{0x10, "0x10"}, Case{0x20, "0x20"}}) {
        for (int model : {40, 50, 8}) {
            KeyImage k{};
            k[0] = static_cast<std::uint8_t>(c.value);
            const auto lines = ReportLines(k, Context(model, 1));
            EXPECT_TRUE(HasLine(
                lines,
                std::string(">> Data Key Parameters (Data Key Format Version = ") + c.shown + ")"))
                << model << " " << c.value;
        }
    }
}

TEST(BufferReportEdges, VersionLineShowsRevisionOnlyWhenNotZero) {
    ReportContext c = Context(40, 1);
    c.versionMajor = 2;
    c.versionMinor = 10;
    EXPECT_EQ(ReportLines(KeyImage{}, c)[0], ">> ZTX Corvane Program Version 2.10");
    c.versionRevision = 7;
    EXPECT_EQ(ReportLines(KeyImage{}, c)[0], ">> ZTX Corvane Program Version 2.10.7");
}

TEST(BufferReportEdges, CheckValueInEachFamily) {
    KeyImage k{};
    Put(k, 510, {0x34, 0x12});
    // Vtr and Vtr2 print the check value after eight blanks with "(1234 Hex)"; Rpn prints it after
    // two blanks with "(0x1234)".
    EXPECT_TRUE(
        HasLine(ReportLines(k, Context(40, 1)), "        DATA KEY CHECK VALUE = 4660  (1234 Hex)"));
    EXPECT_TRUE(
        HasLine(ReportLines(k, Context(50, 1)), "        DATA KEY CHECK VALUE = 4660  (1234 Hex)"));
    EXPECT_TRUE(HasLine(ReportLines(k, Context(8, 1)), "  DATA KEY CHECK VALUE = 4660  (0x1234)"));
    Put(k, 510, {0x00, 0x00});
    EXPECT_TRUE(HasLine(ReportLines(k, Context(8, 1)), "  DATA KEY CHECK VALUE = 0  (0x0)"));
}

TEST(BufferReportEdges, RpnPermissiveCellsAndRowsAsStored) {
    KeyImage k{};
    Put(k, 1, {0x02, 0x08});  // row 1: partners 2 and 12
    k[3] = 0xFE;              // row 1, third byte: partner 18 and six spare bits
    // Row 2's partner 1 is never listed, while its own bit shows as partner 2.
    Put(k, 4, {0x03});        // row 2: partner 1 (never listed) and itself
    const auto lines = ReportLines(k, Context(8, 1));
    // Rpn partners are left-aligned in two places and each is followed by a blank, so 2 becomes "2
    // " and the line ends with a space.
    EXPECT_TRUE(HasLine(lines, "  Ch  1 with: 2  12 18 "));
    EXPECT_TRUE(HasLine(lines, "  Ch  2 with: 2  "));
    EXPECT_TRUE(HasLine(lines, "  Ch 17 with: no channels"));
}

TEST(BufferReportEdges, AmuLineWithoutValueRunsOn) {
    KeyImage k{};
    // Byte 172 holds 7, so the AMU #1 line gets no value and AMU #2 follows on the same line.
    Put(k, 172, {7, 0, 6, 14});
    const auto lines = ReportLines(k, Context(40, 1));
    EXPECT_TRUE(HasLine(lines, "  AMU #1 =   AMU #2 = Disabled"));
    EXPECT_TRUE(HasLine(lines, "  AMU #3 = 6 Channel"));
    EXPECT_TRUE(HasLine(lines, "  AMU #4 = 14 Channel"));
    // An invalid last position runs on into the empty line, which ends it.
    Put(k, 172, {6, 0, 0, 200});
    const auto last = ReportLines(k, Context(40, 1));
    EXPECT_TRUE(HasLine(last, "  AMU #4 = "));
    EXPECT_TRUE(HasLine(last, "   +12V POWER SUPPLY MONITOR = Disabled"));
}

TEST(BufferReportEdges, Vtr2ThresholdPadding) {
    KeyImage k{};
    // Bit 0 of byte 107 puts the X on channel 1; the other channels show a dot there.
    Put(k, 107, {0x01});
    // Bytes 119 to 124 give channels 1 to 6 their first value. The stored 200 prints as 1400 mA,
    // while the rest print as stored, each with its own width. Channel 10, left at zero, prints 0.
    Put(k, 119, {0, 5, 50, 200, 99, 100});
    const auto lines = ReportLines(k, Context(50, 1));
    EXPECT_TRUE(
        HasLine(lines, "        1       X       0 mA       .       0 mA       .       0 mA"));
    EXPECT_TRUE(
        HasLine(lines, "        2       .      5 mA       .       0 mA       .       0 mA"));
    EXPECT_TRUE(
        HasLine(lines, "        3       .     50 mA       .       0 mA       .       0 mA"));
    EXPECT_TRUE(
        HasLine(lines, "        4       .    1400 mA       .       0 mA       .       0 mA"));
    EXPECT_TRUE(
        HasLine(lines, "        5       .     99 mA       .       0 mA       .       0 mA"));
    EXPECT_TRUE(
        HasLine(lines, "        6       .    100 mA       .       0 mA       .       0 mA"));
    EXPECT_TRUE(
        HasLine(lines, "       10       .       0 mA       .       0 mA       .       0 mA"));
}

TEST(BufferReportEdges, SpecialFunctionLineOnlyWithTheOption) {
    KeyImage k{};
    k[503] = 0x0A;
    ReportContext c = Context(50, 1);
    const std::string line = "      SPECIAL FUNCTION VALUE = 0x0A";
    EXPECT_FALSE(HasLine(ReportLines(k, c), line));
    c.specialFunctionsEnabled = true;
    EXPECT_TRUE(HasLine(ReportLines(k, c), line));
    k[503] = 0xFE;
    EXPECT_TRUE(HasLine(ReportLines(k, c), "      SPECIAL FUNCTION VALUE = 0xFE"));
    k[503] = 0x00;
    EXPECT_TRUE(HasLine(ReportLines(k, c), "      SPECIAL FUNCTION VALUE = 0x00"));
    // Only the Vtr2 family has the value.
    ReportContext vtr = Context(40, 1);
    vtr.specialFunctionsEnabled = true;
    EXPECT_EQ(BufferReport(k, vtr).find("SPECIAL FUNCTION"), std::string::npos);
}

TEST(BufferReportEdges, TextFieldsAndIdNumber) {
    KeyImage k{};
    k[82] = 0;
    PutText(k, 83, "hidden");
    Put(k, 78, {1, 0, 0, 6});
    auto lines = ReportLines(k, Context(7, 20));
    EXPECT_TRUE(HasLine(lines, ">> Monitor Name = <none>"));
    EXPECT_TRUE(HasLine(lines, ">> Monitor ID = 0"));
    const std::string forty = "0123456789012345678901234567890123456789";
    PutText(k, 82, forty.c_str());
    PutText(k, 122, "X");  // the next field starts right after
    // Bytes 78 to 81 are now 1, 0, 0, 5, read low byte first as 0x05000001 = 83886081.
    k[81] = 5;
    lines = ReportLines(k, Context(7, 20));
    // All 40 characters print and the X at 122 does not, so the name ends after 40 bytes without
    // needing a zero.
    EXPECT_TRUE(HasLine(lines, ">> Monitor Name = " + forty));
    EXPECT_TRUE(HasLine(lines, ">> Monitor ID = 83886081"));
}

TEST(BufferReportEdges, HostNameRendering) {
    struct Case {
        std::vector<int> bytes;
        const char* shown;
    };
    for (const Case& c : {Case{{0, 'A', 'B'}, "<none>"}, Case{{'a', 'b'}, "ab"},
                          Case{{'A', 0, 0, 'B'}, "A  B"}, Case{{'A', ' ', 'B'}, "A B"}}) {
        KeyImage k{};
        Put(k, 269, c.bytes);
        EXPECT_TRUE(HasLine(ReportLines(k, Context(40, 1)),
                            std::string("                    HOSTNAME = ") + c.shown))
            << c.shown;
    }
}

TEST(BufferReportEdges, VtrLabelsInPermissivesAndCurrentSense) {
    KeyImage k{};
    SetPair(k, 3, 4);
    SetPair(k, 3, 6);
    SetPair(k, 3, 13);
    SetPair(k, 1, 2);
    // Model 46 is Vtr. With labels, channels 1 to 12 read 1, 2, 2P, 3, 4, 4P, 5, 6, 6P, 7, 8, 8P,
    // and 13 on keep their numbers, as the Ch: line shows.
    ReportContext c = Context(46, 1);
    c.phasePedLabels = true;
    const auto lines = ReportLines(k, c);
    EXPECT_TRUE(HasLine(lines, "  Ch 2P with:  3 4P 13 "));
    EXPECT_TRUE(HasLine(lines, "  Ch  1 with:  2 "));
    // Pair (3, 13) shows only in channel 3's row, so channel 13 lists nothing.
    EXPECT_TRUE(HasLine(lines, "  Ch 13 with: no channels"));
    EXPECT_TRUE(HasLine(lines, "  Ch:   1  2 2P  3  4 4P  5  6 6P  7  8 8P 13 14 15 16"));
    EXPECT_TRUE(HasLine(lines, "      2P   0.25A    0%     0.000A"));
    EXPECT_TRUE(HasLine(lines, "       1   0.25A    0%     0.000A"));
    EXPECT_TRUE(HasLine(lines, "      13   0.25A    0%     0.000A"));
}

TEST(BufferReportEdges, TargetOutsideTheFamiliesGivesOneLineBreak) {
    // Models 0 and 99 belong to no family, so the report is a bare CR LF whatever the image holds.
    EXPECT_EQ(BufferReport(MakeDefaultBuffer(40, 1), Context(0, 0)), "\r\n");
    EXPECT_EQ(BufferReport(KeyImage{}, Context(99, 1)), "\r\n");
}

TEST(BufferReportEdges, DisplayedTextEndsWithClosingLine) {
    const std::string shown = DisplayedBufferReport(CraftedRpn(), Context(7, 1));
    const std::string report = BufferReport(CraftedRpn(), Context(7, 1));
    EXPECT_EQ(shown, report + ">> End of Report\r\n");
}

TEST(ReportTime, LongFormats) {
    struct Case {
        const char* at;
        const char* time;
        const char* date;
    };
    // Hours use a 12-hour clock without a leading zero, with 00 as 12 AM and 12 as 12 PM. Days
    // carry no leading zero either.
    for (const Case c : {Case{"2026-12-12 21:05:07", "9:05:07 PM", "Saturday, December 12, 2026"},
                         Case{"2026-01-01 00:00:00", "12:00:00 AM", "Thursday, January 1, 2026"},
                         Case{"2000-02-29 12:30:09", "12:30:09 PM", "Tuesday, February 29, 2000"},
                         Case{"1999-12-31 23:59:59", "11:59:59 PM", "Friday, December 31, 1999"},
                         Case{"2024-03-04 11:59:00", "11:59:00 AM", "Monday, March 4, 2024"}}) {
        const auto t = ParseClockText(c.at);
        ASSERT_TRUE(t) << c.at;
        EXPECT_EQ(LongTimeText(*t), c.time);
        EXPECT_EQ(LongDateText(*t), c.date);
    }
    // Rejected inputs are a February 29 outside a leap year (2026, and 1900 under the century
    // rule), month 13, a one-digit month, hour 24, a T separator, missing seconds and empty text.
    for (const char* bad :
         {"2026-02-29 10:00:00", "2026-13-01 10:00:00", "2026-1-01 10:00:00", "2026-01-01 24:00:00",
          "2026-01-01T10:00:00", "2026-01-01 10:00", "1900-02-29 10:00:00", ""})
        EXPECT_FALSE(ParseClockText(bad)) << bad;
}

}  // namespace
}  // namespace corvane
