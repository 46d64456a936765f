#include "link/result_codes.h"

#include <array>

namespace corvane {

std::string_view Datakey_Error_decode(std::int32_t code) {
    static constexpr std::array<std::string_view, 16> kTexts = {
        "",
        "No Communications with Programmer",
        "Purge Failure",
        "Error Configuration Failure",
        "Error Reset Failure",
        "Command Read Failure",
        "Command Write Failure",
        "Data Key Not Present",
        "Close Port Error",
        "Command Response Invalid",
        "Command Not Supported",
        "Error Getting ATR",
        "Write Disable Failure",
        "Write Enable Failure",
        "Memory Insufficient",
        "Old Reader Not Supported",
    };
    if (code >= 1 && code <= 15) return kTexts[static_cast<std::size_t>(code)];
    return "Undocumented Error";
}

}  // namespace corvane
