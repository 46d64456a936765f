// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/ui/comm_box.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

#include "app/ui/dialogs.h"
#include "app/ui/main_window.h"
#include "app/ui/plain_text.h"
#include "app/ui/settings.h"
#include "link/packets.h"
#include "link/ports.h"
#include "link/ui/key_link.h"

namespace corvane {

namespace {

// The value typed in the port box to ask for a search of ports 1 to 4 rather than one port;
// portNumber() accepts it alongside 1 to 32767.
constexpr int kSearch = -1;
// kColumnCount ends the enum, so it equals the number of list columns (4) and drives
// setColumnCount and the column-resize loop.
enum Column { kDeviceColumn, kDescriptionColumn, kUsbIdColumn, kPortColumn, kColumnCount };

// Each id is written as four zero-padded lowercase hex digits and the two are joined by a colon,
// so a vendor id of 0x1a would read "001a".
QString ToolUsbIds() {
    return QStringLiteral("%1:%2")
        .arg(kToolVendorId, 4, 16, QLatin1Char('0'))
        .arg(kToolProductId, 4, 16, QLatin1Char('0'));
}

// The settings key for the device a port number opens, e.g. 3 gives "port/path3"; cmdOK_Click
// removes it when the path is empty or the default.
QString PathKey(int n) {
    return QStringLiteral("port/path%1").arg(n);
}

}  // namespace

// The dialog is modeless and deletes itself when closed, so close() after a successful open also
// frees it.
CommBox::CommBox(KeyLink& link, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      link_(link) {
    setObjectName(QStringLiteral("frmCommBox"));
    setWindowTitle(QStringLiteral("Data Key Programmer Comm Port"));
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);

    auto* lblPort = new QLabel(QStringLiteral("COM"), this);
    lblPort->setObjectName(QStringLiteral("lblPort"));
    cmbPort_ = new QComboBox(this);
    cmbPort_->setObjectName(QStringLiteral("cmbPort"));
    // Editable with NoInsert: a typed number outside the list, such as 20 or -1, stays as edit
    // text and is never added as an item.
    cmbPort_->setEditable(true);
    cmbPort_->setInsertPolicy(QComboBox::NoInsert);
    cmbPort_->setAccessibleName(QStringLiteral("COM port number"));
    cmbPort_->setToolTip(QStringLiteral("A port number from 1, or -1 to search ports 1 to 4"));
    lblPort->setBuddy(cmbPort_);
    // Items are " 1" to " 16" with a leading space; findText and setEditText elsewhere use the
    // same form, and portNumber() trims it before parsing.
    for (int n = 1; n <= 16; ++n) cmbPort_->addItem(QStringLiteral(" %1").arg(n));

    auto* lblDevice = new QLabel(QStringLiteral("&Device:"), this);
    lblDevice->setObjectName(QStringLiteral("lblDevice"));
    txtDevice_ = new QLineEdit(this);
    txtDevice_->setObjectName(QStringLiteral("txtDevice"));
    txtDevice_->setAccessibleName(QStringLiteral("Device the port number opens"));
    lblDevice->setBuddy(txtDevice_);
    lblMapping_ = MakePlainLabel(new QLabel(this));
    lblMapping_->setObjectName(QStringLiteral("lblMapping"));
    lblMapping_->setWordWrap(true);

    auto* lblPorts = new QLabel(QStringLiteral("Serial &ports on this computer:"), this);
    lblPorts->setObjectName(QStringLiteral("lblPorts"));
    lstPorts_ = new QTreeWidget(this);
    lstPorts_->setObjectName(QStringLiteral("lstPorts"));
    lstPorts_->setAccessibleName(QStringLiteral("Serial ports on this computer"));
    lstPorts_->setRootIsDecorated(false);
    lstPorts_->setAllColumnsShowFocus(true);
    lstPorts_->setColumnCount(kColumnCount);
    lstPorts_->setHeaderLabels({QStringLiteral("Device"), QStringLiteral("Description"),
                                QStringLiteral("USB ID"), QStringLiteral("Port")});
    lblPorts->setBuddy(lstPorts_);
    const QFontMetrics metrics(font());
    lstPorts_->setMinimumSize(metrics.averageCharWidth() * 72, metrics.height() * 7);

    auto* cmdOK = new QPushButton(QStringLiteral("&OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setAutoDefault(false);
    auto* cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setAutoDefault(false);
    auto* cmdUSB = new QPushButton(QStringLiteral("&Search USB"), this);
    cmdUSB->setObjectName(QStringLiteral("cmdUSB"));
    // Enter runs the USB search; OK and Cancel are not auto-default, so focus on them does not
    // take Enter over.
    cmdUSB->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &CommBox::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdUSB, &QPushButton::clicked, this, &CommBox::cmdUSB_Click);
    // Runs on every edit, so the device field and mapping line follow the number while it is being
    // typed.
    connect(cmbPort_, &QComboBox::currentTextChanged, this, &CommBox::showMapping);
    connect(lstPorts_, &QTreeWidget::itemSelectionChanged, this, &CommBox::pickDevice);

    auto* portRow = new QHBoxLayout;
    portRow->addWidget(lblPort);
    portRow->addWidget(cmbPort_);
    portRow->addSpacing(12);
    portRow->addWidget(lblDevice);
    portRow->addWidget(txtDevice_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    buttons->addWidget(cmdUSB);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(portRow);
    layout->addWidget(lblMapping_);
    layout->addWidget(lblPorts);
    layout->addWidget(lstPorts_);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    refreshDeviceList();
    const int current = link_.portNumber();
    // A port the list does not start at (none open, or the practice programmer's made-up
    // number) leaves the stored port chosen rather than the first entry.
    const int stored =
        ReadNumberSetting(QStringLiteral("port"), QStringLiteral("portnum")).value_or(0);
    // An open port from 1 to 10 selects item current - 1, e.g. port 3 selects index 2, " 3";
    // otherwise a stored number from 1 to the item count (16) is used, and anything else, e.g. 20,
    // falls back to " 1".
    if (current >= 1 && current <= 10) {
        cmbPort_->setCurrentIndex(current - 1);
    } else {
        cmbPort_->setCurrentIndex(stored >= 1 && stored <= cmbPort_->count() ? stored - 1 : 0);
    }
    // Called directly because setCurrentIndex(0) on the already-current first item emits no text
    // change, which would leave the device field empty.
    showMapping();
}

// " 5" gives 5 and " -1" gives -1; "0", "40000" or "abc" give nothing.
std::optional<int> CommBox::portNumber() const {
    bool ok = false;
    const int n = cmbPort_->currentText().trimmed().toInt(&ok);
    if (!ok || !(n == kSearch || (n >= 1 && n <= 32767))) return std::nullopt;
    return n;
}

// The device field is editable only for a single port number; an invalid number clears both
// outputs, a search explains itself, and a number shows the device it opens.
void CommBox::showMapping() {
    const std::optional<int> n = portNumber();
    const bool one = n && *n != kSearch;
    txtDevice_->setEnabled(one);
    if (!n) {
        txtDevice_->clear();
        lblMapping_->setText(QString());
        return;
    }
    if (*n == kSearch) {
        txtDevice_->clear();
        lblMapping_->setText(QStringLiteral("-1 searches ports 1 to 4 for the programmer."));
        return;
    }
    const auto settings = OpenSettings();
    // A non-empty override means the number has a stored device path; otherwise PortPath gives the
    // number's default, as the label says.
    const QString path = PortPath(*n, *settings);
    txtDevice_->setText(path);
    lblMapping_->setText(
        PortPathOverride(*n, *settings).isEmpty()
            ? QStringLiteral("Port %1 opens %2, the default for its number.").arg(*n).arg(path)
            : QStringLiteral("Port %1 opens %2, as set before.").arg(*n).arg(path));
}

void CommBox::refreshDeviceList() {
    lstPorts_->clear();
    const auto settings = OpenSettings();
    // The port column stays blank when PortNumberOf returns 0, meaning no number opens that
    // device.
    for (const SerialDeviceEntry& device : link_.serialDevices()) {
        auto* item = new QTreeWidgetItem(lstPorts_);
        item->setText(kDeviceColumn, device.systemLocation);
        item->setText(kDescriptionColumn, device.description);
        item->setText(kUsbIdColumn, IsToolDevice(device)
                                        ? UsbIdText(device) + QStringLiteral(" (programming tool)")
                                        : UsbIdText(device));
        const int n = PortNumberOf(device.systemLocation, settings.get());
        item->setText(kPortColumn, n != 0 ? QString::number(n) : QString());
    }
    if (lstPorts_->topLevelItemCount() == 0) {
        auto* none = new QTreeWidgetItem(lstPorts_);
        none->setText(kDeviceColumn, QStringLiteral("(none found)"));
        // The placeholder row has no flags, so it cannot be selected and pickDevice never copies
        // "(none found)" as a path.
        none->setFlags(Qt::NoItemFlags);
    }
    for (int c = 0; c < kColumnCount; ++c) lstPorts_->resizeColumnToContents(c);
}

// Setting the port box text fires showMapping, which overwrites the device field, so the picked
// path is written only after the number.
void CommBox::pickDevice() {
    const QList<QTreeWidgetItem*> picked = lstPorts_->selectedItems();
    if (picked.isEmpty()) return;
    const QString path = picked.first()->text(kDeviceColumn);
    const std::optional<int> n = portNumber();
    if (!n || *n == kSearch) {
        // A device needs a number to be reached by: the one that opens it, else port 1.
        const int opens = picked.first()->text(kPortColumn).toInt();
        // A row with an empty port column parses as 0 and becomes " 1".
        cmbPort_->setEditText(QStringLiteral(" %1").arg(opens != 0 ? opens : 1));
    }
    txtDevice_->setText(path);
}

void CommBox::takeFocus(QWidget* control) {
    raise();
    activateWindow();
    control->setFocus();
}

// The list is refreshed first so the tool's device appears in it; a found number selects its item
// when listed, otherwise it is typed as edit text, e.g. 20.
void CommBox::cmdUSB_Click() {
    refreshDeviceList();
    if (link_.GetUsbPort()) {
        const int n = link_.UsbPortNumber();
        const int index = cmbPort_->findText(QStringLiteral(" %1").arg(n));
        if (index >= 0) {
            cmbPort_->setCurrentIndex(index);
        } else {
            cmbPort_->setEditText(QString::number(n));
        }
        return;
    }
    // Filling the number fires showMapping, which resets the device field, so the tool's location
    // is set after it.
    if (link_.usbError() == kUsbNoPortNumber && !link_.usbLocation().isEmpty()) {
        // The tool is there, but no number opens it yet: offer it for the number in the box.
        const std::optional<int> n = portNumber();
        const int number = n && *n != kSearch ? *n : 1;
        cmbPort_->setEditText(QStringLiteral(" %1").arg(number));
        txtDevice_->setText(link_.usbLocation());
        link_.dialogs().inform(
            QStringLiteral("USB Search"),
            QStringLiteral("Found the Corvane Programming Tool (USB %1) at %2.\r\nNo port number "
                           "opens it yet: press OK to open it as port %3.")
                .arg(ToolUsbIds(), link_.usbLocation())
                .arg(number),
            MessageIcon::Information);
        takeFocus(cmbPort_);
        return;
    }
    // There is no driver to install on Linux: what matters is the cable, the device's
    // permissions and the udev rule that gives them.
    link_.dialogs().inform(
        QStringLiteral("USB Search"),
        QStringLiteral("The Corvane Programming Tool was not found: no serial device with its USB "
                       "identifiers (%1) is connected.\r\n\r\nPlease check:\r\n"
                       "- the tool's USB cable, at both ends;\r\n"
                       "- that you may use the tool's serial device (usually as a member of the "
                       "dialout group);\r\n"
                       "- the udev rule for the tool: Corvane's package installs an example, "
                       "60-corvane-tool.rules, in share/doc/corvane/examples.")
            .arg(ToolUsbIds()),
        MessageIcon::Critical);
    takeFocus(cmbPort_);
}

// The number is checked first; a path is required to be absolute only for a single port, and an
// empty path stands for the number's default device.
void CommBox::cmdOK_Click() {
    const std::optional<int> n = portNumber();
    if (!n) {
        link_.dialogs().inform(QStringLiteral("COM Port Number Error"),
                               QStringLiteral("Port Number must be a valid number"),
                               MessageIcon::Critical);
        takeFocus(cmbPort_);
        return;
    }
    const QString path = txtDevice_->text().trimmed();
    if (*n != kSearch && !path.isEmpty() && !path.startsWith(QLatin1Char('/'))) {
        link_.dialogs().inform(
            QStringLiteral("Device Path Error"),
            QStringLiteral("The device must be given by its full path, such as /dev/ttyUSB0."),
            MessageIcon::Critical);
        takeFocus(txtDevice_);
        return;
    }
    // Any open port is closed and the programmer marked disconnected before a new one is tried.
    if (link_.portOpen()) {
        link_.tool().close();
        link_.setProgrammerConnected(false);
    }
    // The device chosen for the number is what the number opens from now on, but only if the
    // programmer answers there: otherwise the number keeps the device it had.
    std::optional<QString> previous;
    // The mapping is stored before the open attempt and written out, with the earlier value kept
    // in previous so a failed attempt can restore it exactly, including its absence.
    if (*n != kSearch) {
        auto settings = OpenSettings();
        if (settings->contains(PathKey(*n))) previous = settings->value(PathKey(*n)).toString();
        if (path.isEmpty() || path == DefaultPortPath(*n)) {
            settings->remove(PathKey(*n));
        } else {
            settings->setValue(PathKey(*n), path);
        }
        settings->sync();
    }
    // The value stored as "port/portnum" is taken from port after OpenPort, not from the box.
    int port = *n;
    const bool found = link_.OpenPort(port) == 0;
    auto settings = OpenSettings();
    // Success saves the number and closes the dialog, which deletes it, so nothing runs after the
    // return.
    if (found) {
        settings->setValue(QStringLiteral("port/portnum"), QString::number(port));
        settings->sync();
        close();
        return;
    }
    // Failure puts the number's mapping back as it was before the attempt.
    if (*n != kSearch) {
        if (previous) {
            settings->setValue(PathKey(*n), *previous);
        } else {
            settings->remove(PathKey(*n));
        }
        settings->sync();
    }
    // What the user chose stays in the box to be corrected.
    refreshDeviceList();
    showMapping();
    if (*n != kSearch) txtDevice_->setText(path);
    takeFocus(cmbPort_);
}

}  // namespace corvane
