// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "reports/parameter_check.h"

namespace corvane {

class MainWindow;
class ReportWindow;

// The family's parameter check on the key image, with the question every check asks first:
// when an open window holds form edits not saved into the image, the user is asked whether
// to check the image without them. nullopt when the user declines; then no check has run.
// The clock of the report is the local time now.
std::optional<ParameterCheckResult> RunParameterCheck(MainWindow& main);

// Puts a check report into the check log window frmLog under the caption "Parameter Check
// (unsaved)", showing it (made and placed by the active child window when it is not open)
// with the focus in its text. This is what a key write shows when its automatic check finds
// something; it leaves ParameterCheckDone alone. The findings of the text lead from its lines
// to the forms and help topics (reports/ui/finding_links.h).
ReportWindow* ShowParameterCheckLog(MainWindow& main, const QString& text,
                                    std::vector<CheckFinding> findings = {});

// Closes frmLog when it is open (a key write whose check found nothing).
void CloseParameterCheckLog(MainWindow& main);

// Wizards > Parameter Check (and the "CheckParameters" toolbar key): runs the check, sets
// ParameterCheckDone, shows the report in frmLog and makes that window 8 1/3 inches wide.
// When the user declines the question about unsaved forms nothing was checked, so
// ParameterCheckDone stays as it was; the log window still opens, with an empty text.
void ParameterCheckCommand(MainWindow& main);

}  // namespace corvane
