// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "cli_runner.h"
#include "keyimage/defaults.h"
#include "keyimage/key_image.h"
#include "params/key_model.h"

namespace corvane::test {
namespace {

// Copies the image's raw bytes into a string so that WriteFile can store them as a key file
// unchanged.
std::string Bytes(const KeyImage& image) {
    return std::string(reinterpret_cast<const char*>(image.data()), image.size());
}

// A fixture that writes default key images into a temporary directory that belongs to each test.
class ReportCli : public ::testing::Test {
  protected:
    // The path depends only on the model, so two calls with the same model in one test write the
    // same file.
    std::string keyFile(int model, int type, bool validCheckValue = true) {
        KeyImage image = MakeDefaultBuffer(model, type);
        // Inverting the byte at kOffsetCrcLow makes the stored check value disagree with the data.
        if (!validCheckValue) image[kOffsetCrcLow] ^= 0xFF;
        const std::string path = dir_.file("m" + std::to_string(model) + ".key");
        WriteFile(path, Bytes(image));
        return path;
    }
    TempDir dir_;
};

// A fixed clock makes the "Printed at" line predictable. 21:05:07 is shown as 9:05:07 PM, with the
// weekday and month spelled out.
constexpr const char* kAt = "2026-12-12 21:05:07";

TEST_F(ReportCli, PrintsReportWithClosingLine) {
    const CliRun run = RunCli({"report", keyFile(40, 1), "--target", "vtr-316", "--at", kAt});
    ASSERT_EQ(run.status, 0) << run.err;
    // The report begins with the program version line.
    EXPECT_EQ(run.out.rfind(">> ZTX Corvane Program Version ", 0), 0u);
    EXPECT_NE(run.out.find("\n>> Printed at 9:05:07 PM on Saturday, December 12, 2026\n"),
              std::string::npos);
    const std::string end = "        Yellow Trap Detect = Disabled\n\n>> End of Report\n";
    ASSERT_GE(run.out.size(), end.size());
    EXPECT_EQ(run.out.substr(run.out.size() - end.size()), end);
    // By default, lines end with a bare newline. --crlf changes every line ending to CR LF.
    EXPECT_EQ(run.out.find('\r'), std::string::npos);

    const CliRun crlf =
        RunCli({"report", keyFile(40, 1), "--target", "vtr-316", "--at", kAt, "--crlf"});
    ASSERT_EQ(crlf.status, 0);
    // The last 20 characters are the CR LF, the 16-character closing text and a final CR LF.
    EXPECT_EQ(crlf.out.substr(crlf.out.size() - 20), "\r\n>> End of Report\r\n");
}

TEST_F(ReportCli, DisplayAndProdOptions) {
    const std::string file = keyFile(50, 1);
    // Without the display, prod and channel options, no special function line is printed and
    // channels are labelled by number.
    const CliRun plain = RunCli({"report", file, "--target", "vtr-3316", "--at", kAt});
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.out.find("SPECIAL FUNCTION VALUE"), std::string::npos);
    EXPECT_NE(plain.out.find("\n  Ch  1 with: no channels\n"), std::string::npos);

