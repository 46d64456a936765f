// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "keyimage/key_image.h"

namespace corvane {

using Bytes = std::vector<std::uint8_t>;

// The programming tool moves the image as 16 blocks of 32 bytes; block b holds offsets
// 32*b to 32*b+31.
inline constexpr std::size_t kBlockSize = 32;
inline constexpr int kBlockCount = 16;

enum class ToolCommand : std::uint8_t { Status = 0x01, ReadBlock = 0x02, WriteBlock = 0x03 };

inline constexpr std::size_t kStatusRequestLength = 3;
inline constexpr std::size_t kReadRequestLength = 5;
inline constexpr std::size_t kWriteRequestLength = 37;
inline constexpr std::size_t kStatusResponseLength = 9;
inline constexpr std::size_t kReadResponseLength = 38;
inline constexpr std::size_t kWriteResponseLength = 6;

// Appends the check value of everything already in the packet, low byte first.
void AppendCrc(Bytes& packet);

// Requests as the tool expects them: every packet ends with its check value.
Bytes StatusRequest();  // always 01 F1 E1
Bytes ReadBlockRequest(int block);
Bytes WriteBlockRequest(int block, const KeyImage& image);

// A response is accepted when the check value over all of its bytes, its own two check
// bytes included, comes to the CRC residue.
bool ResponseAccepted(const std::uint8_t* data, std::size_t count);
inline bool ResponseAccepted(const Bytes& response) {
    return ResponseAccepted(response.data(), response.size());
}

inline std::size_t ResponseLength(ToolCommand command) {
    switch (command) {
        case ToolCommand::Status:
            return kStatusResponseLength;
        case ToolCommand::ReadBlock:
            return kReadResponseLength;
        case ToolCommand::WriteBlock:
            return kWriteResponseLength;
    }
    return 0;
}

struct ToolStatus {
    std::uint8_t firmwareVersion = 0;
    std::uint8_t firmwareRevision = 0;
    bool keyInserted = false;  // bit 0 of the status flags; other bits mean nothing here
};
// Reads an accepted 9-byte status response.
ToolStatus ParseStatusResponse(const Bytes& response);

// What a block response code means for the transfer: 0 goes on with the next block, any other
// value stops it with that result. Codes outside 1 to 4 stop with "Command Response Invalid":
// skipping the block would leave the key or the image silently wrong.
std::int32_t ReadResponseResult(std::uint8_t responseCode);
std::int32_t WriteResponseResult(std::uint8_t responseCode);
// An accepted read-block response for `block`: its result, and when that is 0 the block's 32
// bytes copied to their place in the image. A response of the wrong length or a block outside
// the image changes nothing and gives "Command Response Invalid".
std::int32_t TakeReadBlockResponse(const Bytes& response, int block, KeyImage& image);

// Responses as the tool builds them (used by the device simulator and the tests).
Bytes StatusResponse(std::uint8_t firmwareVersion, std::uint8_t firmwareRevision,
                     std::uint8_t statusFlags);
Bytes ReadBlockResponse(std::uint8_t responseCode, const std::uint8_t* blockData);
Bytes WriteBlockResponse(std::uint8_t responseCode);

// A request taken apart by the receiving side. Incomplete means more bytes are needed;
// Invalid means the first byte starts no known request or its check value is wrong.
struct ParsedRequest {
    enum class State { Incomplete, Invalid, Complete } state = State::Incomplete;
    ToolCommand command = ToolCommand::Status;
    int block = 0;
    std::size_t length = 0;              // bytes the request takes from the front of the input
    const std::uint8_t* data = nullptr;  // the 32 bytes of a write request
};
ParsedRequest ParseToolRequest(const std::uint8_t* data, std::size_t count);

// The text of a serial-device lookup error number, as the Search USB message shows it.
std::string RegErrorText(long errorNumber);

// Firmware bytes as the About box shows them: version 0x12 as "12", revision 0x34 as "3.4".
std::string FirmwareVersionText(std::uint8_t version);
std::string FirmwareRevisionText(std::uint8_t revision);

}  // namespace corvane
