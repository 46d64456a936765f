// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

#include "app/targets.h"

class QComboBox;

namespace corvane {

class HelpWindow;
class MainWindow;

// frmConfigTarget: chooses the default target monitor. OK stores the pair in the settings
// ("target"/"model" and "target"/"type") and closes; the caller decides whether the running
// program takes it too (only at the first start).
class TargetDialog : public QDialog {
    Q_OBJECT
  public:
    TargetDialog(int currentModel, QWidget* parent = nullptr);
    // Centres on a window's inner area, or on the screen when there is none.
    void centreOver(const QWidget* window);
    TargetId selection() const;
    bool confirmed() const { return confirmed_; }

    // The help window F1 opened while no main window was there to open it (the first start),
    // or null.
    HelpWindow* helpWindow() const { return help_; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void cmdOK_Click();

    QComboBox* cmbTarget_;
    HelpWindow* help_ = nullptr;
    bool confirmed_ = false;
};

// Commands that make, check, save or write an image need the target's family. In a run
// without a target this says so and offers the target dialog; false then.
bool RequireTarget(MainWindow& main);

}  // namespace corvane
