// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

#include <optional>

#include "app/ui/window_contract.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace corvane {

class KeyLink;

// frmCommBox ("Data Key Programmer Comm Port"), Setup > Port > Settings: picks the
// programmer's port, opens it, and stores it as "portnum" when the device answers there.
// Ports are numbers; the dialog shows which device a number opens, lists the serial devices
// the system has, and lets the user pick one or type a path, which becomes that number's
// mapping (settings "port/path<n>") once the programmer answers on it.
class CommBox : public QDialog, public WindowContract {
    Q_OBJECT
  public:
    CommBox(KeyLink& link, QWidget* parent = nullptr);

    void cmdOK_Click();
    void cmdUSB_Click();
    // Lists the system's serial devices again.
    void refreshDeviceList();

  private:
    // The number in the port box: 1 to 32767, or -1 for a search; nothing otherwise.
    std::optional<int> portNumber() const;
    void showMapping();
    void pickDevice();
    // A message box hands the focus to the main window; the dialog takes it back.
    void takeFocus(QWidget* control);

    KeyLink& link_;
    QComboBox* cmbPort_;
    QLineEdit* txtDevice_;
    QLabel* lblMapping_;
    QTreeWidget* lstPorts_;
};

}  // namespace corvane
