// SPDX-License-Identifier: GPL-3.0-or-later
// Devices that misbehave on purpose: babbling, trickling and flooding. Whatever a device sends,
// every call returns and memory stays bounded.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "link/dksrtkn/reader_wire.h"
#include "link/reader_library.h"
#include "link/result_codes.h"
#include "link/tool_protocol.h"
#include "pty_peer.h"
#include "sim_process.h"

namespace corvane {
namespace {

using test::PtyPeer;

// Waits for a whole reader request (header, payload, check value) and returns it.
std::vector<std::uint8_t> TakeRequest(PtyPeer& peer) {
    std::vector<std::uint8_t> request;
    while (!peer.stopping()) {
        const auto bytes = peer.read(50);
        request.insert(request.end(), bytes.begin(), bytes.end());
        const std::size_t length =
            dkwire::FrameLength(request.data(), request.size(), dkwire::kRequestHeader);
        if (length != 0 && request.size() >= length) break;
    }
    return request;
}

void AnswerHello(PtyPeer& peer) {
    TakeRequest(peer);
    const std::uint8_t payload[] = {'D', 'K', 'R', 'D', dkwire::kProtocolVersion};
    peer.writeAll(dkwire::Response(dkwire::kHello, 0, payload, sizeof payload));
}

void Pause(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

struct BabbleCase {
    const char* name;
    PtyPeer::Script afterHello;
};

void PrintTo(const BabbleCase& c, std::ostream* os) {
    *os << c.name;
}

class ReaderBabbleTest : public testing::TestWithParam<BabbleCase> {};

TEST_P(ReaderBabbleTest, PresenceGivesUpAndTheReaderCloses) {
    PtyPeer peer;
    ASSERT_TRUE(peer.ok());
    const PtyPeer::Script script = GetParam().afterHello;
    peer.run([script](PtyPeer& p) {
        AnswerHello(p);
        TakeRequest(p);
        script(p);
    });
    ReaderLibrary library;
    ASSERT_TRUE(library.load()) << library.errorText().toStdString();
    ASSERT_TRUE(library.DkSetPortPath(11, QString::fromStdString(peer.path())));
    std::int32_t handle = 0;
    ASSERT_EQ(library.DkOpenSerial(11, handle), kResultOk);
    // Returns at all: the line never falls silent long enough for the idle time-out.
    EXPECT_EQ(library.DkIsKeyInserted(handle), kResultNoCommunications);
    EXPECT_EQ(library.DkCloseSerial(handle), kResultOk);
    peer.stop();
}

INSTANTIATE_TEST_SUITE_P(
    Reader, ReaderBabbleTest,
    testing::Values(
        BabbleCase{"NeverAFrameStart",
                   [](PtyPeer& p) {
                       while (!p.stopping()) {
                           p.writeAll(std::vector<std::uint8_t>(32, 0x00));
                           p.read(0);
                           Pause(20);
                       }
                   }},
        BabbleCase{"HugeLengthThenTrickle",
                   [](PtyPeer& p) {
                       p.writeAll({dkwire::kSync, dkwire::kPresence | dkwire::kResponseFlag, 0,
                                   0xFF, 0xFF});
                       while (!p.stopping()) {
                           p.writeAll({0x42});
                           p.read(0);
                           Pause(200);
                       }
                   }},
        BabbleCase{
            "PlausibleLengthThenTrickle",
            [](PtyPeer& p) {
                p.writeAll({dkwire::kSync, dkwire::kRead | dkwire::kResponseFlag, 0, 0x00, 0x02});
                while (!p.stopping()) {
                    p.writeAll({0x42});
                    p.read(0);
                    Pause(200);
                }
            }}),
    [](const testing::TestParamInfo<BabbleCase>& info) { return std::string(info.param.name); });

TEST(ToolFlood, InputOutsideAnExchangeStaysBounded) {
    PtyPeer peer;
    ASSERT_TRUE(peer.ok());
    peer.run([](PtyPeer& p) {
        const std::vector<std::uint8_t> junk(4096, 0x55);
        while (!p.stopping()) p.writeAll(junk);
    });
    ToolProtocol tool;
    // The port-open delay is when nobody reads: the flood must not pile up meanwhile.
    tool.setTiming({20, 300, 1500});
    qint64 most = 0;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout,
                     [&] { most = std::max(most, tool.unreadInputBytes()); });
    sampler.start(5);
    EXPECT_EQ(tool.open({1, peer.path()}), kResultNoCommunications);
    sampler.stop();
    most = std::max(most, tool.unreadInputBytes());
    peer.stop();
    EXPECT_LE(most, ToolProtocol::kReadBufferBytes);
    // The device did flood: far more than the bound went over the line.
    EXPECT_GT(peer.bytesWritten(), 16u * ToolProtocol::kReadBufferBytes);
}

TEST(DeviceSimulator, RefusesOptionNumbersOutOfRange) {
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("tool"));
    const QStringList cases[] = {
        {"--junk", "status:1:4294967295"},
        {"--junk", "status:1:0"},
        {"--junk-after", "read:99999999999:3"},
        {"--silent", "status:-1"},
        {"--code", "read:4294967296:2"},
        {"--firmware-version", "256"},
        {"--unplug-at", "write:1x"},
    };
    for (const QStringList& options : cases) {
        QProcess sim;
        sim.start(QStringLiteral(CORVANE_DEVSIM_PATH), QStringList{"--link", link} + options);
        ASSERT_TRUE(sim.waitForFinished(5000)) << options.join(' ').toStdString();
        EXPECT_EQ(sim.exitCode(), 64) << options.join(' ').toStdString();
        EXPECT_FALSE(QFileInfo::exists(link)) << options.join(' ').toStdString();
    }
}

TEST(DeviceSimulator, KeyFileIsReplacedWhole) {
    QTemporaryDir dir;
    const std::string keyFile = dir.filePath(QStringLiteral("key.bin")).toStdString();
    test::WriteImageFile(keyFile, test::PatternImage(3));
    // Held open, so that the old file's inode number cannot be handed to a new file.
    const int held = open(keyFile.c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    struct stat before {};
    ASSERT_EQ(fstat(held, &before), 0);
    test::SimProcess sim;
    ASSERT_TRUE(sim.start({"--key", QString::fromStdString(keyFile)}));
    ToolProtocol tool;
    tool.setTiming({20, 300, 0});
    ASSERT_EQ(tool.open({1, sim.path()}), kResultOk);
    const KeyImage written = test::PatternImage(9);
    ASSERT_EQ(tool.Write_Key(written), kResultOk);
    sim.stop();
    EXPECT_EQ(test::ReadImageFile(keyFile), written);
    // Each save renames a complete file over the old one instead of truncating it in place,
    // so a simulator stopped mid-save never leaves a short key; nothing else is left behind.
    struct stat after {};
    ASSERT_EQ(stat(keyFile.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);
    close(held);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"key.bin"});
}

}  // namespace
}  // namespace corvane
