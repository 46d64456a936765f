// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/result_codes.h"

#include <algorithm>
#include <iterator>

namespace corvane {

namespace {

// Each failure's text, by its code: the texts follow the codes, not their place in a list.
struct ResultText {
    ResultCode code;
    std::string_view text;
};
// The table holds the fifteen failure codes 1 to 15. Code 0 has no entry, so kResultOk decodes as
// "Undocumented Error".
constexpr ResultText kResultTexts[] = {
    {kResultNoCommunications, "No Communications with Programmer"},
    {kResultPurgeFailure, "Purge Failure"},
    {kResultConfigurationFailure, "Error Configuration Failure"},
    {kResultResetFailure, "Error Reset Failure"},
    {kResultCommandReadFailure, "Command Read Failure"},
    {kResultCommandWriteFailure, "Command Write Failure"},
    {kResultKeyNotPresent, "Data Key Not Present"},
    {kResultClosePortError, "Close Port Error"},
    {kResultResponseInvalid, "Command Response Invalid"},
    {kResultNotSupported, "Command Not Supported"},
    {kResultAtrError, "Error Getting ATR"},
    {kResultWriteDisableFailure, "Write Disable Failure"},
    {kResultWriteEnableFailure, "Write Enable Failure"},
    {kResultMemoryInsufficient, "Memory Insufficient"},
    {kResultOldReader, "Old Reader Not Supported"},
};

}  // namespace

// A linear search by code. Any code outside the table, such as 0, 16 or a negative number, gives
// "Undocumented Error". Every text is a string literal, so the returned view stays valid for the
// whole run.
std::string_view Datakey_Error_decode(std::int32_t code) {
    const auto it = std::find_if(std::begin(kResultTexts), std::end(kResultTexts),
                                 [code](const ResultText& r) { return r.code == code; });
    return it == std::end(kResultTexts) ? "Undocumented Error" : it->text;
}

}  // namespace corvane
