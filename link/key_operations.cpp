// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/key_operations.h"

#include "link/result_codes.h"

namespace corvane {

std::string ReadErrorText(std::int32_t result) {
    return std::string(kReadErrorPrefix) + std::string(Datakey_Error_decode(result));
}

std::string WriteErrorText(std::int32_t result) {
    return std::string(kWriteErrorPrefix) + std::string(Datakey_Error_decode(result));
}

std::string_view PresenceStatusText(std::int32_t result) {
    if (result == kResultOk) return "Status = Data Key Present";
    if (result == kResultKeyNotPresent) return "Status = Data Key Not Present";
    // Every other code, including a timeout or an invalid response, is reported as the tool not
    // being connected.
    return "Status = Corvane Programming Tool Not Connected";
}

std::string KeyReadOutcome::message() const {
    if (result != kResultOk) return ReadErrorText(result);
    // The transfer result is tested first, because checkValueValid means nothing unless the read
    // succeeded.
    if (!checkValueValid) return std::string(kInvalidCheckValueText);
    return "Data Key Read Completed";
}

KeyReadOutcome ReadKeyInto(KeyDevice& device, KeyImage& target) {
    KeyReadOutcome outcome;
    outcome.result = device.readKey(target);
    // The check value is tested only after a successful read, so a failed transfer always leaves
    // checkValueValid false even when target holds the blocks read before it.
    outcome.checkValueValid = outcome.result == kResultOk && CheckBufferCRC(target);
    return outcome;
}

std::string KeyVerifyOutcome::message() const {
    switch (verdict) {
        case VerifyVerdict::ReadFailed:
            return ReadErrorText(result);
        case VerifyVerdict::InvalidCheckValue:
            return std::string(kInvalidCheckValueText);
        case VerifyVerdict::Same:
            return "Data Key is the same as the buffer";
        case VerifyVerdict::Different:
            return "Data Key is different than the buffer";
    }
    // Reached only for a verdict value outside the enum; the message is then empty.
    return {};
}

KeyVerifyOutcome VerifyKeyAgainst(KeyDevice& device, KeyImage buffer) {
    KeyVerifyOutcome outcome;
    // The scratch image is the outcome's own field, so the caller gets what the key held whatever
    // the verdict.
    KeyImage& scratch = outcome.keyImage;
    outcome.result = device.readKey(scratch);
    if (outcome.result != kResultOk) {
        outcome.verdict = VerifyVerdict::ReadFailed;
    } else if (!CheckBufferCRC(scratch)) {
        outcome.verdict = VerifyVerdict::InvalidCheckValue;
    } else {
        // Same means all bytes are equal, so two images with the same data but different check
        // values count as Different.
        outcome.verdict = scratch == buffer ? VerifyVerdict::Same : VerifyVerdict::Different;
    }
    return outcome;
}

std::string KeyWriteOutcome::message() const {
    return result == kResultOk ? std::string("Data Key Write Completed") : WriteErrorText(result);
}

void PrepareKeyImage(KeyImage& image, int targetModel, bool& appBufferValid) {
    // The header is stamped before SetBufferCRC, so the check value is computed over the stamped
    // fields.
    StampImageHeader(image, targetModel, appBufferValid);
    SetBufferCRC(image);
}

KeyWriteOutcome WriteKeyImage(KeyDevice& device, const KeyImage& image) {
    return {device.writeKey(image)};
}

}  // namespace corvane
