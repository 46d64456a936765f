// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/command_line.h"

#include <limits>

#include "app/text_util.h"
#include "app/version.h"

namespace corvane {

namespace {

// Every separator starts a new piece, empty ones included, and the text after the last separator
// is always the final piece; "/dk /prod" gives "", "dk " and "prod".
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

// "name=value" with exactly one "=", value trimmed; nullopt otherwise.
std::optional<std::string> OptionValue(std::string_view piece) {
    // The name half is not checked here, so callers pass the whole piece: "comm=1" gives "1",
    // while "comm" or "comm=1=2" give nullopt and the caller skips the option, leaving its fields
    // as they were.
    const auto parts = Split(piece, '=');
    if (parts.size() != 2) return std::nullopt;
    return std::string(TrimBlanks(parts[1]));
}

std::int16_t ToInt16(double value) {
    // RoundHalfEven makes the number whole first, so the range test below sees the rounded value;
    // 40000 ends up as 0.
    const std::int64_t n = RoundHalfEven(value);
    // A number no port can have counts as no number at all: nothing is opened.
    if (n < std::numeric_limits<std::int16_t>::min() ||
        n > std::numeric_limits<std::int16_t>::max())
        return 0;
    return static_cast<std::int16_t>(n);
}

}  // namespace

CommandLineOptions ParseCommandLine(std::string_view commandLine) {
    CommandLineOptions options;
    if (commandLine.empty()) return options;

    for (std::string_view piece : Split(commandLine, '/')) {
        // Blanks on both sides of the name are dropped, so "/dk /prod" reads "dk" and "prod".
        const std::string_view trimmed = TrimBlanks(piece);
        // Only the first four letters decide, in any case: "/Target=x" and "/targets=x" both read
        // "targ", while "dk" matches only when no other letter follows it.
        const std::string name = ToLowerAscii(trimmed.substr(0, 4));

        if (name == "targ") {
            const auto value = OptionValue(piece);
            if (!value) continue;
            // A later target option overrides an earlier one's target fields, but each matched
            // one's settings stay in the list.
            if (const auto id = LookupTargetValue(*value)) {
                options.validTarget = true;
                options.target = *id;
                options.settings.push_back({"target", "model", std::to_string(id->model)});
                options.settings.push_back({"target", "type", std::to_string(id->type)});
            } else {
                options.validTarget = false;
                options.target = TargetId{0, 0};
                options.messages.push_back(
                    {kProductName, "Target Error\r\n\r\nPlease select a valid target model.",
                     MessageIcon::Critical});
            }
        } else if (name == "prod") {
            options.specialFunctions = true;
        } else if (name == "dk") {
            options.useProgrammingTool = false;
        } else if (name == "comm") {
            const auto value = OptionValue(piece);
            if (!value) continue;
            // The port counts as given once there is exactly one "=", whatever the value holds.
            options.portGiven = true;
            options.portNumber = ToInt16(LeadingNumber(*value));
        } else if (name == "disp") {
            const auto value = OptionValue(piece);
            if (!value) continue;
            const std::string style = ToLowerAscii(*value);
            // Only "phped", in any case, turns the captions on; any other style turns them off and
            // is still stored.
            options.phasePedLabels = style == "phped";
            options.settings.push_back({"display", "ch_mode", style});
        } else if (name == "chma") {
            const auto value = OptionValue(piece);
            if (!value) continue;
            const std::int64_t n = RoundHalfEven(LeadingNumber(*value));
            // After rounding, only 28 or 32 pass; "/chmax=30" sets 32 and adds a message naming
            // ChMax=30.
            if (n == 28 || n == 32) {
                options.chMax = static_cast<std::int16_t>(n);
            } else {
                options.chMax = 32;
                options.messages.push_back(
                    {"Command Line Error",
                     "VTR-3316 Maximum Channel Count (ChMax=" + std::to_string(n) +
                         ") is not supported in this version.",
                     MessageIcon::Critical});
            }
            // The setting keeps the lower-cased text as given, even a refused one such as "30".
            options.settings.push_back({"target", "ch_max", ToLowerAscii(*value)});
        }
    }
    return options;
}

}  // namespace corvane
