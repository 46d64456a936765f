// SPDX-License-Identifier: GPL-3.0-or-later
// The exchange engine against the simulated programming tool over a real pseudo-terminal.
#include "link/tool_protocol.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include "link/event_wait.h"
#include "link/result_codes.h"
#include "sim_process.h"

namespace corvane {
namespace {

using test::PatternImage;
using test::ReadImageFile;
using test::SimProcess;
using test::WriteImageFile;

// Short time-outs keep the fault cases quick; one test below checks the real 1000 ms.
constexpr ToolProtocol::Timing kFastTiming{20, 300, 0};

// Each test gets a simulator loaded with stored_ through a key file in a temporary folder; the
// timing is set before open() because open already sends a status probe.
class ToolTest : public testing::Test {
  protected:
    void start(const QStringList& extra, const ToolProtocol::Timing& timing = kFastTiming) {
        keyFile_ = dir_.filePath(QStringLiteral("key.bin")).toStdString();
        WriteImageFile(keyFile_, stored_);
        ASSERT_TRUE(sim_.start(QStringList{"--key", QString::fromStdString(keyFile_)} + extra));
        tool_.setTiming(timing);
        // The open probe is the simulator's status request #1.
        ASSERT_EQ(tool_.open({1, sim_.path()}), kResultOk);
    }

