// SPDX-License-Identifier: GPL-3.0-or-later
// What corvane-cli does with the names it is given: files, links, devices, FIFOs, folders; and
// the whole help text.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "cli_runner.h"
#include "keyimage/defaults.h"

namespace corvane::test {
namespace {

namespace fs = std::filesystem;

// The bytes that `new --target vtr-316` is expected to write, compared against every output test
// below.
std::string DefaultImage() {
    const KeyImage image = MakeDefaultBuffer(40, 1);
    return std::string(reinterpret_cast<const char*>(image.data()), image.size());
}

// Counts a folder's entries, which shows that no temporary or extra file was left beside the
// output.
int EntriesIn(const fs::path& folder) {
    return static_cast<int>(
        std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// The help text must match the stored help.txt byte for byte, so any change to the help needs that
// file updated too.
TEST(CliHelp, WholeText) {
    const CliRun run = RunCli({"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, ReadFile(CORVANE_CLI_TEST_DATA "/help.txt"));
    EXPECT_TRUE(run.err.empty());
}

// Without a command: the usage in one line and the way to the help, not the help itself.
TEST(CliHelp, NoCommandGivesTheUsage) {
    // With no arguments: status 64, nothing on standard output, and two lines on stderr.
    const CliRun run = RunCli({});
    EXPECT_EQ(run.status, 64);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "Usage: corvane-cli COMMAND [ARGUMENTS]\n'corvane-cli help' lists the commands.\n");
}

TEST(CliOutput, SymlinkIsFollowedToItsTarget) {
    TempDir dir;
    const std::string target = dir.file("real.key");
    WriteFile(target, "old");
    // A relative link target resolves against the link's own folder, here the same temporary
    // folder.
    fs::create_symlink("real.key", dir.file("link.key"));
    const CliRun run = RunCli({"new", "--target", "vtr-316", "-o", dir.file("link.key")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::is_symlink(dir.file("link.key")));
    EXPECT_EQ(ReadFile(target), DefaultImage());
    // Two entries, the link and its target, mean the link was written through rather than
    // replaced, and no temporary file was left.
    EXPECT_EQ(EntriesIn(dir.path()), 2);
}

TEST(CliOutput, ExistingFileKeepsItsPermissions) {
    TempDir dir;
    const std::string path = dir.file("kept.key");
    WriteFile(path, "old");
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    ASSERT_EQ(RunCli({"new", "--target", "vtr-316", "-o", path}).status, 0);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // Masking with 07777 drops the file-type bits, leaving only the permission bits to compare
    // with the 0640 set before the write.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadFile(path), DefaultImage());
}

TEST(CliOutput, LongestFileNameWorks) {
    TempDir dir;
    // 255 bytes is the longest name a Linux folder takes; the temporary name must not be longer.
    const std::string path = dir.file(std::string(251, 'k') + ".key");
    const CliRun run = RunCli({"new", "--target", "vtr-316", "-o", path});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFile(path), DefaultImage());
    // A single entry means the temporary file used for the write was renamed or removed.
    EXPECT_EQ(EntriesIn(dir.path()), 1);
}

TEST(CliOutput, FolderIsRefused) {
    TempDir dir;
    // Using the folder itself as the output must fail with the system's "Is a directory" text and
    // create nothing inside it.
    const CliRun run = RunCli({"new", "--target", "vtr-316", "-o", dir.path().string()});
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find("Is a directory"), std::string::npos) << run.err;
    EXPECT_EQ(EntriesIn(dir.path()), 0);
}

TEST(CliOutput, StandardOutputByNameIsWrittenNotReplaced) {
    // /dev/stdout is written into, so the image reaches the captured standard output instead of a
    // file replacing the name.
    const CliRun run = RunCli({"new", "--target", "vtr-316", "-o", "/dev/stdout"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, DefaultImage());
}

TEST(CliOutput, FifoIsWrittenDirectly) {
    TempDir dir;
    const std::string fifo = dir.file("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    // Opening a FIFO for writing blocks until a reader opens it, so the reader runs on its own
    // thread and is joined before the checks.
    std::thread reader([&] { received = ReadFile(fifo); });
    const CliRun run = RunCli({"new", "--target", "vtr-316", "-o", fifo});
    reader.join();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(received, DefaultImage());
    struct stat st {};
    // lstat shows that the name is still a FIFO, not a regular file put in its place.
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST(CliOutput, DeviceNodeIsWrittenNotReplaced) {
    TempDir dir;
    // A copy of /dev/null's node, so that a fault cannot harm the real one.
    const std::string node = dir.file("null");
    // Major 1, minor 3 copies /dev/null's node. mknod fails without the needed privilege, and the
    // test is then skipped.
    if (mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
        GTEST_SKIP() << "making a device node needs root";
    }
    const CliRun run = RunCli({"new", "--target", "vtr-316", "-o", node});
    EXPECT_EQ(run.status, 0) << run.err;
    struct stat st {};
    ASSERT_EQ(lstat(node.c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    // One entry: the node was written in place and no temporary file was left beside it.
    EXPECT_EQ(EntriesIn(dir.path()), 1);
}

TEST(CliInput, OnlyRegularFilesAreRead) {
    TempDir dir;
    const std::string fifo = dir.file("pipe.key");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Each would block for ever on a FIFO that nobody writes.
    const struct {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"info", fifo}, 3},
        {{"hex", fifo}, 3},
        {{"report", fifo, "--target", "vtr-316"}, 3},
        {{"check", fifo, "--target", "vtr-316"}, 3},
        {{"verify", fifo, "--device", "/nonexistent/ttyX"}, 3},
        {{"write", fifo, "--target", "vtr-316", "--device", "/nonexistent/ttyX"}, 3},
        {{"info", dir.path().string()}, 3},
    };
    for (const auto& c : cases) {
        // Every command must stop at the type check with status 3 and name the path. Reading a
        // FIFO would block, and the folder gives "Is a directory".
        const CliRun run = RunCli(c.args);
        EXPECT_EQ(run.status, c.status) << c.args[0] << ' ' << c.args[1] << run.err;
        EXPECT_NE(run.err.find(c.args[1]), std::string::npos) << run.err;
        EXPECT_TRUE(run.err.find("not a regular file") != std::string::npos ||
                    run.err.find("Is a directory") != std::string::npos)
            << run.err;
    }
}

TEST(CliUsage, DeviceOptionsAreParsedStrictly) {
    // Trailing text or a space, a sign, a fraction, empty text, large values such as 32768 for
    // --port and 60001 for --open-delay, overflowing numbers, and --port together with --device
    // are all usage errors.
    const std::vector<std::vector<std::string>> cases = {
        {"status", "--port", "0"},
        {"status", "--port", "1abc"},
        {"status", "--port", "32768"},
        {"status", "--port", "-3"},
        {"status", "--port", ""},
        {"status", "--device", ""},
        {"status", "--device", "/dev/null", "--port", "2"},
        {"status", "--device", "/dev/null", "--open-delay", "3000000000"},
        {"status", "--device", "/dev/null", "--open-delay", std::string(400, '9')},
        {"status", "--device", "/dev/null", "--open-delay", "abc"},
        {"status", "--device", "/dev/null", "--open-delay", "1.5"},
        {"read", "-o", "/nonexistent/x.key", "--port", "x"},
        {"verify", "/nonexistent/x.key", "--open-delay", "60001"},
        {"write", "/nonexistent/x.key", "--target", "vtr-316", "--port", "1 "},
    };
    for (const auto& args : cases) {
        const CliRun run = RunCli(args);
        std::string shown;
        for (const auto& a : args) shown += a + ' ';
        EXPECT_EQ(run.status, 64) << shown << run.err;
        // One clear line, nothing else.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << shown << run.err;
        EXPECT_TRUE(run.out.empty()) << shown;
    }
}

}  // namespace
}  // namespace corvane::test
