// SPDX-License-Identifier: GPL-3.0-or-later
// What the exchange engine does with the programming tool's answers: the check-value test,
// the status fields, the block response codes and a read block's bytes; and the request
// parser the device side uses. Input: command and block choice, a flag that makes the check
// value right (random bytes almost never have one), then the response bytes.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_input.h"
#include "link/packets.h"
#include "link/result_codes.h"

using namespace corvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input input(data, size);
    const std::uint8_t choice = input.byte();
    const int block = static_cast<std::int8_t>(input.byte());  // also out of range
    const bool fixCrc = (choice & 0x80) != 0;
    Bytes response(input.rest(), input.rest() + input.restSize());

    if (fixCrc) {
        if (response.size() >= 2) response.resize(response.size() - 2);
        AppendCrc(response);
    }
    // The same bytes as a request to the tool (the simulator's side); a block number outside
    // the image is the receiver's to refuse.
    const ParsedRequest request = ParseToolRequest(response.data(), response.size());
    if (request.state != ParsedRequest::State::Incomplete)
        fuzz::Require(request.length >= 1 && request.length <= response.size());
    if (request.state == ParsedRequest::State::Complete)
        fuzz::Require(request.block >= 0 && request.block <= 0xFFFF);
    if (!ResponseAccepted(response)) return 0;
    switch (choice % 3) {
        case 0: {
            const ToolStatus status = ParseStatusResponse(response);
            (void)status;
            break;
        }
        case 1: {
            KeyImage image{};
            image.fill(0xA5);
            const KeyImage before = image;
            const std::int32_t result = TakeReadBlockResponse(response, block, image);
            if (result != kResultOk) fuzz::Require(image == before);
            for (std::size_t i = 0; i < kKeySize; ++i) {
                const bool inBlock =
                    block >= 0 && i / kBlockSize == static_cast<std::size_t>(block);
                if (!inBlock) fuzz::Require(image[i] == before[i]);
            }
            break;
        }
        default:
            if (response.size() >= 2) (void)WriteResponseResult(response[1]);
            break;
    }
    return 0;
}
