// SPDX-License-Identifier: GPL-3.0-or-later
// corvane-cli status, read, write and verify against the simulator.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "../cli/cli_runner.h"
#include "sim_process.h"

namespace corvane {
namespace {

using test::ReadFile;
using test::RunCli;
using test::SimProcess;

class CliKeyTest : public testing::TestWithParam<bool> {
  protected:
    bool reader() const { return GetParam(); }

    void start(QStringList extra = {}) {
        extra << "--key" << keyFile();
        if (reader()) extra << "--reader";
        ASSERT_TRUE(sim_.start(extra));
    }
    QString keyFile() const { return dir_.filePath("sim-key.bin"); }
    std::string file(const char* name) const { return dir_.filePath(name).toStdString(); }

    std::vector<std::string> args(std::vector<std::string> a) const {
        a.insert(a.end(), {"--device", sim_.path(), "--open-delay", "0"});
        if (reader()) a.push_back("--dk");
        return a;
    }

    QTemporaryDir dir_;
    SimProcess sim_;
};

TEST_P(CliKeyTest, WriteReadVerify) {
    start();
    const std::string image = file("image.key");
    ASSERT_EQ(RunCli({"new", "--target", "vtr3316", "-o", image}).status, 0);

    auto run = RunCli(args({"write", image, "--target", "vtr3316", "--force"}));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Data Key Write Completed\n");

    const std::string back = file("back.key");
    run = RunCli(args({"read", "-o", back}));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Data Key Read Completed\n");
    EXPECT_EQ(ReadFile(back), ReadFile(image));

    run = RunCli(args({"verify", image}));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Data Key is the same as the buffer\n");

    std::string changed = ReadFile(image);
    changed[100] = static_cast<char>(changed[100] ^ 1);
    test::WriteFile(file("changed.key"), changed);
    run = RunCli(args({"verify", file("changed.key")}));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "Data Key is different than the buffer\n");

    // The file's check value is stale now: the write sets it before anything is sent, so the
    // key reads back valid with the changed byte.
    run = RunCli(
        args({"write", file("changed.key"), "--target", "vtr3316", "--force", "--no-verify"}));
    ASSERT_EQ(run.status, 0) << run.err;
    run = RunCli(args({"read", "-o", back}));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFile(back).substr(0, 510), changed.substr(0, 510));
}

TEST_P(CliKeyTest, FailedReadsWriteNoFile) {
    struct Case {
        QStringList sim;
        int status;
        const char* message;
    };
    // A blank key (all 0xFF) has no valid check value.
    for (const Case& c : {Case{{"--no-key"}, 4, "Data Key Read Error: Data Key Not Present"},
                          Case{{}, 2, "Data Key Read Error: Invalid Data Check Value"}}) {
        QFile::remove(keyFile());
        SimProcess sim;
        QStringList simArgs = c.sim;
        simArgs << "--key" << keyFile();
        if (reader()) simArgs << "--reader";
        ASSERT_TRUE(sim.start(simArgs));
        std::vector<std::string> a = {"read",         "-o", file("out.key"), "--device", sim.path(),
                                      "--open-delay", "0"};
        if (reader()) a.push_back("--dk");
        const auto run = RunCli(a);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(file("out.key")));
    }
}

TEST_P(CliKeyTest, WriteFailureAndRefusal) {
    start();
    const std::string before = ReadFile(keyFile().toStdString());
    const std::string image = file("image.key");
    ASSERT_EQ(RunCli({"new", "--target", "vtr3316", "-o", image}).status, 0);
    // The default image of this target has parameter check errors: refused, key untouched.
    auto run = RunCli(args({"write", image, "--target", "vtr3316"}));
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("Errors = "), std::string::npos);
    EXPECT_EQ(ReadFile(keyFile().toStdString()), before);

    ASSERT_TRUE(sim_.control("remove", "removed"));
    run = RunCli(args({"write", image, "--target", "vtr3316", "--force"}));
    EXPECT_EQ(run.status, 4);
    EXPECT_NE(run.err.find("Data Key Write Error: Data Key Not Present"), std::string::npos)
        << run.err;
}

