// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QWidget>

#include "app/ui/window_contract.h"

class QKeyEvent;
class QPlainTextEdit;
class QPushButton;

namespace corvane {

class AppState;
class MainWindow;

// frmKeyDump: all 512 bytes of the image in hexadecimal, following every change of it.
class HexDumpWindow : public QWidget, public WindowContract {
    Q_OBJECT
  public:
    explicit HexDumpWindow(AppState& state, QWidget* parent = nullptr);

    bool FormDirty() const override { return false; }
    void RefreshForm() override;
    WindowKind Kind() const override { return WindowKind::BufferView; }
    // The text as the program builds it, CR LF line breaks included.
    const QString& dumpText() const { return text_; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void cmdClose_Click();

    AppState& state_;
    QString text_;
    QPlainTextEdit* txtKeyContents_;
};

// The font of the dump: the system's fixed-pitch face, DejaVu Sans Mono where it exists.
QFont HexDumpFont();

// File > Display Data Buffer (Hex): opens the hex view at the top right of the window area,
// or brings it forward when it is open.
HexDumpWindow* ShowHexDumpWindow(MainWindow& window);

}  // namespace corvane
