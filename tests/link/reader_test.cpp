// SPDX-License-Identifier: GPL-3.0-or-later
// The reader path: our reader library, loaded at run time, against the simulator in reader mode.
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "link/reader_library.h"
#include "link/result_codes.h"
#include "sim_process.h"

namespace corvane {
namespace {

// Covers a folder with no reader library and the partial test library: load fails with a message,
// and the calls still return an error and reset the handle from 5 to 0.
TEST(ReaderLibrary, MissingLibraryOrCallFailsCleanly) {
    QTemporaryDir empty;
    for (const QString& folder : {empty.path(), QStringLiteral(CORVANE_PARTIAL_READER_DIR)}) {
        ReaderLibrary library(folder);
        EXPECT_FALSE(library.load()) << folder.toStdString();
        EXPECT_FALSE(library.errorText().isEmpty());
        std::int32_t handle = 5;
        EXPECT_NE(library.DkOpenSerial(1, handle), kResultOk);
        EXPECT_EQ(handle, 0);
        ReaderDevice device(library);
        EXPECT_NE(device.open({1, "/dev/null"}), kResultOk);
        EXPECT_FALSE(device.connected());
    }
}

// Port 9 is pointed at a path that does not exist, so opening it must fail and leave the handle at
// 0.
TEST(ReaderLibrary, LoadsFromTheProgramFolder) {
    ReaderLibrary library;
    ASSERT_TRUE(library.load()) << library.errorText().toStdString();
    // Closing a reader that was never opened is allowed.
    EXPECT_EQ(library.DkCloseSerial(0), kResultOk);
    std::int32_t handle = 0;
    ASSERT_TRUE(library.DkSetPortPath(9, QStringLiteral("/nonexistent/ttyX")));
    EXPECT_NE(library.DkOpenSerial(9, handle), kResultOk);
    EXPECT_EQ(handle, 0);
}

TEST(ReaderLibrary, PresenceIsAskedBeforeEachTransfer) {
    test::SimProcess sim;
    ASSERT_TRUE(sim.start({"--reader", "--verbose"}));
    ReaderLibrary library;
    ReaderDevice device(library);
    ASSERT_EQ(device.open({1, sim.path()}), kResultOk);
    KeyImage image{};
    ASSERT_EQ(device.readKey(image), kResultOk);
    ASSERT_EQ(device.writeKey(image), kResultOk);
    QStringList requests;
    // With --verbose each request is logged on standard error as a name, a count and a colon;
    // keeping the text before the first colon yields entries such as status #2.
    for (const QString& line : sim.stop().split('\n', Qt::SkipEmptyParts)) {
        requests << line.section(':', 0, 0);
    }
    // The order shows a status request before the read and again before the write, after the hello
    // sent by open.
    EXPECT_EQ(requests, (QStringList{"hello #1", "status #1", "read #1", "status #2", "write #1"}));
}

struct ReaderCase {
    const char* name;
    QStringList args;
    bool write;
    std::int32_t expected;
};

class ReaderFaultTest : public testing::TestWithParam<ReaderCase> {};

// Each case starts its own simulator in reader mode with the case's fault options and checks the
// result of a single read or write.
TEST_P(ReaderFaultTest, Result) {
    const ReaderCase& c = GetParam();
    test::SimProcess sim;
    ASSERT_TRUE(sim.start(QStringList{"--reader"} + c.args));
    ReaderLibrary library;
    ReaderDevice device(library);
    ASSERT_EQ(device.open({1, sim.path()}), kResultOk);
    KeyImage image;
    // Filling with 0x44 and keeping a copy lets a failed read be caught if it touched any byte.
    image.fill(0x44);
    const KeyImage before = image;
    EXPECT_EQ(c.write ? device.writeKey(image) : device.readKey(image), c.expected);
    // A failed read leaves the caller's image as it was.
    if (!c.write && c.expected != kResultOk) {
        EXPECT_EQ(image, before);
    }
}

// The library's own results pass through unchanged.
const ReaderCase kReaderCases[] = {
    {"ReadResultPassedOn", {"--code", "read:0:5"}, false, kResultCommandReadFailure},
    {"WriteResultPassedOn", {"--code", "write:0:13"}, true, kResultWriteEnableFailure},
    {"ReadBadCrcOnce", {"--bad-crc", "read:1"}, false, kResultOk},
    {"ReadBadCrcTwice", {"--bad-crc", "read:1", "--bad-crc", "read:2"}, false, 9},
    {"ReadJunkFirst", {"--junk", "read:1:7"}, false, kResultOk},
    {"WriteUnplugged", {"--unplug-at", "write:1"}, true, kResultNoCommunications},
};

// Each case's name becomes the test's suffix, so a failing fault is named in the output.
INSTANTIATE_TEST_SUITE_P(Faults, ReaderFaultTest, testing::ValuesIn(kReaderCases),
                         [](const testing::TestParamInfo<ReaderCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace corvane
