// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/ui/key_link.h"

#include <QEvent>
#include <QMenu>
#include <QProgressBar>
#include <QStatusBar>
#include <QTimer>

#include "app/ui/app_state.h"
#include "app/ui/dialogs.h"
#include "app/ui/main_window.h"
#include "app/ui/settings.h"
#include "link/event_wait.h"
#include "link/ui/comm_box.h"
#include "link/ui/open_port_window.h"
#include "link/ui/practice_window.h"

namespace corvane {

// The link is a child of the window, so Qt deletes it with the window. reader_ is built on
// library_, which works only because library_ is declared before reader_ in the class. The USB
// lookup and the device list start as the system's own and can be replaced through their setters.
KeyLink::KeyLink(MainWindow& window)
    : QObject(&window),
      window_(window),
      tool_(new ToolProtocol(this)),
      reader_(library_),
      usbLookup_([] { return corvane::GetUsbPort(); }),
      deviceList_([] { return ListSerialDevices(); }) {
    // FindKeyLink looks the link up by this name, so the two must stay the same.
    setObjectName(QStringLiteral("KeyLink"));
    // Shown from the event loop, never from inside the exchange that ran into the loss.
    connect(tool_, &ToolProtocol::deviceLost, this, &KeyLink::onDeviceLost, Qt::QueuedConnection);
    // A direct connection, so the bar moves inside the transfer as each block arrives rather than
    // after it.
    connect(tool_, &ToolProtocol::blockTransferred, this, &KeyLink::showProgress);

    progress_ = new QProgressBar(window_.statusBar());
    progress_->setObjectName(QStringLiteral("prgKeyTransfer"));
    progress_->setAccessibleName(QStringLiteral("Key transfer progress"));
    progress_->setFormat(QStringLiteral("Block %v of %m"));
    // Wide enough for two-digit counts plus a 24-pixel margin, so the text does not clip as the
    // numbers grow.
    progress_->setMinimumWidth(
        progress_->fontMetrics().horizontalAdvance(QStringLiteral("Block 16 of 16")) + 24);
    progress_->hide();
    // As a permanent widget it sits at the right of the status bar and temporary messages do not
    // cover it.
    window_.statusBar()->addPermanentWidget(progress_);
}

KeyLink::~KeyLink() = default;

AppState& KeyLink::state() const {
    return window_.state();
}

Dialogs& KeyLink::dialogs() const {
    return window_.dialogs();
}

bool KeyLink::UseProgrammingTool() const {
    return state().options.UseProgrammingTool;
}

// The device is chosen again on every call from the options, so changing UseProgrammingTool
// switches between tool_ and reader_ at the next call.
KeyDevice& KeyLink::device() {
    if (UseProgrammingTool()) return *tool_;
    return reader_;
}

// For example, a lookup that finds port 3 gives port 3 and error 0; a lookup that fails with error
// 5 gives port 0 and error 5. The location is kept in both cases.
bool KeyLink::GetUsbPort() {
    const UsbPortLookup lookup = usbLookup_();
    usbPortNumber_ = lookup.found ? lookup.portNumber : 0;
    usbError_ = lookup.found ? 0 : lookup.error;
    usbLocation_ = lookup.systemLocation;
    return lookup.found;
}

bool KeyLink::portOpen() const {
    return UseProgrammingTool() ? tool_->isPortOpen() : reader_.connected();
}

// The firmware fields are copied only from the tool; in reader mode they keep their earlier
// values. The Datakey menu is enabled exactly when connected.
void KeyLink::setProgrammerConnected(bool connected) {
    state().ProgrammerConnected = connected;
    if (UseProgrammingTool()) {
        tool_->setProgrammerConnected(connected);
        state().FirmwareVersion = tool_->FirmwareVersion();
        state().FirmwareRevision = tool_->FirmwareRevision();
    }
    if (QAction* datakey = window_.action(QStringLiteral("mnuDatakey"))) {
        datakey->setEnabled(connected);
    }
}

QString KeyLink::portPath(int n) const {
    // Port 0 never maps to the practice path, because a zero practicePort_ means no practice
    // programmer.
    if (practicePort_ != 0 && n == practicePort_) return practicePath_;
    return PortPath(n);
}

void KeyLink::setPracticePort(int n, const QString& path) {
    practicePort_ = n;
    // Taking the practice away also drops its path, so a later port with the same number cannot
    // reach the old terminal.
    practicePath_ = n != 0 ? path : QString();
}

bool KeyLink::isUsbToolPort(int n) const {
    // A port number of 0 never matches, since usbPortNumber_ and practicePort_ are 0 when nothing
    // stands there.
    return n != 0 && (n == usbPortNumber_ || n == practicePort_);
}

// The practice check comes before the USB check, so if both hold the same number, panel 4 names
// the practice programmer.
void KeyLink::showPortPanel(int n, bool found) {
    portNumber_ = n;
    if (!found) {
        window_.setStatusPanelText(4, QStringLiteral("Port = ?"));
    } else if (practicePort_ != 0 && n == practicePort_) {
        window_.setStatusPanelText(4, QStringLiteral("Port = Practice Programmer"));
    } else if (n == usbPortNumber_) {
        window_.setStatusPanelText(4, QStringLiteral("USB Port = %1").arg(n));
    } else {
        window_.setStatusPanelText(4, QStringLiteral("Port = %1").arg(n));
    }
}

int KeyLink::OpenPort(int& n, const std::function<QPoint(const QSize&)>& place, QWidget* owner) {
    OpenPortWindow form(*this, owner ? owner : &window_);
    if (place) {
        form.adjustSize();
        form.move(place(form.frameGeometry().size()));
    } else {
        form.centreOver(&window_);
    }
    const int result = form.OpenPort(n);
    // portNumber_ takes whatever n the form left, even on failure. A search started with -1 leaves
    // the last port it tried.
    portNumber_ = n;
    return result;
}

void KeyLink::closeDevice() {
    if (UseProgrammingTool()) {
        tool_->close();
    } else {
        reader_.close();
    }
    state().ProgrammerConnected = false;
}

void KeyLink::shutDown() {
    // exiting_ is set before the device closes, so anything that reacts to the close already sees
    // that the run is ending.
    exiting_ = true;
    closeDevice();
}

void KeyLink::setProductionOpen(bool open) {
    productionOpen_ = open;
    // Ending production mode can carry out a window close that eventFilter held back.
    if (!open) closeWhenIdle();
}

bool KeyLink::eventFilter(QObject* watched, QEvent* event) {
    // Returning true keeps the window from ever seeing the close; closeAsked_ remembers it for
    // closeWhenIdle.
    if (watched == &window_ && event->type() == QEvent::Close && operationRunning()) {
        closeAsked_ = true;
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void KeyLink::closeWhenIdle() {
    if (!closeAsked_ || operationRunning()) return;
    closeAsked_ = false;
    // From the event loop, not from inside the command whose operation just ended. The close
    // asks its usual questions then, e.g. about an image the write did not put on the key.
    QTimer::singleShot(0, &window_, [this] { window_.close(); });
}

void KeyLink::onDeviceLost() {
    // The Retry dialog and OpenPort both run the event loop. A second deviceLost queued meanwhile
    // returns here without showing anything.
    if (handlingLoss_) return;
    handlingLoss_ = true;
    setProgrammerConnected(false);
    // Only the USB tool's own port means its cable came out; elsewhere the failed operation
    // has said what went wrong.
    if (isUsbToolPort(portNumber_)) {
        const DialogAnswer answer = dialogs().message(
            {QStringLiteral("USB Connection Error"),
             QStringLiteral("The USB cable is not connected to the Corvane Programming Tool. "
                            "Please check and reconnect the unit."),
             MessageIcon::Critical, DialogButtons::RetryCancel, DialogAnswer::Retry});
        if (answer == DialogAnswer::Retry) {
            int n = portNumber_;
            // Retry tries the same port again; OpenPort updates the connection state and the port
            // panel itself.
            OpenPort(n);
        }
    }
    handlingLoss_ = false;
}

void KeyLink::mnuPortSettings_Click() {
    // Only one port settings box exists at a time; a second click brings the open one forward.
    if (QWidget* open = window_.findChild<CommBox*>(QStringLiteral("frmCommBox"))) {
        open->raise();
        open->activateWindow();
        return;
    }
    auto* box = new CommBox(*this, &window_);
    box->adjustSize();
    const QRect area = window_.frameGeometry();
    box->move(area.x() + (area.width() - box->width()) / 2,
              area.y() + (area.height() - box->height()) / 2);
    box->show();
}

void KeyLink::mnuPortReconnect_Click() {
    tool_->close();
    setProgrammerConnected(false);
    // If no port is stored, -1 is used, which makes the open-port window search ports 1 to 4.
    int n = ReadNumberSetting(QStringLiteral("port"), QStringLiteral("portnum")).value_or(-1);
    OpenPort(n);
}

KeyLink* InstallKeyOperations(MainWindow& window) {
    auto* link = new KeyLink(window);
    window.setCommand(QStringLiteral("mnuDatakeyRead"), [link] { link->mnuDatakeyRead_Click(); });
    window.setCommand(QStringLiteral("mnuDatakeyWrite"), [link] { link->mnuDatakeyWrite_Click(); });
    window.setCommand(QStringLiteral("mnuDatakeyVerify"),
                      [link] { link->mnuDatakeyVerify_Click(); });
    window.setCommand(QStringLiteral("mnuDatakeyCompare"),
                      [link] { link->mnuDatakeyCompare_Click(); });
    window.setCommand(QStringLiteral("mnuProductionMode"),
                      [link] { link->mnuProductionMode_Click(); });
    window.setCommand(QStringLiteral("mnuPortSettings"), [link] { link->mnuPortSettings_Click(); });
    window.setCommand(QStringLiteral("mnuPortReconnect"),
                      [link] { link->mnuPortReconnect_Click(); });
    // Reconnect is for a port that opened but whose device did not answer.
    if (auto* portMenu = window.findChild<QMenu*>(QStringLiteral("mnuPortMenu"))) {
        // The enabled state is worked out each time the menu opens, because the connection state
        // changes without telling the menu.
        QObject::connect(portMenu, &QMenu::aboutToShow, link, [link, &window] {
            window.action(QStringLiteral("mnuPortReconnect"))
                ->setEnabled(link->UseProgrammingTool() && link->tool().isPortOpen() &&
                             !window.state().ProgrammerConnected);
        });
    }
    // The command stays disabled until the menu is first opened and decides otherwise.
    window.action(QStringLiteral("mnuPortReconnect"))->setEnabled(false);
    InstallPracticeProgrammer(*link);
    // Brings the Datakey menu and the firmware fields in line with the state the window already
    // holds.
    link->setProgrammerConnected(window.state().ProgrammerConnected);
    window.setStatusPanelText(4, QStringLiteral("Port = ?"));
    QObject::connect(window.keyPresentTimer(), &QTimer::timeout, link,
                     &KeyLink::tmrKeyPresent_Timer);
    // At the end of the run the reader's handle is given back.
    QObject::connect(&window, &MainWindow::exiting, link, &KeyLink::shutDown);
    // Without this filter, eventFilter never sees the window's close, and closing during a
    // transfer would go ahead.
    window.installEventFilter(link);
    return link;
}

KeyLink* FindKeyLink(const MainWindow& window) {
    // Only direct children are searched, under the name the constructor gives the link.
    return window.findChild<KeyLink*>(QStringLiteral("KeyLink"), Qt::FindDirectChildrenOnly);
}

}  // namespace corvane
