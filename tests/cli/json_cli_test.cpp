// SPDX-License-Identifier: GPL-3.0-or-later
// export, import and diff on the command line, and each command's own help text.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "cli_runner.h"
#include "keyimage/defaults.h"
#include "params/permissives.h"

namespace corvane::test {
namespace {

// Copies the image's raw bytes into a string so that WriteFile can store them as a key file
// unchanged.
std::string Bytes(const KeyImage& image) {
    return std::string(reinterpret_cast<const char*>(image.data()), image.size());
}

// The part of the commands' help texts from "  NAME " up to the next command.
std::string SectionOf(const std::string& whole, const std::string& name) {
    // Returns the command line itself plus the indented lines under it. A command line starts with
    // exactly two spaces and then a non-space. Only command lines and empty lines change the
    // state, so a blank line also ends a section. For example, "  new  …", "      --target T" and
    // "  hex …" give "new" the first two lines.
    std::istringstream in(whole);
    std::string line;
    std::string section;
    bool inside = false;
    while (std::getline(in, line)) {
        const bool commandLine =
            line.size() > 2 && line[0] == ' ' && line[1] == ' ' && line[2] != ' ';
        // The trailing space keeps "diff" from also matching a command whose name starts with
        // "diff".
        if (commandLine || line.empty()) inside = line.rfind("  " + name + " ", 0) == 0;
        if (inside) section += line + "\n";
    }
    return section;
}

// command-help.txt holds the help of every command, in the order of the whole help text,
// which lists each command with one line.
TEST(CliHelp, EveryCommandShowsItsOwnHelp) {
    const std::string commands = ReadFile(CORVANE_CLI_TEST_DATA "/command-help.txt");
    const std::string whole = ReadFile(CORVANE_CLI_TEST_DATA "/help.txt");
    for (const char* name : {"check", "new", "hex", "info", "export", "import", "diff", "status",
                             "read", "write", "verify", "report"}) {
        // The expected text must exist for each name, or the comparison below would pass against
        // an empty expectation.
        const std::string expected = SectionOf(commands, name);
        ASSERT_FALSE(expected.empty()) << name;
        const CliRun run = RunCli({name, "--help"});
        EXPECT_EQ(run.status, 0) << name;
        EXPECT_EQ(run.out, expected) << name;
        // Requires that the section's first newline be its last character, so the whole help gives
        // this command a single line.
        EXPECT_EQ(SectionOf(whole, name).find('\n'), SectionOf(whole, name).size() - 1) << name;
    }
}

TEST(JsonCli, ExportThenImportGivesTheSameBytes) {
    TempDir dir;
    // Runs the round trip once per target. Each target creates its own default key, then exports
    // it to JSON and imports it back.
    for (const char* target : {"vtr-316", "vtrip-3316", "7740rpn-alt"}) {
        const std::string key = dir.file("a.key");
        ASSERT_EQ(RunCli({"new", "--target", target, "-o", key}).status, 0);
        const CliRun exported = RunCli({"export", key, "--target", target});
        ASSERT_EQ(exported.status, 0) << exported.err;
        EXPECT_TRUE(exported.err.empty()) << exported.err;
        // The exported text must declare its schema, which import checks first, as the "{}" case
        // in the next test shows.
        EXPECT_NE(exported.out.find("\"schema\": \"corvane-key\""), std::string::npos);
        WriteFile(dir.file("a.json"), exported.out);
        const CliRun imported =
            RunCli({"import", dir.file("a.json"), "--target", target, "-o", dir.file("b.key")});
        ASSERT_EQ(imported.status, 0) << imported.err;
        // Importing the export must rebuild the key byte for byte.
        EXPECT_EQ(ReadFile(dir.file("b.key")), ReadFile(key)) << target;
        // -o writes the same text as standard output.
        ASSERT_EQ(RunCli({"export", key, "--target", target, "-o", dir.file("c.json")}).status, 0);
        EXPECT_EQ(ReadFile(dir.file("c.json")), exported.out);
    }
}

TEST(JsonCli, ImportReadsStandardInputForADash) {
    TempDir dir;
    const std::string key = dir.file("a.key");
    ASSERT_EQ(RunCli({"new", "--target", "vtr-3316", "-o", key}).status, 0);
    const std::string json = RunCli({"export", key, "--target", "vtr-3316"}).out;
    // The second argument to RunCli is fed to standard input, and "-" names standard input as the
    // JSON source.
    const CliRun piped =
        RunCli({"import", "-", "--target", "vtr-3316", "-o", dir.file("b.key")}, json);
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(ReadFile(dir.file("b.key")), ReadFile(key));

    // Problems in piped text are named like those of a file; a flood is cut off unread.
    const CliRun refused =
        RunCli({"import", "-", "--target", "vtr-3316", "-o", dir.file("c.key")}, "{}");
    EXPECT_EQ(refused.status, 2);
    // Errors from piped text are prefixed with "-", just as a file's errors are prefixed with its
    // path.
    EXPECT_NE(refused.err.find("-: schema: missing;"), std::string::npos) << refused.err;
    const CliRun flood = RunCli({"import", "-", "--target", "vtr-3316", "-o", dir.file("c.key")},
                                std::string((1 << 20) + 100, ' '));
    EXPECT_EQ(flood.status, 3);
    EXPECT_NE(flood.err.find("larger than a key's JSON text can be"), std::string::npos)
        << flood.err;
    // Neither refused import may leave an output file behind.
    EXPECT_FALSE(std::filesystem::exists(dir.file("c.key")));
}

TEST(JsonCli, RefusedImportNamesTheFieldAndWritesNothing) {
    TempDir dir;
    const std::string key = dir.file("a.key");
    ASSERT_EQ(RunCli({"new", "--target", "vtr-316", "-o", key}).status, 0);
    std::string json = RunCli({"export", key, "--target", "vtr-316"}).out;
    // The default vtr-316 key exports a minimum flash time of 6. Changing it to 300 puts it past
    // the allowed 0 to 255 range.
    const std::string from = "\"minimumFlashSeconds\": 6";
    ASSERT_NE(json.find(from), std::string::npos);
    json.replace(json.find(from), from.size(), "\"minimumFlashSeconds\": 300");
    WriteFile(dir.file("bad.json"), json);
    const CliRun run =
        RunCli({"import", dir.file("bad.json"), "--target", "vtr-316", "-o", dir.file("out.key")});
    EXPECT_EQ(run.status, 2);
    // The message names the field by its dotted path, gives the bad value and states the allowed
    // range.
    EXPECT_NE(run.err.find("unitData.minimumFlashSeconds: 300 is out of range; allowed: a whole "
                           "number from 0 to 255"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.key")));

    // A key of another family is refused by its family field alone: the fields of the other
    // layout that follow from it are not listed.
    const CliRun other =
        RunCli({"import", dir.file("bad.json"), "--target", "7740r", "-o", dir.file("out.key")});
    EXPECT_EQ(other.status, 2);
    // The whole error output is this single line. Only the family mismatch ("Vtr" against the
    // 7740r target's "Rpn") is reported.
    EXPECT_EQ(other.err, "corvane-cli: " + dir.file("bad.json") +
                             ": family: \"Vtr\" is not the target's family; allowed: \"Rpn\", "
                             "the family of the target\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.key")));
}

TEST(JsonCli, DiffWordsAndExitCodes) {
    TempDir dir;
    // The two images differ only in the permissive pair 2-6, which is set in b.
    KeyImage a = MakeDefaultBuffer(40, 1);
    KeyImage b = a;
    Permissives p = DecodePermissives(b, Family::Vtr);
    p.set(2, 6, true);
    EncodePermissives(p, Family::Vtr, b);
    // Recomputes b's check value so that it matches the edited bytes.
    SetBufferCRC(b);
    WriteFile(dir.file("a.key"), Bytes(a));
    WriteFile(dir.file("b.key"), Bytes(b));

    CliRun run = RunCli({"diff", dir.file("a.key"), dir.file("b.key"), "--target", "vtr-316"});
    // diff exits 1 when the keys differ, 0 when they are equal and 3 when a file cannot be read.
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("\nPermissives: pair 2-6 only in B\n"), std::string::npos) << run.out;
    // The output also names the file behind each side.
    EXPECT_NE(run.out.find(">> A = " + dir.file("a.key") + "\n"), std::string::npos) << run.out;

