// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

#include <string>

#include "app/targets.h"

namespace corvane {

// frmConfirm: what the wizard has done and what is left to set by hand. It has no close
// button and only OK ends it.
class ConfirmDialog : public QDialog {
    Q_OBJECT
  public:
    ConfirmDialog(Family family, const std::string& makerName, QWidget* parent = nullptr);
    void centreOver(const QWidget* window);

  public slots:
    // Escape does not close it: the user reads it and presses OK.
    void reject() override {}
};

}  // namespace corvane
