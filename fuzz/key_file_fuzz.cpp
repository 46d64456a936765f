// SPDX-License-Identifier: GPL-3.0-or-later
// A key file's bytes as the program takes them in: a file shorter than an image is refused,
// the first 512 bytes are the image, its check value is verified, and its identification
// fields are compared with every target of the model table (as loaded from a file and as
// read from a key, with the application area valid or not).
#include <cstddef>
#include <cstdint>

#include "app/targets.h"
#include "fuzz/fuzz_input.h"
#include "keyimage/hex_dump.h"
#include "keyimage/key_image.h"

using namespace corvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kKeySize) return 0;
    fuzz::Input input(data, size);
    KeyImage image = input.image();
    const bool crcOk = CheckBufferCRC(image);
    // Files whose check value is right go on to the identification checks; make it right
    // for the fuzzer too, or almost no input would get there.
    if (!crcOk) SetBufferCRC(image);
    fuzz::Require(CheckBufferCRC(image));
    for (const TargetEntry& target : ModelTable()) {
        for (int mode = 0; mode < 4; ++mode) {
            const HeaderCheckResult result =
                CheckImageHeader(image, target.id.model, (mode & 1) != 0, (mode & 2) != 0);
            for (const UserMessage& m : result.messages) (void)m;
        }
    }
    const std::string hex = HexDumpText(image);
    fuzz::Require(!hex.empty());
    return 0;
}
