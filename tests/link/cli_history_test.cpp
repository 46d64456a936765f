// SPDX-License-Identifier: GPL-3.0-or-later
// corvane-cli read, write and verify record themselves in the key history against the
// simulator, --no-history records nothing, and a history that cannot be written costs one
// warning line and nothing else.
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../cli/cli_runner.h"
#include "history/history_store.h"
#include "sim_process.h"

namespace corvane {
namespace {

using test::ReadFile;
using test::RunCli;
using test::SimProcess;

class CliHistoryTest : public testing::Test {
  protected:
    void start(const KeyImage& key, QStringList extra = {}) {
        test::WriteImageFile(file("sim.bin"), key);
        ASSERT_TRUE(
            sim_.start(QStringList{"--key", QString::fromStdString(file("sim.bin"))} + extra));
    }
    std::string file(const char* name) const { return dir_.filePath(name).toStdString(); }
    test::CliRun run(std::vector<std::string> a, const std::string& history) {
        a.insert(a.end(), {"--device", sim_.path(), "--open-delay", "0", "--history", history});
        return RunCli(a);
    }
    std::vector<HistoryEntry> rows() {
        HistoryStore store;
        EXPECT_TRUE(store.open(file("h.sqlite"))) << store.lastError();
        auto list = store.list({}, 100, std::nullopt, true);
        std::reverse(list.begin(), list.end());
        return list;
    }

    QTemporaryDir dir_;
    SimProcess sim_;
};

// read -o to a file that cannot be written says so before any transfer and records nothing;
// a read whose file cannot be written records the read without naming a file.
TEST_F(CliHistoryTest, AReadNamesItsFileOnlyWhenWritten) {
    start(test::PatternImage(4));
    const std::string history = file("h.sqlite");
    auto r = run({"read", "-o", file("missing/x.key")}, history);
    EXPECT_EQ(r.status, 5);
    EXPECT_NE(r.err.find("missing/x.key"), std::string::npos) << r.err;
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(history)));
    r = run({"read", "-o", file("back.key")}, history);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto list = rows();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].keyFile, file("back.key"));
}

TEST_F(CliHistoryTest, KeyCommandsRecordWhatTheyMoved) {
    const KeyImage key = test::PatternImage(4);
    start(key);
    const std::string history = file("h.sqlite");
    ASSERT_EQ(RunCli({"new", "--target", "vtr3316", "-o", file("new.key")}).status, 0);

    auto r = run({"read", "-o", file("back.key")}, history);
    ASSERT_EQ(r.status, 0) << r.err;
    r = run({"write", file("new.key"), "--target", "vtr3316", "--force"}, history);
    ASSERT_EQ(r.status, 0) << r.err;
    r = run({"verify", file("back.key")}, history);
    ASSERT_EQ(r.status, 1) << r.err;  // the key holds the new image now
    r = run({"verify", file("new.key"), "--no-history"}, history);

    const auto list = rows();
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].operation, HistoryOperation::Read);
    EXPECT_TRUE(list[0].ok);
    EXPECT_EQ(list[0].image, key);
    EXPECT_EQ(list[0].keyFile, file("back.key"));
    EXPECT_EQ(list[0].port, sim_.path());
    EXPECT_EQ(list[0].firmware, "12 rev 3.4");
    // The write keeps the stamped image it sent; its read-back is a verify of its own.
    const KeyImage written = test::ReadImageFile(file("sim.bin"));
    EXPECT_EQ(list[1].operation, HistoryOperation::Write);
    EXPECT_EQ(list[1].image, written);
    EXPECT_EQ(list[1].targetModel, 50);
    EXPECT_EQ(list[2].operation, HistoryOperation::Verify);
    EXPECT_TRUE(list[2].ok);
    EXPECT_EQ(list[3].operation, HistoryOperation::Verify);
    EXPECT_FALSE(list[3].ok);
    EXPECT_EQ(list[3].resultText, "Data Key is different than the buffer");
    EXPECT_EQ(list[3].image, written);
}

TEST_F(CliHistoryTest, AFailedReadKeepsNoImage) {
    start(test::PatternImage(2), {"--no-key"});
    const auto r = run({"read", "-o", file("back.key")}, file("h.sqlite"));
    EXPECT_EQ(r.status, 4);
    const auto list = rows();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_FALSE(list[0].ok);
    EXPECT_EQ(list[0].resultCode, 7);
    EXPECT_EQ(list[0].resultText, "Data Key Read Error: Data Key Not Present");
    EXPECT_FALSE(list[0].image);
}

TEST_F(CliHistoryTest, AnUnwritableHistoryCostsOneWarning) {
    const KeyImage key = test::PatternImage(6);
    start(key);
    test::WriteFile(file("plain"), "x");
    // A folder that cannot be made: under a regular file.
    const auto r = run({"read", "-o", file("back.key")}, file("plain") + "/h.sqlite");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Data Key Read Completed\n");
    EXPECT_EQ(ReadFile(file("back.key")),
              std::string(reinterpret_cast<const char*>(key.data()), key.size()));
    EXPECT_EQ(r.err.rfind("corvane-cli: warning: the key history could not be written: ", 0), 0u)
        << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

}  // namespace
}  // namespace corvane
