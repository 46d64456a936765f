// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// What the window program's arguments ask for before any window exists. The program's own
// options start with "/" and are read later by ParseCommandLine; only the GNU-style "--help"
// and "--version" are answered here, so that they work without a display.
enum class EarlyRequest { Run, Help, Version };
EarlyRequest EarlyProgramRequest(const std::vector<std::string>& arguments);

std::string ProgramHelpText();     // for "corvane --help"
std::string ProgramVersionText();  // for "corvane --version"

// The one line the program says when it has nowhere to open its window, or "" when a display
// or a Qt platform was named: DISPLAY, WAYLAND_DISPLAY, QT_QPA_PLATFORM (each as found in the
// environment, null when unset) or a "-platform" argument.
std::string NoDisplayMessage(const char* display, const char* waylandDisplay,
                             const char* qpaPlatform, const std::vector<std::string>& arguments);

// Arguments that look like GNU long options ("--name") and are neither ours nor Qt's: the
// program refuses them rather than open a window the user did not mean to ask for. Called
// on the arguments Qt left (Qt takes its own options, like "-platform", out).
std::vector<std::string> UnknownLongOptions(const std::vector<std::string>& arguments);

}  // namespace corvane
