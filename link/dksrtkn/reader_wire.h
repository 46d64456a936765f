// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The wire protocol between the reader library and a serial key reader. Standard C++ only, so
// the library, the device simulator and the tests share one definition.
//
// Request:  D5 cmd lenLo lenHi payload... crcLo crcHi
// Response: D5 cmd|80 result lenLo lenHi payload... crcLo crcHi
// The check value is CRC-16/X-25 over every byte before it, low byte first, the same as on the
// programming tool's packets. A frame is accepted when the check value over all of it, its own
// check bytes included, comes to the residue 0x0F47.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dkwire {

inline constexpr std::uint8_t kSync = 0xD5;
inline constexpr std::uint8_t kResponseFlag = 0x80;

enum Command : std::uint8_t {
    kHello = 0x10,     // answers "DKRD" and a protocol version byte
    kPresence = 0x11,  // result 0 key inserted, 7 no key
    kRead = 0x12,      // result 0 and 512 bytes
    kWrite = 0x13,     // 512 bytes in; result 0 when the key holds them
};

inline constexpr std::size_t kKeyBytes = 512;
inline constexpr std::size_t kRequestHeader = 4;
inline constexpr std::size_t kResponseHeader = 5;
inline constexpr std::size_t kCrcBytes = 2;
inline constexpr std::uint8_t kProtocolVersion = 1;

inline std::uint16_t Crc(const std::uint8_t* data, std::size_t count) {
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < count; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0x8408 : crc >> 1;
    }
    return static_cast<std::uint16_t>(~crc);
}

inline bool FrameAccepted(const std::uint8_t* data, std::size_t count) {
    return count >= kCrcBytes && Crc(data, count) == 0x0F47;
}

inline void AppendCrc(std::vector<std::uint8_t>& frame) {
    const std::uint16_t crc = Crc(frame.data(), frame.size());
    frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));
}

inline std::vector<std::uint8_t> Request(Command command, const std::uint8_t* payload,
                                         std::size_t length) {
    std::vector<std::uint8_t> frame;
    frame.reserve(kRequestHeader + length + kCrcBytes);
    frame.push_back(kSync);
    frame.push_back(command);
    frame.push_back(static_cast<std::uint8_t>(length & 0xFF));
    frame.push_back(static_cast<std::uint8_t>(length >> 8));
    for (std::size_t i = 0; i < length; ++i) frame.push_back(payload[i]);
    AppendCrc(frame);
    return frame;
}

inline std::vector<std::uint8_t> Response(std::uint8_t command, std::uint8_t result,
                                          const std::uint8_t* payload, std::size_t length) {
    std::vector<std::uint8_t> frame;
    frame.reserve(kResponseHeader + length + kCrcBytes);
    frame.push_back(kSync);
    frame.push_back(static_cast<std::uint8_t>(command | kResponseFlag));
    frame.push_back(result);
    frame.push_back(static_cast<std::uint8_t>(length & 0xFF));
    frame.push_back(static_cast<std::uint8_t>(length >> 8));
    for (std::size_t i = 0; i < length; ++i) frame.push_back(payload[i]);
    AppendCrc(frame);
    return frame;
}

// Size of the frame that starts at data, or 0 while the header is incomplete.
inline std::size_t FrameLength(const std::uint8_t* data, std::size_t count, std::size_t header) {
    if (count < header) return 0;
    const std::size_t length = data[header - 2] | static_cast<std::size_t>(data[header - 1]) << 8;
    return header + length + kCrcBytes;
}

// Looks for a response frame at the front of `input`, dropping what cannot begin one: bytes
// before a sync byte, and a sync byte whose header claims more than maxFrame bytes. Returns
// the length of the whole frame now at the front, or 0 while more bytes are needed.
inline std::size_t FindResponseFrame(std::vector<std::uint8_t>& input, std::size_t maxFrame) {
    std::size_t start = 0;
    std::size_t found = 0;
    while (start < input.size()) {
        if (input[start] != kSync) {
            ++start;
            continue;
        }
        const std::size_t length =
            FrameLength(input.data() + start, input.size() - start, kResponseHeader);
        if (length > maxFrame) {
            ++start;
            continue;
        }
        if (length != 0 && input.size() - start >= length) found = length;
        break;
    }
    input.erase(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(start));
    return found;
}

}  // namespace dkwire
