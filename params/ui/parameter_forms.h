// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

namespace corvane {

class MainWindow;
class ParameterForm;

// Binds the Set Parameters items and "Open All Forms" of the target's family to the parameter
// forms that exist; items whose forms are not there stay disabled.
void InstallParameterForms(MainWindow& main);

// Shows the form of that object name: brings it forward when it is open, otherwise makes it,
// loads it and places it by the active child window. nullptr when there is no such form.
ParameterForm* OpenParameterForm(MainWindow& main, std::string_view name);

// Opens the family's forms in the order that leaves unit data in front.
void OpenAllForms(MainWindow& main);

// Whether this build has a window for the form of that name.
bool HasParameterForm(std::string_view name);

}  // namespace corvane
