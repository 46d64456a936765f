// SPDX-License-Identifier: GPL-3.0-or-later
// What corvane-cli makes of input meant to break it, and of output it cannot write: one clear
// line and a documented exit code, never a crash, never a silent success, nothing written.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sstream>

#include "cli_runner.h"
#include "keyimage/defaults.h"

namespace corvane::test {
namespace {

namespace fs = std::filesystem;

std::string Bytes(const KeyImage& image) {
    return std::string(reinterpret_cast<const char*>(image.data()), image.size());
}

// Returns everything up to the first line break, or the whole text if there is none, since find
// then returns npos.
std::string FirstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

// Counts line breaks, so a final line without one is not counted.
std::size_t Lines(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Counts only the folder's direct entries; tests use it to show that no temporary or partial file
// was left.
int EntriesIn(const fs::path& folder) {
    return static_cast<int>(
        std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// The export of a default VTR-316 key, the starting point of every hostile text.
std::string ExportedVtrKey() {
    // A static initialiser, so the export runs once per test process and later calls return the
    // cached text. The TempDir with the source key is removed when the lambda returns. A failed
    // export would cache an empty string, which the first test asserts against.
    static const std::string json = [] {
        TempDir dir;
        WriteFile(dir.file("a.key"), Bytes(MakeDefaultBuffer(40, 1)));
        return RunCli({"export", dir.file("a.key"), "--target", "vtr-316"}).out;
    }();
    return json;
}

// The export with the value of one top-level field replaced.
std::string WithField(const std::string& field, const std::string& value) {
    std::string json = ExportedVtrKey();
    // Matching a line break plus two spaces of indent finds only top-level fields of the
    // pretty-printed export.
    const std::string key = "\n  \"" + field + "\": ";
    const std::size_t start = json.find(key) + key.size();
    // The old value ends where the next top-level field begins, so the field must not be the last
    // one. The new value goes in as raw JSON.
    std::size_t end = json.find(",\n  \"", start);
    json.replace(start, end - start, value);
    return json;
}

// The export with the monitor ID's text replaced (JSON escapes as they are).
std::string WithMonitorId(const std::string& value) {
    std::string json = ExportedVtrKey();
    const std::string key = "\"monitorId\": \"";
    const std::size_t start = json.find(key) + key.size();
    json.replace(start, json.find('"', start) - start, value);
    return json;
}

// An ASCII text as UTF-16 or UTF-32, after a byte order mark.
std::string Utf16(const std::string& mark, const std::string& ascii, bool bigEndian) {
    std::string out = mark;
    for (const char c : ascii) {
        // Each byte gets a NUL before it (big-endian) or after it (little-endian): '{' becomes
        // '\0','{' or '{','\0'.
        out += bigEndian ? std::string(1, '\0') + c : std::string(1, c) + '\0';
    }
    return out;
}
std::string Utf32(const std::string& ascii) {
    std::string out;
    // Little-endian UTF-32 with no byte order mark: each byte is followed by three NULs.
    for (const char c : ascii) out += std::string(1, c) + std::string(3, '\0');
    return out;
}

std::string Repeated(const std::string& piece, std::size_t times) {
    std::string out;
    // Reserves the full size once, since the deep-nesting case repeats a piece 200000 times.
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

TEST(HostileJson, EachTextIsRefusedWithOneLineAndNothingWritten) {
    const std::string key = ExportedVtrKey();
    ASSERT_FALSE(key.empty());
    std::string unknownKeys = "{";
    // 90000 members "u0":0, "u1":0 and so on; the final comma then becomes the closing brace.
    for (int i = 0; i < 90000; ++i) unknownKeys += "\"u" + std::to_string(i) + "\":0,";
    unknownKeys.back() = '}';
    std::string ipLeadingZero = key;
    // Relies on the default key's export holding this 13-character address. The replacement gives
    // its third number a leading zero.
    ipLeadingZero.replace(ipLeadingZero.find("192.168.1.100"), 13, "192.168.01.100");

    // Each case is a text the import must refuse, checked by how its first error line begins.
    struct Case {
        const char* what;
        std::string text;
        int status;
        std::string firstLine;  // of standard error, after "corvane-cli: -: "
    };
    // Long names and numbers are cut to 60 characters and the rest counted: 5000 - 60 = 4940,
    // 500000 - 60 = 499940. The NUL case's byte number is key.size(), the zero-based offset just
    // past the document. Control characters in names and texts appear as codes in braces, never
    // raw.
    const Case cases[] = {
        {"deep nesting", WithField("permissives", Repeated("[", 200000) + Repeated("]", 200000)), 2,
         "permissives[0][0][0][0][0][0][0]: lists and objects nested deeper than 8 levels; "
         "allowed: at most 8 levels"},
        {"number beyond a double", "[1e400]", 2,
         "(file): the number 1e400 at byte 6 is too large; allowed: whole numbers within the "
         "ranges of the key's fields"},
        {"negative number beyond a double", WithField("yellowDisable", "[-1e999]"), 2,
         "(file): the number -1e999 at byte"},
        {"duplicate field", "{\"family\":\"Rpn\",\"family\":\"Vtr\"}", 2,
         "family: listed twice; allowed: each field once"},
        {"duplicate nested field",
         WithField("identification",
                   "{\"formatVersion\": 1, \"formatVersion\": 1, \"checkValue\": 0}"),
         2, "identification.formatVersion: listed twice; allowed: each field once"},
        {"NUL byte after the document", key + std::string(1, '\0') + "garbage{{", 2,
         "(file): byte " + std::to_string(key.size()) +
             " is a NUL character; allowed: one JSON document, then nothing but white space"},
        {"second document", key + "{}", 2, "(file): not JSON: "},
        {"leading zero in an address", ipLeadingZero, 2,
         "unitData.ethernet.ipAddress: \"192.168.01.100\" is not an address; allowed: a dotted "
         "address of four numbers from 0 to 255"},
        {"empty text", "", 2, "(file): not JSON: "},
        {"invalid UTF-8", "{\"schema\": \"\xC3\x28\"}", 2, "(file): not JSON: "},
        {"long unknown field name", "{\"" + std::string(5000, 'x') + "\": 1}", 2,
         "\"" + std::string(60, 'x') +
             "...\" (and 4940 more characters): unknown field; allowed: the fields "
             "schema, schemaVersion"},
        {"field name with control characters", "{\"a\\u001b]0;T\\u0007\": 1}", 2,
         "\"a{27}]0;T{7}\": unknown field; allowed: the fields schema, schemaVersion"},
        {"terminal title in a text", WithMonitorId("\\u001b]0;PWNED\\u0007"), 2,
         "unitData.monitorId: holds the control character {27} at character 1; allowed: a "
         "text of up to 40 characters from U+0020 to U+00FF, not U+007F"},
        {"line break in a text", WithMonitorId("A\\nB"), 2,
         "unitData.monitorId: holds the control character {10} at character 2"},
        {"delete character in a text", WithMonitorId("A\\u007f"), 2,
         "unitData.monitorId: holds the control character {127} at character 2"},
        {"500,000-digit number", WithField("yellowDisable", "[" + std::string(500000, '9') + "]"),
         2,
         "(file): the number \"" + std::string(60, '9') +
             "...\" (and 499940 more characters) at byte"},
        {"token with a terminal title", WithField("yellowDisable", "[\x1b]0;T\x07]"), 2,
         "(file): not JSON: "},
        {"UTF-16 text with a byte order mark", Utf16("\xFF\xFE", key, false), 2,
         "(file): the text is in UTF-16 (little-endian); allowed: UTF-8"},
        {"UTF-16 text, big-endian, without a mark", Utf16("", key, true), 2,
         "(file): the text is in UTF-16 (big-endian); allowed: UTF-8"},
        {"UTF-32 text", Utf32(key), 2,
         "(file): the text is in UTF-32 (little-endian); allowed: UTF-8"},
        {"90,000 unknown fields", unknownKeys, 2, "u0: unknown field; allowed: the fields "},
    };
    // Each case gets its own folder, so an empty folder afterwards shows that nothing, not even a
    // temporary file, was written.
    for (const Case& c : cases) {
        TempDir dir;
        // "-" makes the import read the case's text from standard input.
        const CliRun run =
            RunCli({"import", "-", "--target", "vtr-316", "-o", dir.file("out.key")}, c.text);
        EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.err.substr(0, 400);
        // rfind at position 0 checks that the first line begins with the prefix and the expected
        // text; anything after that may vary.
        EXPECT_EQ(FirstLine(run.err).rfind("corvane-cli: -: " + c.firstLine, 0), 0u)
            << c.what << "\n"
            << FirstLine(run.err).substr(0, 400);
        // At most 21 lines: the listed problems plus one count line, as the next test shows.
        EXPECT_LE(Lines(run.err), 21u) << c.what;
        // The 400-character cap on the first line shows that long names and numbers were cut.
        EXPECT_LE(FirstLine(run.err).size(), 400u) << c.what;
        // Standard error may hold no control character but line breaks. Where char is signed,
        // bytes above 127 are negative and excluded by ch >= 0, so non-ASCII letters pass.
        EXPECT_EQ(std::count_if(
                      run.err.begin(), run.err.end(),
                      [](char ch) { return ch != '\n' && (ch >= 0 && (ch < 32 || ch == 127)); }),
                  0)
            << c.what;
        EXPECT_TRUE(run.out.empty()) << c.what;
        EXPECT_EQ(EntriesIn(dir.path()), 0) << c.what;
    }
}

// Near the size bound a text can hold hundreds of thousands of problems: twenty are listed,
// the rest counted.
TEST(HostileJson, ProblemsAreListedUpToABound) {
    // 480000 zeros in one list, each of them a problem: 479999 "0," pieces plus a final "0".
    const std::string manyBad = WithField("permissives", "[" + Repeated("0,", 479999) + "0]");
    // Asserts the text stays below 1 << 20 bytes, so the case sits near the size bound but not
    // past it.
    ASSERT_LT(manyBad.size(), 1u << 20);
    TempDir dir;
    const CliRun run =
        RunCli({"import", "-", "--target", "vtr-316", "-o", dir.file("out.key")}, manyBad);
    EXPECT_EQ(run.status, 2);
    // 20 listed problems plus one summary line make 21 lines.
    EXPECT_EQ(Lines(run.err), 21u);
    // 480000 problems less the 20 listed leaves 479980.
    EXPECT_NE(run.err.find("corvane-cli: -: and 479980 more problems, not listed\n"),
              std::string::npos)
        << run.err.substr(run.err.size() > 300 ? run.err.size() - 300 : 0);
    EXPECT_EQ(EntriesIn(dir.path()), 0);
}

TEST(HostileJson, StandardInputThatCannotBeReadIsUnreadable) {
    TempDir dir;
    struct Case {
        const char* what;
        std::string in;
        std::string firstLine;
    };
    // A closed standard input gives EBADF's message and a folder gives EISDIR's; both exit with 3.
    const Case cases[] = {
        {"closed", kClosed, "corvane-cli: Can't open file: standard input: Bad file descriptor"},
        {"a folder", dir.path().string(),
         "corvane-cli: Can't open file: standard input: Is a directory"},
    };
    for (const Case& c : cases) {
        CliStreams streams;
        streams.in = c.in;
        const CliRun run =
            RunCliWith({"import", "-", "--target", "vtr-316", "-o", dir.file("out.key")}, streams);
        EXPECT_EQ(run.status, 3) << c.what << run.err;
        EXPECT_EQ(FirstLine(run.err), c.firstLine) << c.what;
        // The output file must not be created when the input cannot be read.
        EXPECT_FALSE(fs::exists(dir.file("out.key"))) << c.what;
    }
}

TEST(HostileJson, FormatVersionOfAnotherFamilyIsImportedWithAWarning) {
    std::string json = ExportedVtrKey();
    const std::string from = "\"formatVersion\": 1,";
    ASSERT_NE(json.find(from), std::string::npos);
    // Replaces format version 1 with 129, a value the warning ties to the other family.
    json.replace(json.find(from), from.size(), "\"formatVersion\": 129,");
    TempDir dir;
    const CliRun run =
        RunCli({"import", "-", "--target", "vtr-316", "-o", dir.file("out.key")}, json);
    // The import still succeeds; the mismatch is only a warning on standard error.
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err,
              "corvane-cli: warning: -: identification.formatVersion 129 is of the Rpn family; "
              "written as a Vtr key\n");
    // Byte 0 of the written key keeps 129. The cast matters because a signed char would read it as
    // negative.
    EXPECT_EQ(static_cast<unsigned char>(ReadFile(dir.file("out.key"))[0]), 129);
}

// A key with a stored threshold above the forms' range: the export says so and gives what
// the forms show, and its import writes what the forms write.
TEST(HostileJson, ExportOfAnyValidKeyImports) {
    TempDir dir;
    KeyImage image = MakeDefaultBuffer(40, 1);
    image[118] = 96;   // channel 1's current-sense threshold
    image[119] = 255;  // channel 2's
    // Recomputes the checksum after the edits, so the key is valid apart from its out-of-range
    // thresholds.
    SetBufferCRC(image);
    WriteFile(dir.file("a.key"), Bytes(image));
    const CliRun exported = RunCli({"export", dir.file("a.key"), "--target", "vtr-316"});
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(exported.err,
              "corvane-cli: warning: bytes 118, 119 hold bits no parameter form shows; the export "
              "gives them as the forms show them, and importing it writes them as the forms do\n");
    // The first two thresholds come out as 95, the value the forms show for both stored bytes.
    EXPECT_NE(exported.out.find("\"thresholdPercent\": [95, 95, 25,"), std::string::npos);
    const CliRun imported =
        RunCli({"import", "-", "--target", "vtr-316", "-o", dir.file("b.key")}, exported.out);
    ASSERT_EQ(imported.status, 0) << imported.err;
    KeyImage expected = image;
    // After the round trip both bytes must be 95, with the checksum recomputed to match.
    expected[118] = expected[119] = 95;
    SetBufferCRC(expected);
    EXPECT_EQ(ReadFile(dir.file("b.key")), Bytes(expected));
}

// ---- Output that cannot be written ------------------------------------------------------

TEST(CliOutputFailure, FullOrClosedStandardOutputIsAnOutputError) {
    TempDir dir;
    const std::string key = dir.file("a.key");
    WriteFile(key, Bytes(MakeDefaultBuffer(40, 1)));
    // Every command that writes to standard output, help and version included.
    const std::vector<std::vector<std::string>> commands = {
        {"new", "--target", "vtr-316"},
        {"hex", key},
        {"info", key},
        {"diff", key, key, "--target", "vtr-316"},
        {"export", key, "--target", "vtr-316"},
        {"report", key, "--target", "vtr-316"},
        {"check", key, "--target", "vtr-316"},
        {"help"},
        {"help", "import"},
        {"--version"},
    };
    // /dev/full can be opened, but each write to it fails with ENOSPC; a closed descriptor fails
    // with EBADF.
    const struct {
        std::string out;
        std::string firstLine;
    } outputs[] = {
        {"/dev/full",
         "corvane-cli: standard output: No space left on device; the output is incomplete"},
        {kClosed, "corvane-cli: standard output: Bad file descriptor; the output is incomplete"},
    };
    for (const auto& o : outputs) {
        for (const auto& args : commands) {
            CliStreams streams;
            streams.out = o.out;
            const CliRun run = RunCliWith(args, streams);
            // An output failure gives status 5, whatever the command.
            EXPECT_EQ(run.status, 5) << args[0] << " > " << o.out << run.err;
            // Earlier lines are the command's own (a check's warnings go to standard error).
            EXPECT_NE(run.err.find(o.firstLine + "\n"), std::string::npos)
                << args[0] << " > " << o.out << "\n"
                << run.err;
            // The message must also be the very last line, so nothing is written after the failure
            // is reported.
            EXPECT_EQ(run.err.substr(run.err.size() - o.firstLine.size() - 1), o.firstLine + "\n")
                << args[0];
        }
    }
    // Only the key file remains; no command created anything beside it.
    EXPECT_EQ(EntriesIn(dir.path()), 1);
}

// A closed standard output does not hand its number to the file the command writes.
TEST(CliOutputFailure, ClosedStandardOutputIsNotTheOutputFile) {
    TempDir dir;
    CliStreams streams;
    streams.out = kClosed;
    // With standard output closed, descriptor 1 is free, so opening the output file could receive
    // it. The file must still get the key and nothing may be reported.
    const CliRun run = RunCliWith({"new", "--target", "vtr-316", "-o", dir.file("a.key")}, streams);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.err.empty()) << run.err;
    EXPECT_EQ(ReadFile(dir.file("a.key")), Bytes(MakeDefaultBuffer(40, 1)));
}

TEST(CliOutputFailure, NewRefusesToWriteBinaryToATerminal) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        GTEST_SKIP() << "no pseudo-terminal";
    }
    // The slave side of the pseudo-terminal becomes standard output, so the program sees a
    // terminal.
    CliStreams streams;
    streams.out = ptsname(master);
    const CliRun run = RunCliWith({"new", "--target", "vtr-316"}, streams);
    // The master stays open until the program has exited, so the terminal is not hung up under it.
    close(master);
    // The refusal counts as a usage error.
    EXPECT_EQ(run.status, 64);
    EXPECT_EQ(run.err,
              "corvane-cli: new writes binary data; give -o FILE or redirect standard output "
              "(corvane-cli new --target VALUE > FILE)\n");
}

// A termination signal that arrives while the temporary file exists abandons the write: no
// temporary file is left and the target keeps its old contents. The signal is made pending
// before the program starts, so it is there at the one moment that matters.
TEST(CliOutputFailure, SignalDuringAWriteLeavesNoTemporaryFile) {
    // Each of these signals terminates a process by default.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ, SIGUSR1}) {
        TempDir dir;
        const std::string target = dir.file("kept.key");
        WriteFile(target, "old contents");
        const std::vector<std::vector<std::string>> commands = {
            {"new", "--target", "vtr-316", "-o", target},
            {"import", "-", "--target", "vtr-316", "-o", target},
        };
        for (const auto& args : commands) {
            CliStreams streams;
            streams.pendingSignals = {signal};
            // The input matters only to import. If the program does not read it, the runner's
            // failed write simply ends the input.
            streams.input = ExportedVtrKey();
            const CliRun run = RunCliWith(args, streams);
            // The program must end with status 5 and one line naming the target. Death by the
            // signal would show up as -1.
            EXPECT_EQ(run.status, 5) << args[0] << " signal " << signal << run.err;
            EXPECT_EQ(run.err,
                      "corvane-cli: " + target + ": interrupted by a signal; not written\n");
            EXPECT_EQ(ReadFile(target), "old contents");
            // One entry: the target, with no temporary file beside it.
            EXPECT_EQ(EntriesIn(dir.path()), 1) << args[0] << " signal " << signal;
        }
    }
}

// A signal the user ignores (nohup ignores SIGHUP) does not abandon the write.
TEST(CliOutputFailure, IgnoredSignalDuringAWriteIsIgnored) {
    TempDir dir;
    const std::string target = dir.file("new.key");
    WriteFile(target, "old contents");
    CliStreams streams;
    streams.ignoredSignals = {SIGHUP};
    // Ignoring is applied before pending signals are raised, so this SIGHUP is discarded when
    // raised and never pending.
    streams.pendingSignals = {SIGHUP};
    const CliRun run = RunCliWith({"new", "--target", "vtr-316", "-o", target}, streams);
    // The write completes as if no signal had come.
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.err.empty()) << run.err;
    EXPECT_EQ(ReadFile(target), Bytes(MakeDefaultBuffer(40, 1)));
    EXPECT_EQ(EntriesIn(dir.path()), 1);
}