    QTemporaryDir dir_;
    std::string keyFile_;
    // Seed 7 gives the simulator's starting key; write tests use other seeds so a written image
    // can be told apart from it.
    KeyImage stored_ = test::PatternImage(7);
    SimProcess sim_;
    ToolProtocol tool_;
};

TEST_F(ToolTest, RequestBytesOnTheWire) {
    start({"--verbose"});
    KeyImage image{};
    QElapsedTimer clock;
    clock.start();
    ASSERT_EQ(tool_.Read_Key(image), kResultOk);
    // The presence poll and 16 blocks, each after its own pause.
    EXPECT_GE(clock.elapsed(), 17 * kFastTiming.packetPauseMs);
    const QString log = sim_.stop();
    // The log holds the exact bytes sent; read #16 is block 15, the last of the 16 blocks.
    EXPECT_TRUE(log.contains("status #1: 01 F1 E1")) << log.toStdString();
    EXPECT_TRUE(log.contains("read #1: 02 00 00 74 73")) << log.toStdString();
    EXPECT_TRUE(log.contains("read #2: 02 01 00 AC 6A")) << log.toStdString();
    EXPECT_TRUE(log.contains("read #16: 02 0F 00")) << log.toStdString();
}

enum class Op { Status, Read, Write };

struct FaultCase {
    const char* name;
    QStringList args;
    Op op;
    std::int32_t expected;
};

// Combines the fixture with a parameter, so each fault case starts its own simulator through
// start().
class ToolFaultTest : public ToolTest, public testing::WithParamInterface<FaultCase> {};

// On success a read must return exactly the stored key and a write must reach the simulator's key
// file; failures check only the result.
TEST_P(ToolFaultTest, Result) {
    const FaultCase& c = GetParam();
    start(c.args);
    switch (c.op) {
        case Op::Status:
            EXPECT_EQ(tool_.ztxIsKeyInserted(), c.expected);
            break;
        case Op::Read: {
            KeyImage image{};
            EXPECT_EQ(tool_.Read_Key(image), c.expected);
            if (c.expected == kResultOk) {
                EXPECT_EQ(image, stored_);
            }
            break;
        }
        case Op::Write: {
            const KeyImage image = PatternImage(99);
            EXPECT_EQ(tool_.Write_Key(image), c.expected);
            if (c.expected == kResultOk) {
                EXPECT_EQ(ReadImageFile(keyFile_), image);
            }
            break;
        }
    }
}

// Status request #1 is the open probe, so the faults of a poll start at #2. Block b is read
// request b+1 when nothing is resent.
const FaultCase kFaultCases[] = {
    {"StatusSilentOnce", {"--silent", "status:2"}, Op::Status, kResultOk},
    {"StatusSilentTwice", {"--silent", "status:2", "--silent", "status:3"}, Op::Status, 1},
    {"StatusBadCrcOnce", {"--bad-crc", "status:2"}, Op::Status, kResultOk},
    {"StatusBadCrcTwice", {"--bad-crc", "status:2", "--bad-crc", "status:3"}, Op::Status, 1},
    {"StatusFlags01", {"--status-flags", "0x01"}, Op::Status, kResultOk},
    {"StatusFlagsFF", {"--status-flags", "0xFF"}, Op::Status, kResultOk},
    {"StatusFlags00", {"--status-flags", "0x00"}, Op::Status, kResultKeyNotPresent},
    {"StatusFlagsFE", {"--status-flags", "0xFE"}, Op::Status, kResultKeyNotPresent},
    {"ReadSilentOnce", {"--silent", "read:4"}, Op::Read, kResultOk},
    {"ReadSilentTwice", {"--silent", "read:4", "--silent", "read:5"}, Op::Read, 9},
    {"ReadBadCrcOnce", {"--bad-crc", "read:16"}, Op::Read, kResultOk},
    {"ReadBadCrcTwice", {"--bad-crc", "read:1", "--bad-crc", "read:2"}, Op::Read, 9},
    {"ReadJunkBeforeAnswer", {"--junk", "read:2:5"}, Op::Read, kResultOk},
    // Left-over bytes are discarded before the next packet, so they spoil no later answer.
    {"ReadJunkAfterAnswer", {"--junk-after", "read:1"}, Op::Read, kResultOk},
    {"StatusJunkAfterPresence", {"--junk-after", "status:2:7"}, Op::Read, kResultOk},
    // Each packet has its own resend: single faults in two blocks both recover.
    {"ReadBadCrcInTwoBlocks", {"--bad-crc", "read:1", "--bad-crc", "read:10"}, Op::Read, kResultOk},
    {"ReadPresenceSilentTwice", {"--silent", "status:2", "--silent", "status:3"}, Op::Read, 1},
    {"ReadNoKey", {"--no-key"}, Op::Read, kResultKeyNotPresent},
    {"ReadCode2", {"--code", "read:0:2"}, Op::Read, kResultKeyNotPresent},
    {"ReadCode3", {"--code", "read:7:3"}, Op::Read, kResultCommandReadFailure},
    {"ReadCode4", {"--code", "read:15:4"}, Op::Read, kResultNotSupported},
    {"ReadUnknownCode", {"--code", "read:3:0"}, Op::Read, kResultResponseInvalid},
    {"WriteSilentOnce", {"--silent", "write:1"}, Op::Write, kResultOk},
    {"WriteSilentTwice", {"--silent", "write:16", "--silent", "write:17"}, Op::Write, 9},
    {"WriteBadCrcOnce", {"--bad-crc", "write:3"}, Op::Write, kResultOk},
    {"WriteBadCrcTwice", {"--bad-crc", "write:3", "--bad-crc", "write:4"}, Op::Write, 9},
    {"WriteJunkAfterAnswer", {"--junk-after", "write:5"}, Op::Write, kResultOk},
    {"WriteNoKey", {"--no-key"}, Op::Write, kResultKeyNotPresent},
    {"WriteCode2", {"--code", "write:0:2"}, Op::Write, kResultKeyNotPresent},
    {"WriteCode3", {"--code", "write:9:3"}, Op::Write, kResultCommandWriteFailure},
    {"WriteCode4", {"--code", "write:15:4"}, Op::Write, kResultNotSupported},
    {"WriteUnknownCode", {"--code", "write:2:9"}, Op::Write, kResultResponseInvalid},
};

// The case name becomes the test suffix, so a failing fault is named in the output.
INSTANTIATE_TEST_SUITE_P(Faults, ToolFaultTest, testing::ValuesIn(kFaultCases),
                         [](const testing::TestParamInfo<FaultCase>& info) {
                             return std::string(info.param.name);
                         });

// Each case needs its own simulator started without --key, so it does not use the fixture's
// start().
TEST_F(ToolTest, ReadStopsAtTheFailingBlockWithEarlierBlocksStored) {
    struct Case {
        QStringList args;
        std::int32_t expected;
        std::size_t storedBytes;
    };
    // Response code 2 for block 5; an unknown code for block 3 stops too, so the image is
    // never silently left with a stale block in the middle.
    for (const Case& c : {Case{{"--code", "read:5:2"}, kResultKeyNotPresent, 160},
                          Case{{"--code", "read:3:0"}, kResultResponseInvalid, 96}}) {
        SimProcess sim;
        ASSERT_TRUE(sim.start(c.args));
        ToolProtocol tool;
        tool.setTiming(kFastTiming);
        ASSERT_EQ(tool.open({1, sim.path()}), kResultOk);
        KeyImage image;
        // The 0x55 fill shows which bytes the read overwrote: block 5 failing leaves blocks 0 to 4
        // stored, 5 × 32 = 160 bytes, and block 3 leaves 3 × 32 = 96.
        image.fill(0x55);
        EXPECT_EQ(tool.Read_Key(image), c.expected);
        for (std::size_t i = 0; i < image.size(); ++i) {
            // Stored bytes must read 0xFF, as this keyless simulator answers, and everything from
            // the failing block on keeps the fill.
            ASSERT_EQ(image[i], i < c.storedBytes ? 0xFF : 0x55) << "offset " << i;
        }
    }
}

// Code 3 at block 4 stops the write after blocks 0 to 3, so the key file holds the new image in
// its first 4 × 32 = 128 bytes and the old stored_ bytes after them.
TEST_F(ToolTest, WriteStopsAtTheFailingBlock) {
    start({"--code", "write:4:3"});
    const KeyImage image = PatternImage(42);
    EXPECT_EQ(tool_.Write_Key(image), kResultCommandWriteFailure);
    const KeyImage key = ReadImageFile(keyFile_);
    EXPECT_TRUE(std::equal(key.begin(), key.begin() + 128, image.begin()));
    EXPECT_TRUE(std::equal(key.begin() + 128, key.end(), stored_.begin() + 128));
}

TEST_F(ToolTest, FirmwareBytesComeFromTheLastStatusAnswer) {
    // The open probe and two spoilt answers store nothing; the third poll's answer does.
    start({"--firmware-version", "0x21", "--firmware-revision", "0x05", "--bad-crc", "status:2",
           "--bad-crc", "status:3"});
    // Before any accepted poll the firmware version reads 0.
    EXPECT_EQ(tool_.FirmwareVersion(), 0);
    // Status #2 and its resend #3 both fail their check, so the poll reports no communications and
    // stores nothing.
    EXPECT_EQ(tool_.ztxIsKeyInserted(), kResultNoCommunications);
    EXPECT_EQ(tool_.FirmwareVersion(), 0);
    EXPECT_EQ(tool_.FirmwareRevision(), 0);
    // The next poll's status #4 is answered correctly, and its firmware bytes are kept.
    EXPECT_EQ(tool_.ztxIsKeyInserted(), kResultOk);
    EXPECT_EQ(tool_.FirmwareVersion(), 0x21);
    EXPECT_EQ(tool_.FirmwareRevision(), 0x05);
}

// The timer fires inside Read_Key's event-loop wait; the nested calls made there must be refused
// without sending anything.
TEST_F(ToolTest, AnOperationStartedDuringAnotherSendsNothing) {
    start({"--verbose"});
    int fired = 0;
    bool busyInside = false;
    std::int32_t nestedPoll = -1, nestedRead = -1, nestedWrite = -1;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // Only the first tick acts, so each nested call is made once.
        if (fired++ > 0) return;
        busyInside = tool_.busy();
        nestedPoll = tool_.ztxIsKeyInserted();
        KeyImage other = PatternImage(50);
        nestedRead = tool_.Read_Key(other);
        nestedWrite = tool_.Write_Key(other);
    });
    timer.start(30);
    KeyImage image{};
    ASSERT_EQ(tool_.Read_Key(image), kResultOk);
    timer.stop();
    EXPECT_EQ(image, stored_);
    ASSERT_GT(fired, 0);
    EXPECT_TRUE(busyInside);
    // Each nested call is refused with kResultNoCommunications while busy() is true, and the
    // unchanged key file shows the nested Write_Key wrote nothing.
    EXPECT_EQ(nestedPoll, kResultNoCommunications);
    EXPECT_EQ(nestedRead, kResultNoCommunications);
    EXPECT_EQ(nestedWrite, kResultNoCommunications);
    EXPECT_EQ(ReadImageFile(keyFile_), stored_);
    // Afterwards the engine works as before.
    EXPECT_EQ(tool_.ztxIsKeyInserted(), kResultOk);
    const QString log = sim_.stop();
    // Three status requests are the open probe, the read's presence poll and the poll after it; 16
    // block reads and no write show the nested calls never reached the wire.
    EXPECT_EQ(log.count("status #"), 3) << log.toStdString();
    EXPECT_EQ(log.count("read #"), 16) << log.toStdString();
    EXPECT_FALSE(log.contains("write #")) << log.toStdString();
}

