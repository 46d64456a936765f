// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/program_options.h"

#include <algorithm>

#include "app/targets.h"
#include "app/version.h"

namespace corvane {

namespace {

// A null pointer and an empty string both count as unset.
bool IsSet(const char* value) {
    return value != nullptr && *value != '\0';
}

}  // namespace

// Matching is exact, so "--help=x" is not help; for {"--version", "--help"} the result is Version.
EarlyRequest EarlyProgramRequest(const std::vector<std::string>& arguments) {
    // The first of them wins, as with GNU tools.
    for (const std::string& a : arguments) {
        if (a == "--help" || a == "-h") return EarlyRequest::Help;
        if (a == "--version") return EarlyRequest::Version;
    }
    return EarlyRequest::Run;
}

std::string ProgramHelpText() {
    std::string targets;
    // Every non-empty option value of the model table goes in, in table order, joined by ", ".
    for (const TargetEntry& e : ModelTable()) {
        for (std::string_view value : e.commandLine) {
            if (value.empty()) continue;
            if (!targets.empty()) targets += ", ";
            targets += value;
        }
    }
    std::string text =
        "Usage: corvane [/OPTION[=VALUE]...]\n"
        "       corvane --help | --version\n"
        "Edits, checks and reports on the Data Keys of traffic-signal cabinet monitor units and\n"
        "reads, writes and verifies them through the USB programming tool or a serial key\n"
        "reader. The window program needs a display; corvane-cli does the same work without.\n"
        "\n"
        "Options start with a slash and are known by their first four letters, in any case:\n"
        "  /target=MODEL   work for this target model, remembered for later starts\n"
        "  /comm=N         open programmer port N instead of the remembered one; 0 opens none,\n"
        "                  -1 searches ports 1 to 4\n"
        "  /dk             use the serial key reader instead of the USB programming tool\n"
        "  /display=STYLE  phped: phase and pedestrian channel captions (remembered)\n"
        "  /chmax=N        channel count of a Vtr2 target, 28 or 32\n"
        "  /prod           offer the Special Functions form\n"
        "  --help          show this help and exit\n"
        "  --version       show the version and exit\n"
        "\n"
        "Example: corvane /target=vtr-316 /comm=1\n"
        "\n"
        "Target models: ";
    // Wrapped at 92 columns, like the rest of the text.
    std::size_t column = std::string_view("Target models: ").size();
    std::size_t start = 0;
    // Each word keeps its trailing ", ", so a wrap always falls before a whole value; from column
    // 15, "vtr-316, " moves it to 24. A single word wider than the line is still placed whole.
    while (start < targets.size()) {
        std::size_t end = targets.find(", ", start);
        end = end == std::string::npos ? targets.size() : end + 2;
        const std::string word = targets.substr(start, end - start);
        if (column + word.size() > 92) {
            while (!text.empty() && text.back() == ' ') text.pop_back();
            text += "\n  ";
            column = 2;
        }
        text += word;
        column += word.size();
        start = end;
    }
    text += "\n\nSettings: ~/.config/Corvane/Corvane.ini. Manual: man corvane.\n";
    return text;
}

std::string ProgramVersionText() {
    // Gives "corvane (name) major.minor.revision", then the legal notice, each on its own line.
    return std::string("corvane (") + kProductName + ") " + std::to_string(kVersionMajor) + "." +
           std::to_string(kVersionMinor) + "." + std::to_string(kVersionRevision) + "\n" +
           kLegalNotice + "\n";
}

std::string NoDisplayMessage(const char* display, const char* waylandDisplay,
                             const char* qpaPlatform, const std::vector<std::string>& arguments) {
    // Any one of the three variables being set is enough to try opening a window.
    if (IsSet(display) || IsSet(waylandDisplay) || IsSet(qpaPlatform)) return {};
    const bool platformArgument =
        std::any_of(arguments.begin(), arguments.end(), [](const std::string& a) {
            // rfind at position 0 is a prefix test, so "-platform=xcb" counts as well as
            // "-platform".
            return a == "-platform" || a == "--platform" || a.rfind("-platform=", 0) == 0 ||
                   a.rfind("--platform=", 0) == 0;
        });
    if (platformArgument) return {};
    return "corvane: no display to open the window on (DISPLAY is not set); corvane-cli works "
           "without one";
}

std::vector<std::string> UnknownLongOptions(const std::vector<std::string>& arguments) {
    std::vector<std::string> unknown;
    for (const std::string& a : arguments) {
        // The length test keeps the bare "--" out; single-dash arguments are never listed.
        if (a.size() > 2 && a.rfind("--", 0) == 0 && a != "--help" && a != "--version")
            unknown.push_back(a);
    }
    return unknown;
}

}  // namespace corvane