// The user the in-place cases run as when the tests run as root, for whom folder permissions
// do not apply.
constexpr int kNobody = 65534;

// A folder that takes no new files: the save writes the existing file in place, and a failure
// there leaves the file as it was instead of emptied.
TEST(CliOutputFailure, SaveInPlaceNeverEmptiesTheFile) {
    struct Case {
        const char* what;
        std::string old;        // the file's contents before the save
        long long limit;        // ulimit -f in bytes, negative for none
        bool ignoreSizeSignal;  // SIGXFSZ ignored, as some shells set it
        int status;
        std::string message;  // the end of the one line on standard error
    };
    const std::string key = Bytes(MakeDefaultBuffer(40, 1));
    // A 512-byte old key made of one repeated byte, so any partial overwrite would show.
    const std::string oldKey(512, '\x5a');
    // With SIGXFSZ ignored, a write past the limit fails with EFBIG. With the signal left at its
    // default, the case still expects status 5 and the same message, not death by the signal. A
    // limit of 100 lets part of the 512 bytes through, yet the old text must remain.
    const Case cases[] = {
        {"a key file over a key file", oldKey, -1, false, 0, ""},
        {"a longer file is cut to the key", std::string(900, 'x'), -1, false, 0, ""},
        {"a shorter file grows to the key", "short", -1, false, 0, ""},
        {"no file size allowed", oldKey, 0, true, 5,
         "File too large; not written, the file was left as it was\n"},
        {"no file size allowed, the signal not ignored", oldKey, 0, false, 5,
         "File too large; not written, the file was left as it was\n"},
        {"room for less than the key", "short", 100, true, 5,
         "File too large; not written, the file was left as it was\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string target = dir.file("kept.key");
        WriteFile(target, c.old);
        // Writable by anyone, so the unprivileged user can rewrite the file in place.
        chmod(target.c_str(), 0666);
        // Read and search only: no file can be created in the folder, so a temporary file is
        // impossible.
        chmod(dir.path().c_str(), 0555);
        CliStreams streams;
        // Applied only when the tests run as root; another user already lacks write permission on
        // the folder.
        streams.user = kNobody;
        streams.fileSizeLimit = c.limit;
        if (c.ignoreSizeSignal) streams.ignoredSignals = {SIGXFSZ};
        const CliRun run = RunCliWith({"new", "--target", "vtr-316", "-o", target}, streams);
        // Restores write permission so TempDir can remove the folder.
        chmod(dir.path().c_str(), 0755);
        EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.err;
        if (c.status == 0) {
            EXPECT_TRUE(run.err.empty()) << c.what << "\n" << run.err;
            EXPECT_EQ(ReadFile(target), key) << c.what;
        } else {
            // The message names the target and ends with the case's text.
            EXPECT_EQ(run.err, "corvane-cli: " + target + ": " + c.message) << c.what;
            EXPECT_EQ(ReadFile(target), c.old) << c.what;
        }
        EXPECT_EQ(EntriesIn(dir.path()), 1) << c.what;
    }
}

// A small file system of its own, filled to the last byte; skipped where the tests may not
// mount one.
class FullFileSystem {
  public:
    // Mounts a 64 KiB tmpfs over a fresh temporary folder. Without the privilege the mount fails
    // and mounted_ stays false.
    FullFileSystem() {
        mounted_ = mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, "size=64k,mode=0777") == 0;
    }
    // Takes every byte that is left.
    void fill() {
        // Writes 4096-byte blocks until a write fails. If open fails, fd is -1 and the first write
        // fails at once.
        const int fd = open(dir_.file("filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        const std::string block(4096, '\0');
        while (write(fd, block.data(), block.size()) > 0) {
        }
        close(fd);
    }
    ~FullFileSystem() {
        // MNT_DETACH detaches even if something inside is still open. The TempDir member is
        // destroyed after this body, so it then removes the now-empty folder underneath.
        if (mounted_) umount2(dir_.path().c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    std::string file(const std::string& name) const { return dir_.file(name); }
    const fs::path& path() const { return dir_.path(); }

  private:
    TempDir dir_;
    // dir_ is declared first, so the folder exists before the constructor body mounts on it.
    bool mounted_ = false;
};

TEST(CliOutputFailure, FullDiskKeepsTheOldFile) {
    FullFileSystem full;
    if (!full.mounted()) GTEST_SKIP() << "mounting a small file system needs root";
    TempDir source;
    WriteFile(source.file("a.key"), Bytes(MakeDefaultBuffer(40, 1)));
    // Readable by everyone, so the later run as the unprivileged user can still read the key.
    chmod(source.path().c_str(), 0755);
    chmod(source.file("a.key").c_str(), 0644);
    // The export is several pages long, more than the full file system can give either way.
    const std::vector<std::string> exportTo = {
        "export", source.file("a.key"), "--target", "vtr-316", "-o", full.file("kept.json")};
    // Written before the fill, so the old file exists and holds "old".
    WriteFile(full.file("kept.json"), "old");
    full.fill();
    CliRun run = RunCli(exportTo);
    // No room for a temporary file on the full file system, so the run gives status 5 and the old
    // file stays intact.
    EXPECT_EQ(run.status, 5) << run.err;
    EXPECT_EQ(run.err, "corvane-cli: " + full.file("kept.json") + ": No space left on device\n");
    EXPECT_EQ(ReadFile(full.file("kept.json")), "old");
    // Two entries: kept.json and the filler.
    EXPECT_EQ(EntriesIn(full.path()), 2);

    // In place, in a folder that takes no new files.
    chmod(full.file("kept.json").c_str(), 0666);
    // With the file writable by anyone and the folder read and search only, the unprivileged user
    // can only rewrite kept.json in place.
    chmod(full.path().c_str(), 0555);
    CliStreams streams;
    streams.user = kNobody;
    run = RunCliWith(exportTo, streams);
    // Back to 0777, the mode the tmpfs was mounted with.
    chmod(full.path().c_str(), 0777);
    EXPECT_EQ(run.status, 5) << run.err;
    EXPECT_EQ(run.err, "corvane-cli: " + full.file("kept.json") +
                           ": No space left on device; not written, the file was left as it "
                           "was\n");
    EXPECT_EQ(ReadFile(full.file("kept.json")), "old");
    EXPECT_EQ(EntriesIn(full.path()), 2);
}

// ---- The command line as a daily tool ----------------------------------------------------

// Device problems are told in terms of devices and paths.
TEST(CliDaily, DeviceMessagesNameTheDevice) {
    const struct {
        std::vector<std::string> args;
        std::string line;
    } cases[] = {
        {{"status", "--device", "/nonexistent/ttyX", "--open-delay", "0"},
         "corvane-cli: /nonexistent/ttyX: cannot open the device (No such file or directory)\n"},
        {{"verify", "/nonexistent/x.key", "--device", "/nonexistent/ttyX"},
         "corvane-cli: Can't open file: /nonexistent/x.key: No such file or directory\n"},
    };
    for (const auto& c : cases) {
        const CliRun run = RunCli(c.args);
        // A device that cannot be opened exits with 4. A key file that cannot be opened exits with
        // 3, even with a device named.
        EXPECT_EQ(run.status, c.args[0] == "status" ? 4 : 3) << c.args[0];
        EXPECT_EQ(run.err, c.line);
    }
    // No device named and no tool plugged in (as on a build machine).
    const CliRun run = RunCli({"status", "--open-delay", "0"});
    // A plugged-in tool makes status succeed, leaving no message to check.
    if (run.status == 0) GTEST_SKIP() << "a programming tool is plugged in";
    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(run.err.rfind("corvane-cli: no USB programming tool is plugged in", 0), 0u)
        << run.err;
    // The message must not carry raw "Error=" text.
    EXPECT_EQ(run.err.find("Error="), std::string::npos) << run.err;
}

TEST(CliDaily, HexWarnsAboutAFileThatIsNotAKeyFile) {
    TempDir dir;
    // One byte longer than a full image.
    WriteFile(dir.file("long.key"), Bytes(MakeDefaultBuffer(40, 1)) + "x");
    WriteFile(dir.file("exact.key"), Bytes(MakeDefaultBuffer(40, 1)));
    CliRun run = RunCli({"hex", dir.file("long.key")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "corvane-cli: warning: " + dir.file("long.key") +
                           " is longer than 512 bytes; shown are its first 512\n");
    // The extra byte is ignored: the output equals that of the exact-size file.
    EXPECT_EQ(run.out, RunCli({"hex", dir.file("exact.key")}).out);
    run = RunCli({"hex", dir.file("exact.key")});
    EXPECT_TRUE(run.err.empty()) << run.err;
}

TEST(CliDaily, HelpCommandVersionAndWidth) {
    const std::string whole = ReadFile(CORVANE_CLI_TEST_DATA "/help.txt");
    // help must equal the stored reference text exactly.
    EXPECT_EQ(RunCli({"help"}).out, whole);
    // Every line of both reference texts must fit in 80 columns.
    std::istringstream lines(whole + ReadFile(CORVANE_CLI_TEST_DATA "/command-help.txt"));
    std::string line;
    while (std::getline(lines, line)) EXPECT_LE(line.size(), 80u) << line;
    EXPECT_EQ(RunCli({"help", "export"}).out, RunCli({"export", "--help"}).out);
    EXPECT_EQ(RunCli({"-V"}).out, RunCli({"--version"}).out);
    // An unknown topic, and two topics at once, each give status 64 and one line on standard
    // error.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"help", "frobnicate"},
                                                 std::vector<std::string>{"help", "new", "hex"}}) {
        const CliRun run = RunCli(args);
        EXPECT_EQ(run.status, 64) << args[1];
        EXPECT_EQ(Lines(run.err), 1u) << run.err;
        EXPECT_TRUE(run.out.empty());
    }
}

}  // namespace
}  // namespace corvane::test
