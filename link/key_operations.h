// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "keyimage/key_image.h"
#include "link/key_device.h"

namespace corvane {

// The user-level key operations without any dialog: each returns what happened as data and
// the message text the user is to read; the caller decides how to show it.

inline constexpr std::string_view kReadErrorPrefix = "Data Key Read Error: ";
inline constexpr std::string_view kWriteErrorPrefix = "Data Key Write Error: ";
inline constexpr std::string_view kInvalidCheckValueText =
    "Data Key Read Error: Invalid Data Check Value";

std::string ReadErrorText(std::int32_t result);   // "Data Key Read Error: " + the code's text
std::string WriteErrorText(std::int32_t result);  // "Data Key Write Error: " + the code's text

// Status panel text for a presence result: present, not present, tool not connected.
std::string_view PresenceStatusText(std::int32_t result);

struct KeyReadOutcome {
    std::int32_t result = 0;
    bool checkValueValid = false;  // only meaningful when result is 0
    bool ok() const { return result == 0 && checkValueValid; }
    std::string message() const;
};
// Reads the key into target in place, as a read into the key buffer does: after a transfer
// failure the blocks read before it are already in target.
KeyReadOutcome ReadKeyInto(KeyDevice& device, KeyImage& target);

enum class VerifyVerdict { ReadFailed, InvalidCheckValue, Same, Different };
struct KeyVerifyOutcome {
    std::int32_t result = 0;
    VerifyVerdict verdict = VerifyVerdict::ReadFailed;
    KeyImage keyImage{};  // what the key held, when the transfer completed
    bool ok() const { return verdict == VerifyVerdict::Same; }
    std::string message() const;
};
// Reads the key into a scratch image and compares all 512 bytes, check value included, with
// buffer. The buffer is taken by value: the event loop runs during the read, and the image the
// caller passed may change meanwhile; the key is compared with the image as it was asked for.
KeyVerifyOutcome VerifyKeyAgainst(KeyDevice& device, KeyImage buffer);

struct KeyWriteOutcome {
    std::int32_t result = 0;
    bool ok() const { return result == 0; }
    std::string message() const;
};
// Makes image what a key is given: the target's identification fields and the check value
// stamped in. Kept apart from the transfer so that a window can keep the stamped image as the
// one under edit before the event loop runs, and a production run can stamp once for all keys.
void PrepareKeyImage(KeyImage& image, int targetModel, bool& appBufferValid);

// Writes image to the key as it stands: every writer (the window, a production run, the
// command line) goes through here, so the outcome and its message are the same everywhere.
KeyWriteOutcome WriteKeyImage(KeyDevice& device, const KeyImage& image);

}  // namespace corvane
