// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "cli_runner.h"
#include "keyimage/key_image.h"

namespace corvane::test {
namespace {

// Byte offsets in an Rpn image that RpnKey fills; the expected statuses and report lines below
// depend on these bytes.
constexpr std::size_t kRpnComm1 = 76;
constexpr std::size_t kRpnMinYellow = 64;
constexpr std::size_t kRpnYellowDisable = 70;

// An Rpn image with a valid check value; the caller's changes come before the check value.
std::string RpnKey(std::uint8_t formatVersion, std::uint8_t comm1, bool yellowFinding = false) {
    // Value-initialised, so every byte that is not set below stays zero.
    KeyImage image{};
    image[0] = formatVersion;
    image[kRpnComm1] = comm1;
    if (yellowFinding) {
        image[kRpnYellowDisable] = 0x04;  // channel 3
        // Setting the same channel bit as the yellow-disable byte produces the ERROR line about
        // Minimum Yellow Change seen in the report test.
        image[kRpnMinYellow] = 0x04;
    }
    // Computed after every edit, so the image passes the check value test; an edit made
    // afterwards, as in UnusableFiles, makes the file fail to load.
    SetBufferCRC(image);
    return std::string(image.begin(), image.end());
}

// The fixed disclaimer that closes every report, appended so that the whole output can be compared
// in one expectation.
const std::string kSummaryTail =
    ">>\n"
    ">> The Parameter Check Wizard is an aid to verify form parameter consistency.\n"
    ">> It is not intended as a complete check for correctness or completeness.\n"
    ">> Before programming a Data Key device, ALL parameter forms should be completely "
    "programmed\n"
    ">> and manually reviewed for correctness, consistency with the intersection "
    "configuration\n"
    ">> and cabinet wiring, and consistency with other form parameters.\n"
    "\n";

// Exit status 0 means no findings, 1 means warnings only, and 2 means at least one error, with or
// without warnings. Comm 1 set to 0 produces the baud-rate warning, and the yellow bits produce
// the error.
TEST(CheckCli, ExitStatusFollowsTheFindings) {
    TempDir dir;
    struct Case {
        const char* name;
        std::string bytes;
        int status;
    };
    const Case cases[] = {
        {"clean.key", RpnKey(129, 16), 0},
        {"warning.key", RpnKey(129, 0), 1},
        {"error.key", RpnKey(129, 16, true), 2},
        {"both.key", RpnKey(1, 0), 2},
    };
    for (const Case& c : cases) {
        // Names the file in any failure message from this pass of the loop.
        SCOPED_TRACE(c.name);
        WriteFile(dir.file(c.name), c.bytes);
        const CliRun run = RunCli({"check", dir.file(c.name), "--target", "7740r"});
        EXPECT_EQ(run.status, c.status) << run.err;
        // rfind with position 0 can only match at the start, so comparing its result with 0 checks
        // that the report begins with its header.
        EXPECT_EQ(run.out.rfind(">> Data Buffer Parameter Check Report\n>> Checked at ", 0), 0u);
    }
}

TEST(CheckCli, PrintsTheReportWithTheGivenClock) {
    TempDir dir;
    WriteFile(dir.file("k.key"), RpnKey(129, 0, true));
    // --at fixes the clock, so the header is exact: 2025-03-07 14:05:09 prints as "2:05:09 PM
    // Friday, March 7, 2025", with two spaces between the time and the date.
    const CliRun run = RunCli({"check", dir.file("k.key"), "--target", "7740RPN", "--display",
                               "phped", "--at", "2025-03-07 14:05:09"});
    // One error outweighs the two warnings, so the status is 2.
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out,
              ">> Data Buffer Parameter Check Report\n"
              ">> Checked at 2:05:09 PM  Friday, March 7, 2025\n"
              "\n"
              "Warning: If the target model is a 7740VORiz with Ethernet Port, the Comm 1 Port "
              "Settings parameter should be set to 9600 baud, Even parity.\n"
              "ERROR: Channel 3 has the Yellow input disabled and must have Minimum Yellow Change "
              "disabled.\n"
              "Warning: Channel 3 has the Yellow input disabled AND Minimum Yellow Plus Red Change "
              "disabled. Should Minimum Yellow Plus Red Change be enabled?\n"
              "\n"
              "\n"
              ">> Parameter Check Completed\n"
              ">>    Warnings = 2\n"
              ">>      Errors = 1\n" +
                  kSummaryTail);
    EXPECT_TRUE(run.err.empty());

