// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/targets.h"
#include "keyimage/key_image.h"
#include "params/channel_set.h"

namespace corvane {

// Caption of the check log window while it shows a check report.
inline constexpr std::string_view kParameterCheckLogCaption = "Parameter Check  (unsaved)";

// What a check needs besides the image. The clock comes in as the two texts the report
// prints (long time format, long date format), so a check is a pure function of its inputs.
struct ParameterCheckContext {
    int targetModel = 0;
    bool phasePedLabels = false;  // channel names in findings as phase/pedestrian labels
    std::string timeText;
    std::string dateText;
};

// One finding of a check, kept beside its line of the report so that a window can lead from
// the line to the setting it is about and to the help topic that explains the rule.
struct CheckFinding {
    int line = 0;      // index of the finding's line in the text, counted from 0
    std::string rule;  // rule id, also the id of its help topic: "check-permissive-unmonitored"
    Family family = Family::None;
    bool error = false;   // ERROR, else Warning
    std::string form;     // object name of the parameter form where the fix is made
    std::string control;  // object name of the control in that form; empty for the form itself
    std::vector<int> channels;  // the channels the line names, in its order
    // A second setting that fixes the finding as well (a yellow input disabled against a
    // clearance enabled: either one can change): its form, control and the form's name in
    // words. Empty when only one setting is concerned.
    std::string otherForm;
    std::string otherControl;
    std::string otherFormName;
};

struct ParameterCheckResult {
    // False when the target belongs to no family: no routine ran, the counts are 0, the
    // text is empty and note says why.
    bool ran = false;
    std::uint16_t errors = 0;
    std::uint16_t warnings = 0;
    std::string text;  // the check report, CR LF line ends
    std::string note;
    std::vector<CheckFinding> findings;  // one per finding line, in text order
};

// The rule ids a family's check can report, in the order its rules run.
std::vector<std::string_view> CheckRuleIds(Family family);

// One routine per family. Each reads only the image and changes nothing.
ParameterCheckResult CheckParametersRpn(const KeyImage& image,
                                        const ParameterCheckContext& context);
ParameterCheckResult CheckParametersVtr(const KeyImage& image,
                                        const ParameterCheckContext& context);
ParameterCheckResult CheckParametersVtr2(const KeyImage& image,
                                         const ParameterCheckContext& context);

// Runs the routine of the target model's family.
ParameterCheckResult CheckParameters(const KeyImage& image, const ParameterCheckContext& context);

// The number of channels (1 to N) the Vtr assembly positions #1 to #4 cover, or nullopt
// when the four counts form no valid combination.
std::optional<int> AmuChannelCount(std::uint8_t position1, std::uint8_t position2,
                                   std::uint8_t position3, std::uint8_t position4);
// The channels a Vtr monitor watches: 1 to N from its assembly positions, none when they
// form no valid combination.
ChannelSet MonitoredChannels(const KeyImage& image);

}  // namespace corvane
