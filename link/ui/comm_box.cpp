#include "link/ui/comm_box.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/ui/dialogs.h"
#include "app/ui/main_window.h"
#include "app/ui/settings.h"
#include "link/packets.h"
#include "link/ui/key_link.h"

namespace corvane {

CommBox::CommBox(KeyLink& link, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), link_(link) {
    setObjectName(QStringLiteral("frmCommBox"));
    setWindowTitle(QStringLiteral("Data Key Programmer Comm Port"));
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);

    auto* lblPort = new QLabel(QStringLiteral("COM"), this);
    lblPort->setObjectName(QStringLiteral("lblPort"));
    cmbPort_ = new QComboBox(this);
    cmbPort_->setObjectName(QStringLiteral("cmbPort"));
    cmbPort_->setEditable(true);
    cmbPort_->setInsertPolicy(QComboBox::NoInsert);
    cmbPort_->setAccessibleName(QStringLiteral("COM port number"));
    lblPort->setBuddy(cmbPort_);
    for (int n = 1; n <= 16; ++n) cmbPort_->addItem(QStringLiteral(" %1").arg(n));
    const int current = link_.portNumber();
    cmbPort_->setCurrentIndex(current >= 1 && current <= 10 ? current - 1 : 0);

    auto* cmdOK = new QPushButton(QStringLiteral("&OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setAutoDefault(false);
    auto* cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setAutoDefault(false);
    auto* cmdUSB = new QPushButton(QStringLiteral("&Search USB"), this);
    cmdUSB->setObjectName(QStringLiteral("cmdUSB"));
    cmdUSB->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &CommBox::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdUSB, &QPushButton::clicked, this, &CommBox::cmdUSB_Click);

    auto* portRow = new QHBoxLayout;
    portRow->addWidget(lblPort);
    portRow->addWidget(cmbPort_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    buttons->addWidget(cmdUSB);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(portRow);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CommBox::cmdUSB_Click() {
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
    link_.dialogs().inform(QStringLiteral("USB Search"),
                           QString::fromStdString(RegErrorText(link_.usbError())) +
                               QStringLiteral(" Error=") + QString::number(link_.usbError()),
                           MessageIcon::Critical);
}

void CommBox::cmdOK_Click() {
    const QString text = cmbPort_->currentText().trimmed();
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok || n < 1 || n > 32767) {
        link_.dialogs().inform(QStringLiteral("COM Port Number Error"),
                               QStringLiteral("Port Number must be a valid number"),
                               MessageIcon::Critical);
        cmbPort_->setFocus();
        return;
    }
    if (link_.portOpen()) {
        link_.tool().close();
        link_.setProgrammerConnected(false);
    }
    int port = n;
    if (link_.OpenPort(port) == 0) {
        auto settings = OpenSettings();
        settings->setValue(QStringLiteral("port/portnum"), QString::number(port));
        settings->sync();
        close();
        return;
    }
    cmbPort_->setFocus();
}

}  // namespace corvane
