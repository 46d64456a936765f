// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace corvane {

// A message the core wants shown. The core never shows anything itself: the window layer
// turns these into message boxes, the command-line tool prints them.
enum class MessageIcon { None, Critical, Question, Exclamation, Information };

struct UserMessage {
    std::string title;
    std::string text;  // lines separated by CR LF, as the program shows them
    MessageIcon icon = MessageIcon::None;

    bool operator==(const UserMessage&) const = default;
};

using UserMessages = std::vector<UserMessage>;

}  // namespace corvane