TEST_P(CliKeyTest, Status) {
    start({"--firmware-version", "0x12", "--firmware-revision", "0x34"});
    auto run = RunCli(args({"status"}));
    EXPECT_EQ(run.status, 0) << run.err;
    if (reader()) {
        EXPECT_EQ(run.out, "Status = Data Key Present\n");
    } else {
        EXPECT_EQ(run.out,
                  "Status = Data Key Present\nProgrammer Firmware Version = 12\n"
                  "Programmer Firmware Revision = 3.4\n");
    }
    ASSERT_TRUE(sim_.control("remove", "removed"));
    run = RunCli(args({"status"}));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.substr(0, 30), "Status = Data Key Not Present\n");

    // Without a standard output the device must not take its place: the lines are lost, and
    // the program says so, rather than send them to the programmer.
    test::CliStreams closed;
    closed.out = test::kClosed;
    run = RunCliWith(args({"status"}), closed);
    EXPECT_EQ(run.status, 5) << run.err;
    EXPECT_EQ(run.err,
              "corvane-cli: standard output: Bad file descriptor; the output is incomplete\n");
}

INSTANTIATE_TEST_SUITE_P(BothPaths, CliKeyTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Reader" : "Tool");
                         });

// A client killed while it holds the port never clears the exclusive mode it set; the
// simulator must, or every later open is refused as busy. (Root may open an exclusive
// terminal all the same, so the mode itself is looked at.)
TEST(CliKey, SimulatorOutlivesAKilledClient) {
    SimProcess sim;
    ASSERT_TRUE(sim.start({}));
    const pid_t client = fork();
    if (client == 0) {
        const int fd = open(sim.path().c_str(), O_RDWR | O_NOCTTY);
        if (fd < 0 || ioctl(fd, TIOCEXCL) != 0) _exit(1);
        kill(getpid(), SIGKILL);
        _exit(2);
    }
    int status = 0;
    waitpid(client, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;

    int exclusive = 1;
    for (int attempt = 0; attempt < 100 && exclusive != 0; ++attempt) {
        if (attempt > 0) usleep(20000);
        const int fd = open(sim.path().c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        ASSERT_EQ(ioctl(fd, TIOCGEXCL, &exclusive), 0);
        close(fd);
    }
    EXPECT_EQ(exclusive, 0);
    const auto run = RunCli({"status", "--device", sim.path(), "--open-delay", "0"});
    EXPECT_EQ(run.status, 0) << run.err;
}

TEST(CliKey, ToolFailuresAndPortNumbers) {
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--code", "write:3:3"}));
    QTemporaryDir config;
    // Port 7 leads to the simulator through the settings.
    QDir(config.path()).mkpath("Corvane");
    QFile ini(config.filePath("Corvane/Corvane.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(("[port]\npath7=" + sim.path() + "\n").c_str());
    ini.close();
    setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);

    auto run = RunCli({"status", "--port", "7", "--open-delay", "0"});
    EXPECT_EQ(run.status, 0) << run.err;

    const std::string image = config.filePath("image.key").toStdString();
    ASSERT_EQ(RunCli({"new", "--target", "vtr3316", "-o", image}).status, 0);
    run = RunCli(
        {"write", image, "--target", "vtr3316", "--force", "--port", "7", "--open-delay", "0"});
    EXPECT_EQ(run.status, 4);
    EXPECT_NE(run.err.find("Data Key Write Error: Command Write Failure"), std::string::npos)
        << run.err;

    // A tool that vanishes in the middle of a read.
    SimProcess vanishing;
    ASSERT_TRUE(vanishing.start({"--unplug-at", "read:3"}));
    run = RunCli({"read", "-o", config.filePath("out.key").toStdString(), "--device",
                  vanishing.path(), "--open-delay", "0"});
    EXPECT_EQ(run.status, 4);
    EXPECT_NE(run.err.find("Data Key Read Error: No Communications with Programmer"),
              std::string::npos)
        << run.err;
    // The cable message belongs to the USB tool's own port; a device named by path is not it.
    EXPECT_EQ(run.err.find("USB cable"), std::string::npos) << run.err;
    EXPECT_FALSE(QFileInfo::exists(config.filePath("out.key")));

    // The reader path takes the settings' path for a number, too.
    SimProcess reader;
    ASSERT_TRUE(reader.start({"--reader"}));
    ini.open(QIODevice::Append);
    ini.write(("path8=" + reader.path() + "\n").c_str());
    ini.close();
    run = RunCli({"status", "--dk", "--port", "8"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Status = Data Key Present\n");

    // The tool vanishing during the poll is a failure, whatever the poll's result says.
    SimProcess lostInPoll;
    ASSERT_TRUE(lostInPoll.start({"--unplug-at", "status:2"}));
    run = RunCli({"status", "--device", lostInPoll.path(), "--open-delay", "0"});
    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(run.err, "corvane-cli: No Communications with Programmer\n");

    // A tool that never answers: read and write fail at their first exchange exactly as a
    // failed probe of the tool makes them fail.
    SimProcess mute;
    ASSERT_TRUE(mute.start({"--silent", "status:1", "--silent", "status:2"}));
    run = RunCli({"read", "-o", config.filePath("mute.key").toStdString(), "--device", mute.path(),
                  "--open-delay", "0"});
    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(run.err, "corvane-cli: " + mute.path() +
                           ": no programming tool answers\n"
                           "corvane-cli: Data Key Read Error: No Communications with Programmer\n");
    EXPECT_FALSE(QFileInfo::exists(config.filePath("mute.key")));
    SimProcess muteWrite;
    ASSERT_TRUE(muteWrite.start({"--silent", "status:1", "--silent", "status:2"}));
    run = RunCli({"write", image, "--target", "vtr3316", "--force", "--device", muteWrite.path(),
                  "--open-delay", "0"});
    EXPECT_EQ(run.status, 4);
    EXPECT_NE(
        run.err.find("corvane-cli: " + muteWrite.path() +
                     ": no programming tool answers\n"
                     "corvane-cli: Data Key Write Error: No Communications with Programmer\n"),
        std::string::npos)
        << run.err;
    // Vanishing during the read's presence poll, too.
    SimProcess lostAtStart;
    ASSERT_TRUE(lostAtStart.start({"--unplug-at", "status:1"}));
    run = RunCli({"read", "-o", config.filePath("lost.key").toStdString(), "--device",
                  lostAtStart.path(), "--open-delay", "0"});
    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(run.err, "corvane-cli: " + lostAtStart.path() +
                           ": no programming tool answers\n"
                           "corvane-cli: Data Key Read Error: No Communications with Programmer\n");

    // A port that does not open: why, once, and no read error (nothing was read).
    run = RunCli({"status", "--device", "/nonexistent/ttyX", "--open-delay", "0"});
    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "corvane-cli: /nonexistent/ttyX: cannot open the device (No such file or "
              "directory)\n");

    // A name without a folder is a device in /dev: the message says so, and names ./NAME
    // when a file of that name (the simulator's link) lies in the current folder.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(config.path().toStdString());
    run = RunCli({"status", "--device", "corvane-no-tool", "--open-delay", "0"});
    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(run.err,
              "corvane-cli: corvane-no-tool: no such device in /dev (a name without a folder is "
              "looked for there)\n");
    std::filesystem::create_symlink(sim.path(), "corvane-no-tool");
    run = RunCli({"status", "--device", "corvane-no-tool", "--open-delay", "0"});
    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(run.err,
              "corvane-cli: corvane-no-tool: no such device in /dev (a name without a folder is "
              "looked for there); for the one here, give ./corvane-no-tool\n");
    std::filesystem::current_path(before);
    unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace corvane
