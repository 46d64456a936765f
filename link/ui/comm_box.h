#pragma once

#include <QDialog>

#include "app/ui/window_contract.h"

class QComboBox;
class QPushButton;

namespace corvane {

class KeyLink;

// frmCommBox ("Data Key Programmer Comm Port"), Setup > Port > Settings: picks the
// programmer's port, opens it, and stores it as "portnum" when the device answers there.
class CommBox : public QDialog, public WindowContract {
    Q_OBJECT
  public:
    CommBox(KeyLink& link, QWidget* parent = nullptr);

    void cmdOK_Click();
    void cmdUSB_Click();

  private:
    KeyLink& link_;
    QComboBox* cmbPort_;
};

}  // namespace corvane
