// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

#include "keyimage/key_image.h"

class QLineEdit;

namespace corvane {

class MainWindow;

// frmConfigCRC: the check value stored in the image, in hexadecimal and decimal.
class ChecksumDialog : public QDialog {
    Q_OBJECT
  public:
    explicit ChecksumDialog(const KeyImage& image, QWidget* parent = nullptr);

  private:
    QLineEdit* txtHConfigCRC_;
    QLineEdit* txtDConfigCRC_;
};

// File > Show Buffer Checksum: the dialog, modal, centred on the main window.
void ShowChecksumDialog(MainWindow& window);

}  // namespace corvane