    // Together these options add the special function value and the model line, and label channel
    // 1 as "ph1".
    const CliRun labelled = RunCli({"report", file, "--target", "vtr-3316", "--display", "PhPed",
                                    "--prod", "--chmax", "28", "--at", kAt});
    ASSERT_EQ(labelled.status, 0) << labelled.err;
    EXPECT_NE(labelled.out.find("\n      SPECIAL FUNCTION VALUE = 0x00\n"), std::string::npos);
    EXPECT_NE(labelled.out.find("\n  Ch ph1 with: no channels\n"), std::string::npos);
    EXPECT_NE(labelled.out.find("\n>> Model: VTR-3316\n"), std::string::npos);
}

TEST_F(ReportCli, InvalidCheckValueIsRefusedUnlessForced) {
    const std::string file = keyFile(8, 1, false);
    // A key with a bad check value is refused with status 2. Nothing goes to standard output, only
    // the read error.
    const CliRun refused = RunCli({"report", file, "--target", "7740rpn", "--at", kAt});
    EXPECT_EQ(refused.status, 2);
    EXPECT_TRUE(refused.out.empty());
    EXPECT_NE(refused.err.find("Read File Data Error: Invalid Data Check Value"),
              std::string::npos);

    const CliRun forced = RunCli({"report", file, "--target", "7740rpn", "--at", kAt, "--force"});
    EXPECT_EQ(forced.status, 0) << forced.err;
    // With --force, the same file produces a full report that includes its unit data.
    EXPECT_NE(forced.out.find("\nUNIT DATA =\n"), std::string::npos);
}

TEST_F(ReportCli, UnusableFilesAndBadOptions) {
    const std::string shortFile = dir_.file("short.key");
    // 100 zero bytes are too short to be a key image, which gives a file error (status 3) rather
    // than a usage error.
    WriteFile(shortFile, std::string(100, '\0'));
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* error;
    };
    const std::string good = keyFile(40, 1);
    // File problems exit 3, and option problems exit 64. These include a missing or unknown
    // target, a --chmax the target refuses, a date that does not exist and a time in the wrong
    // form. Each error names the thing at fault.
    const Case cases[] = {
        {{"report", shortFile, "--target", "vtr-316"}, 3, "short.key"},
        {{"report", dir_.file("missing.key"), "--target", "vtr-316"}, 3, "missing.key"},
        {{"report", good}, 64, "--target"},
        {{"report", good, "--target", "nothing"}, 64, "nothing"},
        {{"report", good, "--target", "vtr-3316", "--chmax", "30"}, 64, "(ChMax=30)"},
        {{"report", good, "--target", "vtr-316", "--at", "2026-02-30 10:00:00"}, 64, "--at"},
        {{"report", good, "--target", "vtr-316", "--at", "today"}, 64, "--at"},
    };
    for (const Case& c : cases) {
        const CliRun run = RunCli(c.args);
        // The last argument identifies the failing case.
        EXPECT_EQ(run.status, c.status) << c.args.back();
        EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
        EXPECT_TRUE(run.out.empty()) << c.args.back();
    }
}

TEST_F(ReportCli, WithoutClockOptionUsesTheCurrentTime) {
    const CliRun run = RunCli({"report", keyFile(7, 1), "--target", "7740r"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The pattern checks the 12-hour form, with no leading zero on the hour or the day, a named
    // weekday and month, and a four-digit year.
    const std::regex printed(
        "\n>> Printed at (1[0-2]|[1-9]):[0-5][0-9]:[0-5][0-9] [AP]M on [A-Z][a-z]+day, [A-Z][a-z]+ "
        "[1-9][0-9]?, [0-9]{4}\n");
    EXPECT_TRUE(std::regex_search(run.out, printed)) << run.out.substr(0, 400);
}

// A key's texts may hold any byte. On a terminal their control characters are shown escaped,
// so that a monitor ID cannot set the terminal's title; to a file or a pipe the report's bytes
// are the key's.
TEST_F(ReportCli, KeyTextsReachATerminalEscaped) {
    // Builds a key whose monitor ID holds an escape sequence and whose user ID holds a newline, by
    // decoding a default model, editing it and encoding it again.
    KeyModel model = DecodeKeyModel(MakeDefaultBuffer(40, 1), Family::Vtr);
    auto& unit = std::get<VtrKey>(model.categories).unitData;
    unit.monitorId = "\x1b]0;TITLE\x07";
    unit.userId = "A\nB";
    const std::string path = dir_.file("hostile.key");
    WriteFile(path, Bytes(EncodeKeyModel(model)));
    const std::vector<std::string> args = {"report", path, "--target", "vtr-316", "--at", kAt};

    const CliRun piped = RunCli(args);
    ASSERT_EQ(piped.status, 0) << piped.err;
    // When piped, the key's bytes pass through exactly as stored.
    EXPECT_NE(piped.out.find(">> Monitor ID = \x1b]0;TITLE\x07\n"), std::string::npos);
    EXPECT_NE(piped.out.find(">> User ID = A\nB\n"), std::string::npos);

    const CliRun shown = RunCliOnTerminal(args);
    ASSERT_EQ(shown.status, 0) << shown.err;
    // On a terminal, each control character appears as its decimal code in braces, and lines end
    // with CR LF.
    EXPECT_NE(shown.out.find(">> Monitor ID = {27}]0;TITLE{7}\r\n"), std::string::npos);
    EXPECT_NE(shown.out.find(">> User ID = A{10}B\r\n"), std::string::npos);
    // The monitor ID is escaped in every place it appears, including the upper-case unit data
    // listing.
    EXPECT_NE(shown.out.find("MONITOR ID = {27}]0;TITLE{7}\r\n"), std::string::npos);
    // No escape byte reaches the terminal, and the report still runs to its closing line.
    EXPECT_EQ(shown.out.find('\x1b'), std::string::npos);
    EXPECT_NE(shown.out.find(">> End of Report"), std::string::npos);
}

}  // namespace
}  // namespace corvane::test
