// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/message.h"
#include "app/targets.h"

namespace corvane {

// A value the start-up stores in the settings because the command line gave it.
struct SettingWrite {
    std::string section;
    std::string name;
    std::string value;
    bool operator==(const SettingWrite&) const = default;
};

// What the command line asks for. Options not given leave their field as it is here; the
// start-up applies the result to the run-wide values and the settings.
struct CommandLineOptions {
    bool validTarget = false;        // a target option matched the model table
    std::optional<TargetId> target;  // set by any target option; {0, 0} when it did not match
    bool specialFunctions = false;   // "prod"
    bool useProgrammingTool = true;  // "dk" makes it false
    bool portGiven = false;          // "comm"
    std::int16_t portNumber = 0;
    std::optional<bool> phasePedLabels;  // "disp"
    std::optional<std::int16_t> chMax;   // "chma": 28 or 32 (32 after a refused value)
    std::vector<SettingWrite> settings;  // in the order the options came
    UserMessages messages;               // in the order they are shown
};

// Options start with "/" and are named by their first four letters ("targ", "prod", "dk",
// "comm", "disp", "chma"); unknown ones are ignored.
CommandLineOptions ParseCommandLine(std::string_view commandLine);

}  // namespace corvane
