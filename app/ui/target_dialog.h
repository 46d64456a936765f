#pragma once

#include <QDialog>

#include "app/targets.h"

class QComboBox;

namespace corvane {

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

  private:
    void cmdOK_Click();

    QComboBox* cmbTarget_;
    bool confirmed_ = false;
};

}  // namespace corvane