    // --crlf ends every line with CR LF. 2024-02-29 is accepted because 2024 is a leap year, and
    // 23:59:59 prints as 11:59:59 PM.
    const CliRun crlf = RunCli({"check", dir.file("k.key"), "--target", "7740RPN", "--at",
                                "2024-02-29 23:59:59", "--crlf"});
    EXPECT_EQ(crlf.out.rfind(">> Data Buffer Parameter Check Report\r\n"
                             ">> Checked at 11:59:59 PM  Thursday, February 29, 2024\r\n\r\n",
                             0),
              0u);
}

TEST(CheckCli, LabelsFollowTheDisplayOption) {
    TempDir dir;
    KeyImage image{};
    image[0] = 1;
    image[172] = 14;    // assembly #1: channels 1 to 14
    image[1] = 0x02;    // permissive pair (1, 3)
    image[103] = 0x04;  // channel 3 yellow disabled ...
    image[99] = 0x04;   // ... with minimum yellow plus red clearance
    image[95] = 0x04;   // ... and minimum yellow clearance: one error
    SetBufferCRC(image);
    WriteFile(dir.file("v.key"), std::string(image.begin(), image.end()));
    const std::string error =
        " has the Yellow input disabled and must have Minimum Yellow Change disabled.\n";
    // Without --display, channels are named by number.
    const CliRun numbers = RunCli({"check", dir.file("v.key"), "--target", "vtr-316"});
    EXPECT_EQ(numbers.status, 2);
    EXPECT_NE(numbers.out.find("\nERROR: Channel 3" + error), std::string::npos) << numbers.out;
    // With the PhPed display, the same channel 3 finding is named 2P instead.
    const CliRun labels =
        RunCli({"check", dir.file("v.key"), "--target", "vtr-316", "--display", "PhPed"});
    EXPECT_NE(labels.out.find("\nERROR: Channel 2P" + error), std::string::npos) << labels.out;
}

TEST(CheckCli, UnusableFiles) {
    TempDir dir;
    // One byte short of the full image: exit 3 and nothing on standard output.
    WriteFile(dir.file("short.key"), RpnKey(129, 16).substr(0, 511));
    std::string damaged = RpnKey(129, 16, true);
    // Changing a byte after the check value was set leaves a mismatch. Without --force the file is
    // refused with status 2, the read error on stderr, and an empty report.
    damaged[200] = '\x55';
    WriteFile(dir.file("damaged.key"), damaged);

    // A file that does not exist gives exit status 3.
    const CliRun missing = RunCli({"check", dir.file("none.key"), "--target", "7740r"});
    EXPECT_EQ(missing.status, 3);
    const CliRun shortFile = RunCli({"check", dir.file("short.key"), "--target", "7740r"});
    EXPECT_EQ(shortFile.status, 3);
    EXPECT_TRUE(shortFile.out.empty());

    const CliRun refused = RunCli({"check", dir.file("damaged.key"), "--target", "7740r"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_TRUE(refused.out.empty());
    EXPECT_NE(refused.err.find("Read File Data Error: Invalid Data Check Value"),
              std::string::npos);

    // A technician may still look at a damaged key's content.
    const CliRun forced =
        RunCli({"check", dir.file("damaged.key"), "--target", "7740r", "--force"});
    EXPECT_EQ(forced.status, 2);
    EXPECT_NE(forced.out.find(">>      Errors = 1\n"), std::string::npos);
}

TEST(CheckCli, UsageErrors) {
    TempDir dir;
    WriteFile(dir.file("k.key"), RpnKey(129, 16));
    // Each case exits with 64: no --target, an unknown target, 2025-02-29 (2025 is not a leap
    // year), hour 24, and a date with no time.
    for (const std::vector<std::string>& args : {
             std::vector<std::string>{"check", dir.file("k.key")},
             std::vector<std::string>{"check", dir.file("k.key"), "--target", "nothing"},
             std::vector<std::string>{"check", dir.file("k.key"), "--target", "7740r", "--at",
                                      "2025-02-29 10:00:00"},
             std::vector<std::string>{"check", dir.file("k.key"), "--target", "7740r", "--at",
                                      "2025-03-07 24:00:00"},
             std::vector<std::string>{"check", dir.file("k.key"), "--target", "7740r", "--at",
                                      "2025-03-07"},
         }) {
        EXPECT_EQ(RunCli(args).status, 64) << args.back();
    }
}

}  // namespace
}  // namespace corvane::test
