// SPDX-License-Identifier: GPL-3.0-or-later
// The window program's command line, as any text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/command_line.h"
#include "fuzz/fuzz_input.h"

using namespace corvane;

// Takes the whole input as command-line text and checks what the parser must never break: a
// channel count it reports is only 28 or 32, and a valid target always comes with a target.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const CommandLineOptions options = ParseCommandLine(text);
    if (options.chMax) fuzz::Require(*options.chMax == 28 || *options.chMax == 32);
    if (options.validTarget) fuzz::Require(options.target.has_value());
    return 0;
}
