// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_command.h"

#include <algorithm>
#include <cerrno>
#include <iostream>

#include "app/text_util.h"
#include "keyimage/file_io.h"
#include "reports/report_time.h"

namespace corvane::cli {

namespace {

std::vector<CliCommand>& Registry() {
    static std::vector<CliCommand> commands;
    return commands;
}

}  // namespace

// Clearing errno first lets noteOutputError report the reason this write set, not one left over
// from an earlier call.
void CliContext::print(std::string_view text) {
    errno = 0;
    if (crlf_) {
        out_ << text;
    } else {
        // Texts are built with CR LF line ends, and they become LF lines unless --crlf was given.
        out_ << CrLfToLf(text);
    }
    noteOutputError();
}

std::string CliContext::shown(std::string_view text) const {
    return terminal_ ? EscapeControlsUtf8(text) : std::string(text);
}

void CliContext::noteOutputError() {
    // Only the first failure is kept. Once the stream is bad, later writes fail too and must not
    // replace the first reason. If the failed write left errno at 0, EIO is recorded so that a
    // failure never reads as 0.
    if (!out_.good() && outputError_ == 0) outputError_ = errno != 0 ? errno : EIO;
}

void CliContext::error(std::string_view text) {
    err_ << "corvane-cli: " << text << '\n';
}

void CliContext::write(const void* data, std::size_t size) {
    errno = 0;
    out_.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    noteOutputError();
}

bool RegisterCliCommand(CliCommand command) {
    Registry().push_back(std::move(command));
    return true;
}

const std::vector<CliCommand>& CliCommands() {
    return Registry();
}

KeyFileRead ReadKeyFile(const std::string& path) {
    // At most kKeySize bytes are asked for, and any other byte count is then refused, so a short
    // file gives "Invalid File Format(2)".
    const FileRead file = ReadRegularFile(path, kKeySize);
    if (!file.error.empty()) return {std::nullopt, "Can't open file: " + file.error};
    if (file.bytes.size() != kKeySize) return {std::nullopt, "Invalid File Format(2): " + path};
    KeyImage image{};
    std::copy(file.bytes.begin(), file.bytes.end(), image.begin());
    return {image, {}};
}

std::optional<long long> ParseWholeNumber(std::string_view text, long long min, long long max) {
    // The 18-digit cap keeps value*10 + digit within long long (at most 999999999999999999, well
    // under 9.2e18), so the loop cannot overflow. No sign is accepted, so a negative min is never
    // reached.
    if (text.empty() || text.size() > 18) return std::nullopt;
    long long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    // Both bounds are inclusive: with min 1 and max 1000000, "0" and "1000001" are refused, while
    // "0001" gives 1.
    if (value < min || value > max) return std::nullopt;
    return value;
}

std::optional<TargetId> TargetOption(CliContext& context) {
    const auto value = context.args().value("--target");
    if (!value) return std::nullopt;
    const auto id = LookupTargetValue(*value);
    // Both an absent option (silently) and an unknown value (with this message) give nullopt, so
    // callers that need the difference check args().has("--target").
    if (!id) context.error("unknown target value '" + *value + "' (see corvane-cli --help)");
    return id;
}

std::optional<std::tm> ClockOption(CliContext& context, std::string_view complaint) {
    const auto at = context.args().value("--at");
    if (!at) return LocalClockNow();
    const auto parsed = ParseClockText(*at);
    if (!parsed) {
        // The message reads: complaint, then "YYYY-MM-DD HH:MM:SS" in double quotes, then ", not
        // '" and the value. The nullopt from ParseClockText is returned as it is.
        context.error(std::string(complaint) + " \"YYYY-MM-DD HH:MM:SS\", not '" + *at + "'");
    }
    return parsed;
}

ReportInputs ReportInputsOf(const CliContext& context, const TargetId& target,
                            const std::tm& clock) {
    ReportInputs inputs;
    inputs.targetModel = target.model;
    inputs.targetType = target.type;
    // As the program's display option: the value is taken without regard to case.
    inputs.phasePedLabels = ToLowerAscii(context.args().value("--display").value_or("")) == "phped";
    // The program's /prod option.
    inputs.specialFunctionsEnabled = context.args().has("--prod");
    inputs.clock = clock;
    inputs.escapeControls = context.terminal();
    return inputs;
}

}  // namespace corvane::cli