// Each case uses its own simulator that disconnects at the given request; the transfer must end
// within 2 s, emit deviceLost once, close the port and refuse later calls.
TEST_F(ToolTest, UnplugBetweenBlocksEndsTheTransferAndReportsTheLoss) {
    struct Case {
        const char* at;
        std::int32_t expected;
    };
    // Between blocks nobody answers any more: 1. A loss inside the presence poll that starts
    // every transfer keeps the result the poll started with, "Data Key Not Present".
    for (const auto& [at, expected] :
         {Case{"read:4", kResultNoCommunications}, Case{"write:9", kResultNoCommunications},
          Case{"status:2", kResultKeyNotPresent}}) {
        SimProcess sim;
        ASSERT_TRUE(sim.start({"--unplug-at", at}));
        ToolProtocol tool;
        tool.setTiming(kFastTiming);
        ASSERT_EQ(tool.open({1, sim.path()}), kResultOk);
        int lost = 0;
        bool lostInsideTransfer = false;
        QObject::connect(&tool, &ToolProtocol::deviceLost, [&] {
            ++lost;
            lostInsideTransfer = tool.busy();
        });
        KeyImage image{};
        QElapsedTimer clock;
        clock.start();
        const std::int32_t result =
            std::string(at).starts_with("write") ? tool.Write_Key(image) : tool.Read_Key(image);
        EXPECT_EQ(result, expected) << at;
        EXPECT_LT(clock.elapsed(), 2000) << at;
        EXPECT_EQ(lost, 1) << at;
        // busy() is false inside the handler, so the signal comes only after the transfer has
        // ended.
        EXPECT_FALSE(lostInsideTransfer) << at;
        EXPECT_FALSE(tool.connected());
        EXPECT_FALSE(tool.isPortOpen());
        EXPECT_NE(tool.ztxIsKeyInserted(), kResultOk);
        EXPECT_NE(tool.Read_Key(image), kResultOk);
    }
}

