// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reports/print_layout.h"

namespace corvane {
namespace {

// Courier at 9 points: every character 0.075 inch wide, so 93 of them fit in 7 inches.
double Mono(std::string_view text) {
    // Exactly 3/40 inch per character, so 93 characters measure 6.975 inches and a 94th would make
    // 7.05.
    return static_cast<double>(text.size()) * 3.0 / 40.0;
}

std::string Repeat(const std::string& part, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += part;
    return out;
}

// One table row. name becomes the test's suffix through the generator below. pieces lists the
// expected text and left offset of each piece in order. top is not checked in this suite.
struct WrapCase {
    const char* name;
    std::string line;
    std::vector<PrintPiece> pieces;
};

class WrapPrintLineTest : public ::testing::TestWithParam<WrapCase> {};

// Besides matching each piece, joining the texts must give the input back. So a break keeps its
// space at the end of the earlier piece instead of dropping it, and nothing is padded.
TEST_P(WrapPrintLineTest, Pieces) {
    const WrapCase& c = GetParam();
    const std::vector<PrintPiece> got = WrapPrintLine(c.line, Mono);
    ASSERT_EQ(got.size(), c.pieces.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].text, c.pieces[i].text) << "piece " << i;
        EXPECT_DOUBLE_EQ(got[i].left, c.pieces[i].left) << "piece " << i;
    }
    std::string joined;
    for (const PrintPiece& p : got) joined += p.text;
    EXPECT_EQ(joined, c.line) << "no character is lost or added";
}

// 93 × 0.075 = 6.975 inches still fits in 7, so this line is expected as one piece.
const std::string k93(93, 'A');
const std::string kWords = Repeat("abcd ", 40);  // 200 characters, a space every fifth

// Worked widths with Mono. In ReportLineOf200Characters the 19th "abcd" would end at character 94,
// so each full piece stops after the 18th space at 90 characters (6.75 inches), leaving 20 for the
// last. In SpacesAfterAnUnbrokenStart the first 93 Q are cut with no space, then 7 Q, 17 " word"
// and a space make 93, leaving "word word word". Only the last piece of a wrapped line is expected
// at 0.8; earlier continuations stay at 0.5.
INSTANTIATE_TEST_SUITE_P(
    Lines, WrapPrintLineTest,
    ::testing::Values(
        WrapCase{"Empty", "", {{"", 0.5}}}, WrapCase{"ExactlySevenInches", k93, {{k93, 0.5}}},
        WrapCase{
            "ReportLineOf200Characters",
            kWords,
            {{Repeat("abcd ", 18), 0.5}, {Repeat("abcd ", 18), 0.5}, {Repeat("abcd ", 4), 0.8}}},
        WrapCase{"BrokenAfterTheLastSpaceThatFits",
                 std::string(50, 'x') + " " + std::string(43, 'y'),
                 {{std::string(50, 'x') + " ", 0.5}, {std::string(43, 'y'), 0.8}}},
        // Without a space the piece is cut where the characters stop fitting.
        WrapCase{"NoSpaceOneCharacterTooMany", k93 + "B", {{k93, 0.5}, {"B", 0.8}}},
        WrapCase{"NoSpace200Characters",
                 std::string(200, 'Z'),
                 {{std::string(93, 'Z'), 0.5},
                  {std::string(93, 'Z'), 0.5},
                  {std::string(14, 'Z'), 0.8}}},
        WrapCase{"FirstSpaceBeyondTheWidth",
                 std::string(100, 'Q') + " bb",
                 {{std::string(93, 'Q'), 0.5}, {"QQQQQQQ bb", 0.8}}},
        WrapCase{"SpacesAfterAnUnbrokenStart",
                 std::string(100, 'Q') + Repeat(" word", 20),
                 {{std::string(93, 'Q'), 0.5},
                  {"QQQQQQQ" + Repeat(" word", 17) + " ", 0.5},
                  {"word word word", 0.8}}}),
    [](const ::testing::TestParamInfo<WrapCase>& info) { return std::string(info.param.name); });

