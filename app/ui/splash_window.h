// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QWidget>

#include "app/ui/window_contract.h"

class QTimer;

namespace corvane {

// frmSplash: shown while the main window is prepared. Its timer tmrSplash runs once for the
// given interval and switches itself off when it fires.
class SplashWindow : public QWidget, public WindowContract {
    Q_OBJECT
  public:
    SplashWindow(const QString& targetName, const QString& makerName, int intervalMs = 1000,
                 QWidget* parent = nullptr);

    void startTimer();
    bool timerRunning() const;
    // Waits, keeping the windows responsive, until the timer has fired.
    void waitForTimer();
    void centreOnScreen();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString targetName_;
    QString makerName_;
    QTimer* tmrSplash_;
};

}  // namespace corvane