// The simulator disconnects while the engine is idle; WaitUntil runs the event loop for up to 2 s
// until deviceLost arrives.
TEST_F(ToolTest, UnplugWhileIdleIsNoticed) {
    start({});
    int lost = 0;
    QObject::connect(&tool_, &ToolProtocol::deviceLost, [&] { ++lost; });
    ASSERT_TRUE(sim_.control("unplug", "unplugged"));
    events::WaitUntil([&] { return lost > 0; }, 2000);
    EXPECT_EQ(lost, 1);
    EXPECT_FALSE(tool_.connected());
    EXPECT_EQ(tool_.ztxIsKeyInserted(), kResultNoCommunications);
}

// Each poll reflects the simulator's current key state, so presence is asked afresh every time.
TEST_F(ToolTest, PresenceFollowsInsertAndRemove) {
    start({});
    EXPECT_EQ(tool_.ztxIsKeyInserted(), kResultOk);
    ASSERT_TRUE(sim_.control("remove", "removed"));
    EXPECT_EQ(tool_.ztxIsKeyInserted(), kResultKeyNotPresent);
    ASSERT_TRUE(sim_.control("insert", "inserted"));
    EXPECT_EQ(tool_.ztxIsKeyInserted(), kResultOk);
}

// With the real 1000 ms time-out, status #2 goes unanswered and its resend succeeds, so the poll
// is OK yet takes at least the full second.
TEST_F(ToolTest, TheResponseTimeoutIsOneSecond) {
    start({"--silent", "status:2"}, ToolProtocol::Timing{20, 1000, 0});
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(tool_.ztxIsKeyInserted(), kResultOk);
    EXPECT_GE(clock.elapsed(), 1000);
}