    run = RunCli({"diff", dir.file("a.key"), dir.file("a.key"), "--target", "vtr-316"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("\nNo differences.\n"), std::string::npos) << run.out;

    run = RunCli({"diff", dir.file("a.key"), dir.file("missing.key"), "--target", "vtr-316"});
    EXPECT_EQ(run.status, 3);
    EXPECT_NE(run.err.find("missing.key"), std::string::npos);
}

TEST(JsonCli, ExportRefusesAnInvalidCheckValueUnlessForced) {
    TempDir dir;
    KeyImage image = MakeDefaultBuffer(8, 1);
    // Corrupts the default image by inverting one byte, so its stored check value no longer
    // matches. Export then refuses it with status 2 unless --force is given.
    image[510] ^= 0xFF;
    WriteFile(dir.file("bad.key"), Bytes(image));
    EXPECT_EQ(RunCli({"export", dir.file("bad.key"), "--target", "7740r"}).status, 2);
    const CliRun forced = RunCli({"export", dir.file("bad.key"), "--target", "7740r", "--force"});
    EXPECT_EQ(forced.status, 0);
    // A forced export still produces JSON for the target's family.
    EXPECT_NE(forced.out.find("\"family\": \"Rpn\""), std::string::npos);
}

TEST(JsonCli, UsageErrors) {
    TempDir dir;
    // Each case lacks something the command needs or gives an unknown target. Examples are a
    // missing --target, a missing input, a missing -o, or only one file for diff.
    for (const std::vector<std::string>& args : {
             std::vector<std::string>{"export", "a.key"},
             std::vector<std::string>{"export", "--target", "vtr-316"},
             std::vector<std::string>{"import", "a.json", "--target", "vtr-316"},
             std::vector<std::string>{"import", "a.json", "-o", "x.key"},
             std::vector<std::string>{"diff", "a.key", "--target", "vtr-316"},
             std::vector<std::string>{"diff", "a.key", "b.key", "--target", "nothing"},
         }) {
        const CliRun run = RunCli(args);
        // Usage errors exit with 64 and write nothing to standard output.
        EXPECT_EQ(run.status, 64) << args[0] << ' ' << args[1] << run.err;
        EXPECT_TRUE(run.out.empty());
    }
}

}  // namespace
}  // namespace corvane::test
