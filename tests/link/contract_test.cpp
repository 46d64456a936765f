// SPDX-License-Identifier: GPL-3.0-or-later
// The same expectations for both device paths: the USB tool through the exchange engine and
// the serial key reader through our reader library, each against the simulator.
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

#include "link/key_operations.h"
#include "link/reader_library.h"
#include "link/result_codes.h"
#include "link/tool_protocol.h"
#include "sim_process.h"

namespace corvane {
namespace {

using test::PatternImage;
using test::ReadImageFile;
using test::WriteImageFile;

enum class DevicePath { Tool, Reader };

// Fixture shared by both device paths. start() writes stored_ to a key file, launches the
// simulator on it (with --reader on the reader path) and opens device_ on the simulator's path.
// Each test must call start() first, because device_ stays null until then. device_ is declared
// last, so it is destroyed before library_ and sim_, which it is built on.
class DeviceContract : public testing::TestWithParam<DevicePath> {
  protected:
    bool reader() const { return GetParam() == DevicePath::Reader; }

    void start(QStringList extra = {}) {
        keyFile_ = dir_.filePath(QStringLiteral("key.bin")).toStdString();
        WriteImageFile(keyFile_, stored_);
        extra << "--key" << QString::fromStdString(keyFile_);
        if (reader()) extra << "--reader";
        ASSERT_TRUE(sim_.start(extra));
        if (reader()) {
            device_ = std::make_unique<ReaderDevice>(library_);
        } else {
            auto tool = std::make_unique<ToolProtocol>();
            tool->setTiming({20, 300, 0});
            device_ = std::move(tool);
        }
        ASSERT_EQ(device_->open({1, sim_.path()}), kResultOk);
        ASSERT_TRUE(device_->connected());
    }

