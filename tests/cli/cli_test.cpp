// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <filesystem>

#include "cli_runner.h"
#include "keyimage/defaults.h"
#include "keyimage/hex_dump.h"

namespace corvane::test {
namespace {

// The image's bytes as a string, for byte-for-byte comparison with files and standard output.
std::string Bytes(const KeyImage& image) {
    return std::string(reinterpret_cast<const char*>(image.data()), image.size());
}

TEST(Cli, VersionAndHelp) {
    CliRun run = RunCli({"--version"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("1.0.0"), std::string::npos);
    run = RunCli({"--help"});
    EXPECT_EQ(run.status, 0);
    // Each command name and target name must appear somewhere in the help text.
    for (const char* word : {"new", "hex", "info", "vtrip3316", "7740r-alt"}) {
        EXPECT_NE(run.out.find(word), std::string::npos) << word;
    }
}

TEST(Cli, UsageErrorsExitNonZeroWithAMessage) {
    // Covers no command, an unknown command, a missing or unknown target, an option without its
    // value, an unknown option, a missing or extra file, and an unknown target for info.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate"},
        {"new"},
        {"new", "--target", "vtr-999"},
        {"new", "--target"},
        {"new", "--target", "vtr-316", "--bogus"},
        {"hex"},
        {"hex", "a.key", "b.key"},
        {"info", "a.key", "--target", "nothing"},
    };
    for (const auto& args : cases) {
        const CliRun run = RunCli(args);
        // The first argument labels a failing case; the empty argument list gets an empty label.
        EXPECT_NE(run.status, 0) << (args.empty() ? "" : args[0]);
        EXPECT_FALSE(run.err.empty()) << (args.empty() ? "" : args[0]);
        // A usage error writes only its message to standard error and nothing to standard output.
        EXPECT_TRUE(run.out.empty()) << (args.empty() ? "" : args[0]);
    }
}

TEST(Cli, NewWritesTheDefaultImage) {
    TempDir dir;
    // Target values in mixed case and with surrounding spaces. Each is paired with the model and
    // type that MakeDefaultBuffer must be given to produce the same bytes.
    const struct {
        const char* value;
        int model;
        int type;
    } cases[] = {
        {"vtr-316", 40, 1}, {"VTRip3316", 51, 1}, {" 7740rpn-alt ", 8, 20}, {"7740voriz", 8, 1}};
    for (const auto& c : cases) {
        // Every case writes the same file, so each check also covers replacing the previous case's
        // output.
        const std::string path = dir.file("out.key");
        const CliRun run = RunCli({"new", "--target", c.value, "-o", path});
        EXPECT_EQ(run.status, 0) << c.value << run.err;
        EXPECT_EQ(ReadFile(path), Bytes(MakeDefaultBuffer(c.model, c.type))) << c.value;
    }
    // Covers the --target=VALUE form. With no -o, the image goes to standard output.
    const CliRun toStdout = RunCli({"new", "--target=vtr-3316"});
    EXPECT_EQ(toStdout.status, 0);
    EXPECT_EQ(toStdout.out, Bytes(MakeDefaultBuffer(50, 1)));
}

TEST(Cli, FailedWriteLeavesExistingFileAndNoLeftovers) {
    TempDir dir;
    const std::string path = dir.file("keep.key");
    WriteFile(path, "precious");
    // A target folder that does not exist: nothing may be created or changed.
    CliRun run = RunCli({"new", "--target", "vtr-316", "-o", dir.file("missing/out.key")});
    EXPECT_NE(run.status, 0);
    EXPECT_FALSE(run.err.empty());
    // Replacing an existing file works and leaves no temporary file behind.
    run = RunCli({"new", "--target", "vtr-316", "-o", path});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(ReadFile(path).size(), 512u);
    // Exactly one entry, keep.key: neither the missing folder nor a temporary file may appear.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(Cli, HexPrintsTheDumpWithLfOrCrLf) {
    TempDir dir;
    const std::string path = dir.file("zero.key");
    // An all-zero image with only its checksum set, so every dump line but the last holds zeros.
    KeyImage image{};
    SetBufferCRC(image);
    WriteFile(path, Bytes(image));

    CliRun run = RunCli({"hex", path});
    EXPECT_EQ(run.status, 0);
    // Without --crlf, no CR appears anywhere in the output.
    EXPECT_EQ(run.out.find('\r'), std::string::npos);
    EXPECT_EQ(run.out.substr(0, 37), "#1    00 00 00 00 00 00 00 00 00 00 \n");
    EXPECT_NE(run.out.find("\n#511  DD 12 \n"), std::string::npos);

    run = RunCli({"hex", "--crlf", path});
    // With --crlf the output is HexDumpText followed by one line break.
    EXPECT_EQ(run.out, HexDumpText(image) + "\n");
}

TEST(Cli, InfoExitCodes) {
    TempDir dir;
    const std::string good = dir.file("good.key");
    const std::string corrupt = dir.file("corrupt.key");
    const std::string shortFile = dir.file("short.key");
    const std::string longFile = dir.file("long.key");
    const KeyImage vtr2 = MakeDefaultBuffer(50, 1);
    WriteFile(good, Bytes(vtr2));
    std::string damaged = Bytes(vtr2);
    // Flips one bit so the stored check value no longer matches the data.
    damaged[200] ^= 0x04;
    WriteFile(corrupt, damaged);
    // One byte short of a full image. longFile instead carries extra bytes after a full one, and
    // the table expects them to be ignored.
    WriteFile(shortFile, Bytes(vtr2).substr(0, 511));
    WriteFile(longFile, Bytes(vtr2) + "trailing bytes are ignored");

    struct Case {
        std::vector<std::string> args;
        int status;
        std::vector<std::string> shows;
    };
    // The expected statuses are 0 for valid, 1 for a target mismatch, 2 for a bad check value, and
    // 3 for a file that is too short or missing, for hex as well.
    const Case cases[] = {
        {{"info", good}, 0, {"Data Buffer Checksum: ", "Check value: valid", "0x20 (Vtr2 family)"}},
        {{"info", good, "--target", "vtr-3316"}, 0, {"Target: VTR-3316 (Vtr2 family)"}},
        {{"info", longFile}, 0, {"Check value: valid"}},
        {{"info", good, "--target", "7740rpn"},
         1,
         {"Datakey Format Version Error\n",
          "(32) does not match the version of this program (129).", "Datakey Model Version Error\n",
          "(26) does not match the target model of this program (8)."}},
        {{"info", corrupt}, 2, {"Check value: INVALID"}},
        {{"info", corrupt, "--target", "vtr-3316"},
         2,
         {"Read File Data Error: Invalid Data Check Value"}},
        {{"info", shortFile}, 3, {}},
        {{"info", dir.file("absent.key")}, 3, {}},
        {{"hex", shortFile}, 3, {}},
    };
    for (const Case& c : cases) {
        const CliRun run = RunCli(c.args);
        EXPECT_EQ(run.status, c.status) << c.args[1] << run.err;
        for (const std::string& s : c.shows) {
            EXPECT_NE(run.out.find(s), std::string::npos) << s << "\n" << run.out;
        }
        // For unreadable files the message must name the path; args[1] is the path in each such
        // case.
        if (c.status == 3) {
            EXPECT_NE(run.err.find(c.args[1]), std::string::npos) << run.err;
        }
    }
    const CliRun check = RunCli({"info", good});
    const std::uint16_t stored = StoredChecksum(vtr2);
    // The checksum line is built from the library's formatting helpers, so its hex and decimal
    // forms must both match the stored value.
    EXPECT_NE(check.out.find(ChecksumHexText(stored) + " (hex), " + ChecksumDecimalText(stored) +
                             " (decimal)"),
              std::string::npos);
}

TEST(Cli, ShortFileMessageMatchesTheProgram) {
    TempDir dir;
    const std::string path = dir.file("short.key");
    WriteFile(path, std::string(100, '\0'));
    // 100 bytes is far short of an image, so info refuses it.
    const CliRun run = RunCli({"info", path});
    // The path must follow the fixed text directly.
    EXPECT_NE(run.err.find("Invalid File Format(2): " + path), std::string::npos) << run.err;
}

}  // namespace
}  // namespace corvane::test
