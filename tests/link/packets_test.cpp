// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/packets.h"

#include <gtest/gtest.h>

#include <utility>

#include "link/result_codes.h"

namespace corvane {
namespace {

// A read request is the command byte 0x02, the block number and a zero byte, followed by two check
// bytes that change with the block; the status request has only its command byte before its two
// check bytes.
TEST(Packets, RequestBytes) {
    EXPECT_EQ(StatusRequest(), (Bytes{0x01, 0xF1, 0xE1}));
    EXPECT_EQ(ReadBlockRequest(0), (Bytes{0x02, 0x00, 0x00, 0x74, 0x73}));
    EXPECT_EQ(ReadBlockRequest(1), (Bytes{0x02, 0x01, 0x00, 0xAC, 0x6A}));
    // The status constant is the check value of the single byte 0x01.
    Bytes status{0x01};
    AppendCrc(status);
    EXPECT_EQ(status, StatusRequest());
}

// Block 15 carries image bytes 15 × 32 = 480 to 511 after the three header bytes; filling byte i
// with i × 7 makes neighbours differ, so a copy shifted by one byte would fail the comparison.
TEST(Packets, WriteRequestCarriesTheBlockAndEndsInItsCheckValue) {
    KeyImage image{};
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 7);
    const Bytes packet = WriteBlockRequest(15, image);
    ASSERT_EQ(packet.size(), kWriteRequestLength);
    EXPECT_EQ(packet[0], 0x03);
    EXPECT_EQ(packet[1], 15);
    EXPECT_EQ(packet[2], 0);
    EXPECT_TRUE(std::equal(packet.begin() + 3, packet.begin() + 35, image.begin() + 480));
    // ResponseAccepted judges a packet by its trailing check value, so a well-formed request
    // passes it as well.
    EXPECT_TRUE(ResponseAccepted(packet));
}

TEST(Packets, ResponsesAcceptedOnlyOnTheResidue) {
    Bytes status = StatusResponse(0x12, 0x34, 0x01);
    ASSERT_EQ(status.size(), kStatusResponseLength);
    EXPECT_TRUE(ResponseAccepted(status));
    // Flipping the lowest bit of any one byte, header and check bytes alike, must get the packet
    // refused; the message names a byte that slipped through.
    for (std::size_t i = 0; i < status.size(); ++i) {
        Bytes spoilt = status;
        spoilt[i] ^= 0x01;
        EXPECT_FALSE(ResponseAccepted(spoilt)) << "byte " << i;
    }
    // An empty packet has no check value and is refused.
    EXPECT_FALSE(ResponseAccepted(Bytes{}));
    std::uint8_t block[32] = {};
    // Each response builder yields its declared length and a packet that passes the check.
    EXPECT_EQ(ReadBlockResponse(1, block).size(), kReadResponseLength);
    EXPECT_TRUE(ResponseAccepted(ReadBlockResponse(1, block)));
    EXPECT_EQ(WriteBlockResponse(1).size(), kWriteResponseLength);
    EXPECT_TRUE(ResponseAccepted(WriteBlockResponse(3)));
}

TEST(Packets, StatusFlagsBitZeroMeansKeyInserted) {
    struct Case {
        std::uint8_t flags;
        bool inserted;
    };
    // Bit 0 of the flags decides: 0xFF counts as inserted because bit 0 is set, 0xFE does not
    // although every other bit is set, and the firmware bytes come through unchanged whatever the
    // flags.
    for (const Case c :
         {Case{0x01, true}, Case{0xFF, true}, Case{0x00, false}, Case{0xFE, false}}) {
        const ToolStatus s = ParseStatusResponse(StatusResponse(0x21, 0x05, c.flags));
        EXPECT_EQ(s.keyInserted, c.inserted) << int(c.flags);
        EXPECT_EQ(s.firmwareVersion, 0x21);
        EXPECT_EQ(s.firmwareRevision, 0x05);
    }
}

TEST(Packets, ResponseCodesToResults) {
    struct Case {
        std::uint8_t code;
        std::int32_t read, write;
    };
    // Read and write map the codes alike except 3, which names the direction of the failed
    // command; 0, 5 and 0xFF all become kResultResponseInvalid.
    const Case cases[] = {
        {1, kResultOk, kResultOk},
        {2, kResultKeyNotPresent, kResultKeyNotPresent},
        {3, kResultCommandReadFailure, kResultCommandWriteFailure},
        {4, kResultNotSupported, kResultNotSupported},
        // Anything else stops the transfer rather than skipping a block silently.
        {0, kResultResponseInvalid, kResultResponseInvalid},
        {5, kResultResponseInvalid, kResultResponseInvalid},
        {0xFF, kResultResponseInvalid, kResultResponseInvalid},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadResponseResult(c.code), c.read) << int(c.code);
        EXPECT_EQ(WriteResponseResult(c.code), c.write) << int(c.code);
    }
}

