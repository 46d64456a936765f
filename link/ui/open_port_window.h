// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

#include "app/ui/window_contract.h"

class QLabel;
class QPushButton;
class QTimer;

namespace corvane {

class KeyLink;

// frmOpenPort ("Open Datakey Port"): looks for the programmer on one port or searches ports
// 1 to 4, tells the outcome and waits for the user to acknowledge it. Not modal: the rest of
// the program stays live while it waits.
class OpenPortWindow : public QDialog, public WindowContract {
    Q_OBJECT
  public:
    OpenPortWindow(KeyLink& link, QWidget* parent = nullptr);

    // Opens port n (-1 searches 1 to 4) and probes it; 0 when the device answered. n becomes
    // the last port tried. Returns after the user has acknowledged the outcome; the caller
    // deletes the window.
    int OpenPort(int& n);
    // Probes the open port for the tool: 0 it answered, 1 no answer.
    int ztxOpenPort();

    // True once the outcome is shown and the window waits for the user.
    bool awaitingAcknowledgement() const { return awaiting_; }
    void centreOver(const QWidget* window);

  protected:
    // Closing through the title bar ends the wait as the button does.
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

  private:
    void setStatus(const QString& text);
    void searchingOn(int n);
    bool openToolPort(int n);
    // The "Open Port Error" status: what to do, then the device and why it did not open.
    QString openPortErrorText(int n);
    void waitPortOpenDelay();
    void waitForAcknowledgement();

    KeyLink& link_;
    QLabel* lblStatus_;
    QLabel* picCheckMark_;
    QLabel* picExclamation_;
    QPushButton* cmdExit_;
    QTimer* tmrPortOpenDelay_;
    bool acknowledged_ = false;
    bool delayElapsed_ = false;
    bool awaiting_ = false;
};

}  // namespace corvane
