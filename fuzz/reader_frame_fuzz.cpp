// SPDX-License-Identifier: GPL-3.0-or-later
// The reader library's receiving side: bytes arrive in pieces of any size, frames are found
// among noise and checked as a transfer checks them. Input: piece sizes are taken from the
// input itself (one byte before each piece), the rest is what the reader sends.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "link/dksrtkn/reader_wire.h"

using namespace corvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kMaxFrame =
        dkwire::kResponseHeader + dkwire::kKeyBytes + dkwire::kCrcBytes;
    fuzz::Input input(data, size);
    const std::uint8_t command = dkwire::kHello + input.byte() % 4;
    std::vector<std::uint8_t> buffer;
    while (input.restSize() > 0) {
        const std::size_t wanted = 1 + std::size_t{input.byte()};
        const std::size_t piece = std::min(wanted, input.restSize());
        if (piece == 0) break;
        buffer.insert(buffer.end(), input.rest(), input.rest() + piece);
        for (std::size_t i = 0; i < piece; ++i) input.byte();
        while (true) {
            const std::size_t length = dkwire::FindResponseFrame(buffer, kMaxFrame);
            // What is kept is bounded: a candidate frame and at most one piece beyond it.
            fuzz::Require(buffer.size() <= kMaxFrame + 256);
            if (length == 0) break;
            fuzz::Require(length >= dkwire::kResponseHeader + dkwire::kCrcBytes &&
                          length <= kMaxFrame && length <= buffer.size());
            std::vector<std::uint8_t> frame(buffer.begin(),
                                            buffer.begin() + static_cast<std::ptrdiff_t>(length));
            if (dkwire::FrameAccepted(frame.data(), frame.size()) &&
                frame[1] == (command | dkwire::kResponseFlag)) {
                const std::vector<std::uint8_t> payload(frame.begin() + dkwire::kResponseHeader,
                                                        frame.end() - dkwire::kCrcBytes);
                fuzz::Require(payload.size() ==
                              length - dkwire::kResponseHeader - dkwire::kCrcBytes);
            }
            // The library takes one frame per request; the rest of the line is dropped with it.
            buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(length));
        }
    }
    return 0;
}