TEST(Packets, RequestParserForTheDeviceSide) {
    KeyImage image{};
    image[64] = 0xAB;
    // Block 2's first data byte is image byte 2 × 32 = 64, so the 0xAB placed there must show up
    // at data[0].
    Bytes input = WriteBlockRequest(2, image);
    // A packet one byte short is Incomplete rather than Invalid, so the device side can wait for
    // the rest.
    auto parsed = ParseToolRequest(input.data(), input.size() - 1);
    EXPECT_EQ(parsed.state, ParsedRequest::State::Incomplete);
    parsed = ParseToolRequest(input.data(), input.size());
    ASSERT_EQ(parsed.state, ParsedRequest::State::Complete);
    EXPECT_EQ(parsed.command, ToolCommand::WriteBlock);
    EXPECT_EQ(parsed.block, 2);
    EXPECT_EQ(parsed.length, kWriteRequestLength);
    EXPECT_EQ(parsed.data[0], 0xAB);
    // Byte 5 lies inside the data, so flipping it spoils the check value and the whole packet
    // becomes Invalid.
    input[5] ^= 1;
    EXPECT_EQ(ParseToolRequest(input.data(), input.size()).state, ParsedRequest::State::Invalid);
    // An unknown command byte is Invalid at once, with a length of 1 covering just that byte.
    const std::uint8_t junk[] = {0x77, 0x01};
    parsed = ParseToolRequest(junk, 2);
    EXPECT_EQ(parsed.state, ParsedRequest::State::Invalid);
    EXPECT_EQ(parsed.length, 1u);
}

TEST(Packets, RegErrorTexts) {
    // Numbers without a text of their own, negative ones too, print as the generic text with the
    // number appended.
    const std::pair<long, const char*> cases[] = {
        {0, "ERROR_NONE"},
        {1, "USB ERROR_BADDB"},
        {2, "Corvane USB driver is not installed."},
        {3, "USB ERROR_CANTOPEN"},
        {4, "USB ERROR_CANTREAD"},
        {5, "USB ERROR_CANTWRITE"},
        {6, "USB ERROR_OUTOFMEMORY"},
        {7, "USB ERROR_ARENA_TRASHED"},
        {8, "USB ERROR_ACCESS_DENIED"},
        {87, "USB ERROR_INVALID_PARAMETERS"},
        {259, "USB ERROR_NO_MORE_ITEMS"},
        {9, "USB Unknown error = 9"},
        {-1, "USB Unknown error = -1"},
    };
    for (const auto& [number, text] : cases) EXPECT_EQ(RegErrorText(number), text) << number;
}

TEST(Packets, FirmwareTextsAsTheAboutBoxShowsThem) {
    // Each nibble prints as a decimal number: 0xAF gives 10 and 15, run together as 1015 for the
    // version, and the revision joins its two nibbles with a dot, so 0x0C gives 0.12.
    EXPECT_EQ(FirmwareVersionText(0x12), "12");
    EXPECT_EQ(FirmwareRevisionText(0x34), "3.4");
    EXPECT_EQ(FirmwareVersionText(0xAF), "1015");
    EXPECT_EQ(FirmwareRevisionText(0x0C), "0.12");
}

}  // namespace
}  // namespace corvane
