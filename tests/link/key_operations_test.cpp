// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/key_operations.h"

#include <gtest/gtest.h>

#include "app/targets.h"
#include "link/result_codes.h"

namespace corvane {
namespace {

// A device that holds a key image in memory and fails on request.
class FakeDevice : public KeyDevice {
  public:
    // key is what the fake device holds. readResult and writeResult are the codes it returns,
    // where zero means success. writes counts every write attempt, failed ones included.
    KeyImage key{};
    std::int32_t readResult = 0;
    std::int32_t writeResult = 0;
    int writes = 0;

    std::int32_t open(const PortAddress&) override { return 0; }
    void close() override {}
    bool connected() const override { return true; }
    std::int32_t isKeyInserted() override { return 0; }
    // Copies key out only on success, so a failing read leaves the caller's image as it was.
    std::int32_t readKey(KeyImage& image) override {
        if (readResult == 0) image = key;
        return readResult;
    }
    // Counts every call but stores the image only when writeResult is zero.
    std::int32_t writeKey(const KeyImage& image) override {
        ++writes;
        if (writeResult == 0) key = image;
        return writeResult;
    }
};

// Fills each byte with its index truncated to 8 bits (0 to 255, then again from 0), then sets the
// image's check value.
KeyImage ValidImage() {
    KeyImage image{};
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i);
    SetBufferCRC(image);
    return image;
}

TEST(KeyOperations, VerifyVerdicts) {
    FakeDevice device;
    const KeyImage buffer = ValidImage();

    device.key = buffer;
    auto outcome = VerifyKeyAgainst(device, buffer);
    EXPECT_EQ(outcome.verdict, VerifyVerdict::Same);
    EXPECT_EQ(outcome.message(), "Data Key is the same as the buffer");

    // Only the buffer's check value is stale: still different, all 512 bytes count.
    KeyImage stale = buffer;
    stale[510] ^= 0xFF;
    outcome = VerifyKeyAgainst(device, stale);
    EXPECT_EQ(outcome.verdict, VerifyVerdict::Different);
    EXPECT_EQ(outcome.message(), "Data Key is different than the buffer");

    device.key[3] ^= 1;  // the key's own check value no longer fits
    // device.key now differs from buffer in byte 3, yet the verdict is InvalidCheckValue rather
    // than Different. So the key's check value is tested before any comparison.
    outcome = VerifyKeyAgainst(device, buffer);
    EXPECT_EQ(outcome.verdict, VerifyVerdict::InvalidCheckValue);
    EXPECT_EQ(outcome.message(), "Data Key Read Error: Invalid Data Check Value");

    // A read failure yields ReadFailed, and the message takes the text of the failing result code.
    device.readResult = kResultKeyNotPresent;
    outcome = VerifyKeyAgainst(device, buffer);
    EXPECT_EQ(outcome.verdict, VerifyVerdict::ReadFailed);
    EXPECT_EQ(outcome.message(), "Data Key Read Error: Data Key Not Present");
}

TEST(KeyOperations, ReadReportsTransferAndCheckValue) {
    FakeDevice device;
    device.key = ValidImage();
    KeyImage target{};
    auto outcome = ReadKeyInto(device, target);
    EXPECT_TRUE(outcome.ok());
    EXPECT_EQ(target, device.key);
    EXPECT_EQ(outcome.message(), "Data Key Read Completed");

    device.key[100] ^= 1;
    outcome = ReadKeyInto(device, target);
    EXPECT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.message(), "Data Key Read Error: Invalid Data Check Value");

    // A result code with no text of its own is reported as Undocumented Error.
    device.readResult = 16;
    EXPECT_EQ(ReadKeyInto(device, target).message(), "Data Key Read Error: Undocumented Error");
}

TEST(KeyOperations, WriteStampsAndSetsTheCheckValueFirst) {
    FakeDevice device;
    // The image starts all zeros. After the write, the device holds the same bytes as image with a
    // valid check value and the expected format version. So WriteKeyImage updates image in place
    // before it sends.
    KeyImage image{};
    bool appBufferValid = false;
    PrepareKeyImage(image, 50, appBufferValid);
    auto outcome = WriteKeyImage(device, image);
    EXPECT_TRUE(outcome.ok());
    EXPECT_EQ(outcome.message(), "Data Key Write Completed");
    EXPECT_EQ(device.key, image);
    EXPECT_TRUE(CheckBufferCRC(device.key));
    EXPECT_EQ(device.key[kOffsetFormatVersion], FormatVersion(Family::Vtr2));

    // A failing write reports the text of its result code.
    device.writeResult = kResultCommandWriteFailure;
    outcome = WriteKeyImage(device, image);
    EXPECT_EQ(outcome.message(), "Data Key Write Error: Command Write Failure");
}

TEST(KeyOperations, PresenceTexts) {
    // Zero means present and 7 means not present. Other codes, such as 1 and 9, all report the
    // tool as not connected.
    EXPECT_EQ(PresenceStatusText(0), "Status = Data Key Present");
    EXPECT_EQ(PresenceStatusText(7), "Status = Data Key Not Present");
    EXPECT_EQ(PresenceStatusText(1), "Status = Corvane Programming Tool Not Connected");
    EXPECT_EQ(PresenceStatusText(9), "Status = Corvane Programming Tool Not Connected");
}

}  // namespace
}  // namespace corvane
