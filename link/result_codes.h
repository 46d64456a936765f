// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string_view>

namespace corvane {

// Result of every key transfer: 0 success, 1 to 15 the failures below.
enum ResultCode : std::int32_t {
    kResultOk = 0,
    kResultNoCommunications = 1,
    kResultPurgeFailure = 2,
    kResultConfigurationFailure = 3,
    kResultResetFailure = 4,
    kResultCommandReadFailure = 5,
    kResultCommandWriteFailure = 6,
    // Also the result of a status poll whose flag shows no key, and of block response code 2.
    kResultKeyNotPresent = 7,
    kResultClosePortError = 8,
    // Given for a block response code outside 1 to 4, and when an exchange brings back no accepted
    // response.
    kResultResponseInvalid = 9,
    kResultNotSupported = 10,
    kResultAtrError = 11,
    kResultWriteDisableFailure = 12,
    kResultWriteEnableFailure = 13,
    kResultMemoryInsufficient = 14,
    kResultOldReader = 15,
};

// Returns the display text for a result code; a code without an entry gives "Undocumented Error".
std::string_view Datakey_Error_decode(std::int32_t code);

}  // namespace corvane
