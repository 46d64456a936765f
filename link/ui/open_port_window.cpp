// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/ui/open_port_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "app/ui/icons.h"
#include "app/ui/main_window.h"
#include "app/ui/plain_text.h"
#include "app/ui/wait.h"
#include "link/event_wait.h"
#include "link/ports.h"
#include "link/result_codes.h"
#include "link/ui/key_link.h"

namespace corvane {

namespace {

constexpr int kSearchPorts = 4;

}  // namespace

OpenPortWindow::OpenPortWindow(KeyLink& link, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      link_(link) {
    setObjectName(QStringLiteral("frmOpenPort"));
    setWindowTitle(QStringLiteral("Open Datakey Port"));
    setModal(false);

    picCheckMark_ = new QLabel(this);
    picCheckMark_->setObjectName(QStringLiteral("picCheckMark"));
    picCheckMark_->setPixmap(CheckMarkPixmap(32));
    picCheckMark_->setAccessibleName(QStringLiteral("Found"));
    picCheckMark_->hide();
    picExclamation_ = new QLabel(this);
    picExclamation_->setObjectName(QStringLiteral("picExclamation"));
    picExclamation_->setPixmap(ExclamationPixmap(32));
    picExclamation_->setAccessibleName(QStringLiteral("Not found"));
    picExclamation_->hide();

    lblStatus_ = MakePlainLabel(new QLabel(this));
    lblStatus_->setObjectName(QStringLiteral("lblStatus"));
    lblStatus_->setWordWrap(true);
    // The window is as wide as its longest caption needs, so that no window manager cuts
    // the caption short ("Searching for Data K... - ERROR!"): a bold title font, the icon
    // and the title bar's buttons beside it.
    QFont title = font();
    title.setBold(true);
    const int caption = QFontMetrics(title).horizontalAdvance(
                            QStringLiteral("Searching for Data Key Programmer - ERROR!")) *
                            6 / 5 +
                        120;
    lblStatus_->setMinimumSize(std::max(330, caption - 80), 64);
    lblStatus_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The label's words are what a screen reader says; what it is goes in the description.
    lblStatus_->setAccessibleDescription(QStringLiteral("Status"));

    cmdExit_ = new QPushButton(QStringLiteral("&Okay"), this);
    cmdExit_->setObjectName(QStringLiteral("cmdExit"));
    cmdExit_->setDefault(true);
    cmdExit_->setAutoDefault(true);
    connect(cmdExit_, &QPushButton::clicked, this, [this] {
        acknowledged_ = true;
        events::WakeWaiters();
    });

    tmrPortOpenDelay_ = new QTimer(this);
    tmrPortOpenDelay_->setObjectName(QStringLiteral("tmrPortOpenDelay"));
    tmrPortOpenDelay_->setSingleShot(true);
    connect(tmrPortOpenDelay_, &QTimer::timeout, this, [this] {
        delayElapsed_ = true;
        events::WakeWaiters();
    });

    auto* pictures = new QVBoxLayout;
    pictures->addWidget(picCheckMark_);
    pictures->addWidget(picExclamation_);
    pictures->addStretch();
    auto* top = new QHBoxLayout;
    top->addLayout(pictures);
    top->addWidget(lblStatus_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdExit_);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void OpenPortWindow::centreOver(const QWidget* window) {
    adjustSize();
    if (!window) return;
    const QRect area = window->frameGeometry();
    move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
}

void OpenPortWindow::closeEvent(QCloseEvent* event) {
    // The window goes when OpenPort is done with it; until then closing acknowledges.
    acknowledged_ = true;
    events::WakeWaiters();
    event->ignore();
}

void OpenPortWindow::reject() {
    // Esc: the button is also the cancel button.
    acknowledged_ = true;
    events::WakeWaiters();
}

void OpenPortWindow::setStatus(const QString& text) {
    lblStatus_->setText(text);
}

void OpenPortWindow::searchingOn(int n) {
    setStatus(
        QStringLiteral("Searching for Data Key Programmer on Comm Port %1\n\nPlease wait.").arg(n));
    QCoreApplication::processEvents();
}

QString OpenPortWindow::openPortErrorText(int n) {
    const QString path = link_.portPath(n);
    const QString why = PortOpenFailureReason(path, link_.tool().portErrorText());
    if (link_.isUsbToolPort(n)) {
        // The tool's own device gone is what "not plugged in" already says.
        const QString text = QStringLiteral("USB Corvane Programmer is not plugged in.");
        return QFileInfo::exists(path)
                   ? text + QStringLiteral("\n") + path + QStringLiteral(": ") + why
                   : text;
    }
    return QStringLiteral("Please select a valid COM port and try again.\n") + path +
           QStringLiteral(": ") + why;
}

bool OpenPortWindow::openToolPort(int n) {
    return link_.tool().openPort(link_.portPath(n));
}

void OpenPortWindow::waitPortOpenDelay() {
    const int interval = link_.tool().timing().portOpenDelayMs;
    delayElapsed_ = false;
    tmrPortOpenDelay_->setInterval(interval);
    tmrPortOpenDelay_->start();
    // The timer fires within its interval; the margin only guards against a stalled clock.
    events::WaitUntil([this] { return delayElapsed_; }, interval + 5000);
    tmrPortOpenDelay_->stop();
}

int OpenPortWindow::ztxOpenPort() {
    return link_.tool().ztxOpenPort();
}

void OpenPortWindow::waitForAcknowledgement() {
    awaiting_ = true;
    cmdExit_->setFocus();
    // The user decides how long this takes; everything else keeps running meanwhile.
    events::WaitUntil([this] { return acknowledged_; }, -1);
    awaiting_ = false;
}

int OpenPortWindow::OpenPort(int& n) {
    int result = 1;
    acknowledged_ = false;
    const bool tool = link_.UseProgrammingTool();
    BusyCursor cursor;
    setWindowTitle(QStringLiteral("Searching for Data Key Programmer"));
    show();
    QCoreApplication::processEvents();

    if (n == -1) {
        for (int k = 1; k <= kSearchPorts && result != 0; ++k) {
            n = k;
            searchingOn(k);
            if (tool) {
                // A port left open by an earlier round is closed first, or no later round
                // could open its own port and the search would probe nothing more.
                link_.tool().close();
                if (openToolPort(k)) {
                    waitPortOpenDelay();
                    result = ztxOpenPort();
                }
            } else {
                result = link_.reader().open({k, PortPathOverride(k).toStdString()});
            }
        }
    } else {
        searchingOn(n);
        if (tool) {
            if (!openToolPort(n)) {
                cursor.restore();
                setWindowTitle(QStringLiteral("Open Port Error"));
                setStatus(openPortErrorText(n));
                picExclamation_->show();
                link_.setProgrammerConnected(false);
                link_.showPortPanel(n, false);
                waitForAcknowledgement();
                hide();
                return 1;
            }
            waitPortOpenDelay();
            result = ztxOpenPort();
        } else {
            result = link_.reader().open({n, PortPathOverride(n).toStdString()});
        }
    }
    cursor.restore();

    if (result == 0) {
        setWindowTitle(QStringLiteral("Searching for Data Key Programmer"));
        picCheckMark_->show();
        link_.setProgrammerConnected(true);
        cmdExit_->setText(QStringLiteral("OK"));
        if (n != 0 && n == link_.practicePort()) {
            // The practice programmer's number is made up for the run: its name says more.
            setStatus(QStringLiteral("Found Data Key Programmer on Practice Programmer"));
        } else {
            setStatus(link_.isUsbToolPort(n)
                          ? QStringLiteral("Found Data Key Programmer on USB Comm Port %1").arg(n)
                          : QStringLiteral("Found Data Key Programmer on Comm Port %1").arg(n));
        }
        link_.showPortPanel(n, true);
    } else {
        setWindowTitle(QStringLiteral("Searching for Data Key Programmer - ERROR!"));
        setStatus(
            QStringLiteral("Cannot find the Data Key Programmer.\nPlease connect the Data "
                           "Key Programmer to a valid Comm port and try again."));
        picExclamation_->show();
        link_.setProgrammerConnected(false);
        link_.showPortPanel(n, false);
    }
    waitForAcknowledgement();
    hide();
    return result;
}

}  // namespace corvane
