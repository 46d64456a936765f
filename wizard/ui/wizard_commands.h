// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace corvane {

class MainWindow;

// Binds Wizards > Parameter Setup to SetupWizardCommand.
void InstallWizard(MainWindow& main);

// Wizards > Parameter Setup: closes the parameter forms (asking before a modified image is
// dropped), prepares the image and runs frmWizard. Finish derives the image, shows frmConfirm
// and then opens all the family's forms on the result, marked modified. Cancel keeps the
// arrow answers already written into the image, with a fresh check value.
void SetupWizardCommand(MainWindow& main);

}  // namespace corvane