    QTemporaryDir dir_;
    std::string keyFile_;
    // The key's contents before any test step. Tests compare the key file against it to show that
    // a failed write left the key untouched.
    KeyImage stored_ = PatternImage(3);
    test::SimProcess sim_;
    ReaderLibrary library_;
    std::unique_ptr<KeyDevice> device_;
};

TEST_P(DeviceContract, WriteThenReadThenVerify) {
    start();
    // PrepareKeyImage readies the buffer for target 50 before sending. The key file must then
    // match the prepared buffer byte for byte.
    KeyImage image = PatternImage(200);
    bool appBufferValid = true;
    PrepareKeyImage(image, 50, appBufferValid);
    ASSERT_TRUE(WriteKeyImage(*device_, image).ok());
    EXPECT_EQ(ReadImageFile(keyFile_), image);

    KeyImage read{};
    const KeyReadOutcome outcome = ReadKeyInto(*device_, read);
    EXPECT_TRUE(outcome.ok()) << outcome.message();
    EXPECT_EQ(read, image);
    EXPECT_EQ(VerifyKeyAgainst(*device_, image).verdict, VerifyVerdict::Same);
    // The key still reads back valid. Only the buffer changed, so the verdict is Different rather
    // than a check value error.
    image[200] ^= 1;
    EXPECT_EQ(VerifyKeyAgainst(*device_, image).verdict, VerifyVerdict::Different);
}

// With no key, the presence poll, the read and the write each report kResultKeyNotPresent. The
// read leaves the 0x33-filled buffer as it was, and the key file still holds stored_.
TEST_P(DeviceContract, NoKeyMeansResultSevenAndAnUntouchedImage) {
    start({"--no-key"});
    EXPECT_EQ(device_->isKeyInserted(), kResultKeyNotPresent);
    KeyImage image;
    image.fill(0x33);
    EXPECT_EQ(device_->readKey(image), kResultKeyNotPresent);
    EXPECT_TRUE(std::all_of(image.begin(), image.end(), [](auto b) { return b == 0x33; }));
    EXPECT_EQ(device_->writeKey(image), kResultKeyNotPresent);
    EXPECT_EQ(ReadImageFile(keyFile_), stored_);
}

TEST_P(DeviceContract, PresenceFollowsInsertAndRemove) {
    start();
    EXPECT_EQ(device_->isKeyInserted(), kResultOk);
    ASSERT_TRUE(sim_.control("remove", "removed"));
    EXPECT_EQ(device_->isKeyInserted(), kResultKeyNotPresent);
    ASSERT_TRUE(sim_.control("insert", "inserted"));
    EXPECT_EQ(device_->isKeyInserted(), kResultOk);
}

// The simulator stays silent on the first read only. The device must resend and get the full
// stored image, not report a failure.
TEST_P(DeviceContract, OneSilentAnswerIsResent) {
    start({"--silent", "read:1"});
    KeyImage image{};
    EXPECT_EQ(device_->readKey(image), kResultOk);
    EXPECT_EQ(image, stored_);
}

// The faults the practice programmer asks for at run time spoil the next read or write and
// its resend, never a presence answer, and are used up by it.
TEST_P(DeviceContract, RuntimeFaultsSpoilTheNextTransferOnly) {
    start();
    KeyImage image{};
    // For each fault: the presence poll still succeeds, the first read fails, and the read right
    // after it succeeds. This shows the fault spoils one transfer and is then used up.
    for (const QString fault : {"silent", "crc"}) {
        ASSERT_TRUE(sim_.control("fail " + fault, "next answer fails: " + fault));
        EXPECT_EQ(device_->isKeyInserted(), kResultOk) << fault.toStdString();
        EXPECT_NE(device_->readKey(image), kResultOk) << fault.toStdString();
        EXPECT_EQ(device_->readKey(image), kResultOk) << fault.toStdString();
        EXPECT_EQ(image, stored_);
    }
    // A key error maps to the read or write failure code of its own operation. The write after it
    // succeeds and reaches the key file.
    ASSERT_TRUE(sim_.control("fail keyerror", "next answer fails: keyerror"));
    EXPECT_EQ(device_->readKey(image), kResultCommandReadFailure);
    ASSERT_TRUE(sim_.control("fail keyerror", "next answer fails: keyerror"));
    EXPECT_EQ(device_->writeKey(PatternImage(9)), kResultCommandWriteFailure);
    EXPECT_EQ(device_->writeKey(PatternImage(9)), kResultOk);
    EXPECT_EQ(ReadImageFile(keyFile_), PatternImage(9));
}

// All three calls against the unplugged simulator must fail within 5000 ms together, so none may
// wait out a long time-out.
TEST_P(DeviceContract, AnUnpluggedDeviceFailsWithoutHanging) {
    start();
    ASSERT_TRUE(sim_.control("unplug", "unplugged"));
    QElapsedTimer clock;
    clock.start();
    KeyImage image{};
    EXPECT_NE(device_->readKey(image), kResultOk);
    EXPECT_NE(device_->writeKey(image), kResultOk);
    EXPECT_NE(device_->isKeyInserted(), kResultOk);
    EXPECT_LT(clock.elapsed(), 5000);
}

// The 2 ms timer must fire more than 20 times while readKey runs. So the read must let queued
// events run instead of blocking the thread.
TEST_P(DeviceContract, EventsKeepFlowingDuringATransfer) {
    start({"--timing"});
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(2);
    KeyImage image{};
    ASSERT_EQ(device_->readKey(image), kResultOk);
    EXPECT_GT(ticks, 20);
}

// No start() here, so no simulator runs. Opening a missing path must fail and leave the device
// unconnected, and a read on it must fail rather than touch a port.
TEST_P(DeviceContract, OpeningAMissingDeviceFails) {
    std::unique_ptr<KeyDevice> device;
    if (reader()) {
        device = std::make_unique<ReaderDevice>(library_);
    } else {
        auto tool = std::make_unique<ToolProtocol>();
        tool->setTiming({20, 300, 0});
        device = std::move(tool);
    }
    EXPECT_NE(device->open({1, "/nonexistent/ttyX"}), kResultOk);
    EXPECT_FALSE(device->connected());
    KeyImage image{};
    EXPECT_NE(device->readKey(image), kResultOk);
}

// Names the two instances Tool and Reader.
INSTANTIATE_TEST_SUITE_P(BothPaths, DeviceContract,
                         testing::Values(DevicePath::Tool, DevicePath::Reader),
                         [](const testing::TestParamInfo<DevicePath>& info) {
                             return std::string(info.param == DevicePath::Tool ? "Tool" : "Reader");
                         });

}  // namespace
}  // namespace corvane