// A 5 ms timer keeps ticking while Read_Key waits on its packets; at least 340 ms of pauses leave
// room for well over 20 ticks.
TEST_F(ToolTest, EventsKeepFlowingDuringATransfer) {
    start({});
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(5);
    KeyImage image{};
    ASSERT_EQ(tool_.Read_Key(image), kResultOk);
    EXPECT_GT(ticks, 20);
}

// Before open every operation fails with no communications; a path that cannot be opened sets
// portOpenFailed.
TEST(ToolWithoutDevice, NothingIsSentAndNothingSucceeds) {
    ToolProtocol tool;
    KeyImage image{};
    EXPECT_EQ(tool.ztxIsKeyInserted(), kResultNoCommunications);
    EXPECT_EQ(tool.Read_Key(image), kResultNoCommunications);
    EXPECT_EQ(tool.Write_Key(image), kResultNoCommunications);
    tool.setTiming(kFastTiming);
    EXPECT_NE(tool.open({1, "/nonexistent/ttyX"}), kResultOk);
    EXPECT_TRUE(tool.portOpenFailed());
    EXPECT_FALSE(tool.connected());
}

// The probe and its resend both go unanswered: open returns no communications, but the port counts
// as opened, not as failed.
TEST(ToolWithoutDevice, ASilentDeviceLeavesThePortOpenButNotConnected) {
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--silent", "status:1", "--silent", "status:2"}));
    ToolProtocol tool;
    tool.setTiming(kFastTiming);
    EXPECT_EQ(tool.open({1, sim.path()}), kResultNoCommunications);
    EXPECT_FALSE(tool.portOpenFailed());
    EXPECT_TRUE(tool.isPortOpen());
    EXPECT_FALSE(tool.connected());
}

// --link makes the simulator reachable through a symbolic link; three clients in turn open, poll
// and close it, so one client's close must leave the simulator ready for the next.
TEST(ToolWithoutDevice, TheSimulatorCanBeReachedThroughALinkAndClientsComeAndGo) {
    QTemporaryDir dir;
    const QString link = dir.filePath("programmer");
    {
        SimProcess sim;
        ASSERT_TRUE(sim.start({"--link", link}));
        for (int round = 0; round < 3; ++round) {
            ToolProtocol tool;
            tool.setTiming(kFastTiming);
            ASSERT_EQ(tool.open({1, link.toStdString()}), kResultOk) << round;
            EXPECT_EQ(tool.ztxIsKeyInserted(), kResultOk) << round;
            tool.close();
            EXPECT_FALSE(tool.connected());
        }
    }
    // The link goes with the simulator.
    EXPECT_FALSE(QFileInfo(link).isSymLink());
}

}  // namespace
}  // namespace corvane
