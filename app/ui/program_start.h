// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

#include <optional>

namespace corvane {

// What the window program does before and just after Qt starts, so that it answers like any
// other program on the command line.

// Answers --help and --version, and ends the program with one line when there is no display
// to open the window on. Returns the exit status when the program is to end here.
std::optional<int> AnswerBeforeWindow(int argc, char** argv);

// While on, a Qt platform plugin that cannot start (a display that does not answer, a missing
// plugin) ends the program with one line and exit status 1 instead of Qt's abort.
void CatchPlatformFailure(bool on);

// Refuses "--name" arguments that neither the program nor Qt knows (the usage error status,
// 64), given the arguments Qt left.
std::optional<int> RefuseUnknownOptions(const QStringList& arguments);

}  // namespace corvane
