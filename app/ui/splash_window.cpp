// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/splash_window.h"

#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include "app/ui/icons.h"
#include "app/ui/wait.h"
#include "app/version.h"

namespace corvane {

SplashWindow::SplashWindow(const QString& targetName, const QString& makerName, int intervalMs,
                           QWidget* parent)
    // Not flagged to stay on top: a window manager would then keep it above the windows and
    // messages of start-up too (they are the splash window's own, so they go above it).
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint),
      targetName_(targetName),
      makerName_(makerName) {
    setObjectName(QStringLiteral("frmSplash"));
    // The size is fixed because paintEvent places everything at fixed coordinates within 540 by
    // 280.
    setFixedSize(540, 280);
    tmrSplash_ = new QTimer(this);
    tmrSplash_->setObjectName(QStringLiteral("tmrSplash"));
    tmrSplash_->setInterval(intervalMs);
    // Single-shot, so isActive() turns false once it fires. timerRunning and waitForTimer depend
    // on that.
    tmrSplash_->setSingleShot(true);
    // A coarse timer may end a one-second wait 50 ms early; the splash keeps its full time.
    tmrSplash_->setTimerType(Qt::PreciseTimer);
}

void SplashWindow::startTimer() {
    tmrSplash_->start();
}
bool SplashWindow::timerRunning() const {
    return tmrSplash_->isActive();
}

void SplashWindow::waitForTimer() {
    // The wait ends when the timer is no longer active, so a timer never started returns at once.
    // The limit passed is the interval plus 5000 ms, 6000 for the default 1000.
    WaitUntil([this] { return !tmrSplash_->isActive(); }, tmrSplash_->interval() + 5000);
}

void SplashWindow::centreOnScreen() {
    // screen() may be null, and then the window keeps its position.
    if (const QScreen* s = screen()) {
        const QRect area = s->availableGeometry();
        // Subtracting the widget's own centre puts its middle on the free area's middle. For a
        // 1920x1040 area at 0,0 (centre 959,519) and 540x280 (centre 269,139), the window moves to
        // 690,380.
        move(area.center() - rect().center());
    }
}

void SplashWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A vertical gradient that runs from the top edge to the bottom edge.
    QLinearGradient bg(0, 0, 0, height());
    bg.setColorAt(0, QColor(44, 62, 84));
    bg.setColorAt(1, QColor(24, 34, 48));
    p.fillRect(rect(), bg);
    p.setPen(QColor(110, 140, 170));
    // Shrunk by one pixel so the outlined border lies inside the widget on the right and bottom
    // edges too.
    p.drawRect(rect().adjusted(0, 0, -1, -1));

    // The 120-pixel logo spans x 28 to 148, which is why the text boxes below start at x 170 and
    // 172.
    p.drawPixmap(28, 40, LogoPixmap(120));

    QFont title = font();
    title.setPointSizeF(28);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    // Each text box ends 20 pixels short of the right edge: x 170 plus width - 190.
    p.drawText(QRect(170, 40, width() - 190, 50), Qt::AlignLeft | Qt::AlignVCenter,
               QString::fromUtf8(kProductName));

    QFont body = font();
    body.setPointSizeF(10.5);
    p.setFont(body);
    p.setPen(QColor(200, 215, 230));
    QString version = QStringLiteral("Version %1.%2").arg(kVersionMajor).arg(kVersionMinor);
    // The revision is shown only when it is non-zero: 2 and 1 with revision 0 read "Version 2.1",
    // with revision 3 "Version 2.1.3".
    if (kVersionRevision != 0) version += QStringLiteral(".%1").arg(kVersionRevision);
    p.drawText(QRect(172, 92, width() - 192, 22), Qt::AlignLeft | Qt::AlignVCenter, version);
    p.drawText(QRect(172, 116, width() - 192, 22), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Data Key programming for cabinet monitors"));
    p.setPen(QColor(240, 200, 90));
    p.drawText(QRect(172, 146, width() - 192, 22), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Target = ") + targetName_);

    p.setPen(QColor(160, 180, 200));
    QFont small = font();
    small.setPointSizeF(9);
    p.setFont(small);
    // Both texts use the same box, so the maker name sits at the left and "Loading..." at the
    // right of one line.
    p.drawText(QRect(24, 236, width() - 48, 20), Qt::AlignLeft | Qt::AlignVCenter, makerName_);
    p.drawText(QRect(24, 236, width() - 48, 20), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("Loading..."));
}

}  // namespace corvane