// With Mono all 16 W would fit in one piece (1.2 inches). Here 14 W make exactly 7.0 and a 15th
// would make 7.5, so the cut must follow the width function.
TEST(WrapPrintLine, FollowsTheMeasureNotTheCharacterCount) {
    // A wide W (half an inch) and narrow blanks: 14 W make 7 inches.
    auto width = [](std::string_view text) {
        double w = 0;
        for (char ch : text) w += ch == 'W' ? 0.5 : 0.05;
        return w;
    };
    const auto pieces = WrapPrintLine(std::string(16, 'W'), width);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].text, std::string(14, 'W'));
    EXPECT_EQ(pieces[1].text, "WW");
    EXPECT_DOUBLE_EQ(pieces[1].left, 0.8);

    // 12 W (6.0) plus the blank (0.05) fit, but adding "WW" would reach 7.05. So the break falls
    // after the blank, and the rest, 1.55 inches, forms the second piece.
    const auto spaced = WrapPrintLine("WWWWWWWWWWWW WW W", width);  // 12 W, blank, 2 W ...
    ASSERT_EQ(spaced.size(), 2u);
    EXPECT_EQ(spaced[0].text, "WWWWWWWWWWWW ");
    EXPECT_EQ(spaced[1].text, "WW W");
}

// Builds count lines "L<n>" from first on, each ended by CR LF, so a test can tell which line
// opens a page by its number.
std::string NumberedLines(int first, int count) {
    std::string text;
    for (int i = first; i < first + count; ++i) text += "L" + std::to_string(i) + "\r\n";
    return text;
}

// With lines a quarter inch high a page is full after 39 lines (9.75 > 9.6 inches).
constexpr double kLine = 0.25;

// 100 lines fill two pages of 39 and leave 22. The second page restarts at top 0.5 with L40, and
// the last row of a full page sits at 0.5 + 38 × 0.25 = 10.0.
TEST(LayoutPrintPages, NewPageOnceThePrintedLinesAreTallerThanThePage) {
    const auto pages = LayoutPrintPages(NumberedLines(1, 100), Mono, kLine);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].pieces.size(), 39u);
    EXPECT_EQ(pages[1].pieces.size(), 39u);
    EXPECT_EQ(pages[2].pieces.size(), 22u);
    EXPECT_EQ(pages[1].pieces.front().text, "L40");
    EXPECT_DOUBLE_EQ(pages[1].pieces.front().top, 0.5);
    EXPECT_DOUBLE_EQ(pages[0].pieces.back().top, 0.5 + 38 * kLine);
    EXPECT_DOUBLE_EQ(pages[2].pieces.back().left, 0.5);
}

// After 38 lines the 200-character line needs three rows (93, 93, 14). All three stay on the first
// page, so it holds 41 pieces and its last row reaches 0.5 + 40 × 0.25 = 10.5; "next" then opens
// the second page.
TEST(LayoutPrintPages, WrappedLineStaysOnOnePage) {
    const std::string text = NumberedLines(1, 38) + std::string(200, 'Z') + "\r\nnext\r\n";
    const auto pages = LayoutPrintPages(text, Mono, kLine);
    ASSERT_EQ(pages.size(), 2u);
    ASSERT_EQ(pages[0].pieces.size(), 41u);
    EXPECT_DOUBLE_EQ(pages[0].pieces[38].left, 0.5);
    EXPECT_DOUBLE_EQ(pages[0].pieces[40].left, 0.8);
    EXPECT_DOUBLE_EQ(pages[0].pieces[40].top, 0.5 + 40 * kLine);
    ASSERT_EQ(pages[1].pieces.size(), 1u);
    EXPECT_EQ(pages[1].pieces[0].text, "next");
}

// Each empty line yields a piece with empty text and still moves the next row down, so "b" lands
// three rows below "a", at 1.25.
TEST(LayoutPrintPages, EmptyLinesTakeTheirPlace) {
    const auto pages = LayoutPrintPages("a\r\n\r\n\r\nb\r\n", Mono, kLine);
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_EQ(pages[0].pieces.size(), 4u);
    EXPECT_EQ(pages[0].pieces[1].text, "");
    EXPECT_DOUBLE_EQ(pages[0].pieces[3].top, 0.5 + 3 * kLine);
}

TEST(LayoutPrintPages, EndsOfText) {
    // A last line without a line end is printed too.
    auto pages = LayoutPrintPages("one\r\ntwo", Mono, kLine);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].pieces.back().text, "two");
    // Empty lines that fall after a full page begin no sheet of their own.
    pages = LayoutPrintPages(NumberedLines(1, 39) + "\r\n\r\n", Mono, kLine);
    EXPECT_EQ(pages.size(), 1u);
    // Nothing at all gives no page; a lone CR is no line end.
    EXPECT_TRUE(LayoutPrintPages("", Mono, kLine).empty());
    // Text made only of line ends also gives no page.
    EXPECT_TRUE(LayoutPrintPages("\r\n\r\n", Mono, kLine).empty());
    // The CR alone does not split the line and stays inside the piece text.
    pages = LayoutPrintPages("a\rb", Mono, kLine);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].pieces[0].text, "a\rb");
}

}  // namespace
}  // namespace corvane
