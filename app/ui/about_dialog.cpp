// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/about_dialog.h"

#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QSettings>
#include <QVBoxLayout>

#include "app/ui/icons.h"
#include "app/ui/plain_text.h"
#include "app/version.h"

namespace corvane {

// The lines are joined with CR LF, with none after the last. Empty maker fields still keep their
// lines, so the maker block always has the same number of lines.
QString AboutText(const AboutInfo& info) {
    auto q = [](const std::string& s) { return QString::fromStdString(s); };
    QString version = QStringLiteral("%1.%2").arg(kVersionMajor).arg(kVersionMinor);
    // A revision of 0 leaves the version as major.minor.
    if (kVersionRevision != 0) version += QStringLiteral(".%1").arg(kVersionRevision);
    QStringList lines;
    lines << QStringLiteral("Corvane, Version ") + version << QString()
          << QStringLiteral("Target = ") + info.targetName << QString();
    // Each firmware byte is read as two nibbles: a version of 0x12 shows as "12" and a revision of
    // 0x12 shows as "1.2".
    if (info.showFirmware) {
        lines << QStringLiteral("Programmer Firmware Version = %1%2")
                     .arg(info.firmwareVersion >> 4)
                     .arg(info.firmwareVersion & 0x0F)
              << QStringLiteral("Programmer Firmware Revision = %1.%2")
                     .arg(info.firmwareRevision >> 4)
                     .arg(info.firmwareRevision & 0x0F)
              << QString();
    }
    const MakerInfo& m = info.maker;
    lines << q(m.name) << q(m.addressLine1) << q(m.addressLine2) << QString() << q(m.telephone)
          << q(m.fax) << q(m.email) << q(m.webAddress) << QString()
          << QStringLiteral("Visit our web site for software updates.");
    return lines.join(QStringLiteral("\r\n"));
}

// Starts from the defaults and overwrites only the keys present under [maker]. A key that is
// present with an empty value replaces its default with an empty string. A missing file gives the
// defaults unchanged.
MakerInfo LoadMakerInfo(const QString& iniPath) {
    MakerInfo info = DefaultMakerInfo();
    if (!QFileInfo::exists(iniPath)) return info;
    QSettings ini(iniPath, QSettings::IniFormat);
    auto read = [&ini](const char* key, std::string& field) {
        const QString k = QStringLiteral("maker/") + QString::fromLatin1(key);
        if (ini.contains(k)) field = ini.value(k).toString().toStdString();
    };
    read("name", info.name);
    read("address1", info.addressLine1);
    read("address2", info.addressLine2);
    read("telephone", info.telephone);
    read("fax", info.fax);
    read("email", info.email);
    read("web", info.webAddress);
    return info;
}

AboutDialog::AboutDialog(const AboutInfo& info, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About ") + QString::fromUtf8(kProductName));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    auto* logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("picLogo"));
    logo->setPixmap(LogoPixmap(96));
    logo->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    auto* name = MakePlainLabel(new QLabel(QString::fromStdString(info.maker.name), this));
    name->setObjectName(QStringLiteral("lblMaker"));
    QFont nameFont = name->font();
    // The maker's name is drawn in bold at 1.3 times the label's size and wraps within 150 pixels
    // beside the logo.
    nameFont.setPointSizeF(nameFont.pointSizeF() * 1.3);
    nameFont.setBold(true);
    name->setFont(nameFont);
    name->setAlignment(Qt::AlignHCenter);
    name->setWordWrap(true);
    name->setMaximumWidth(150);

    auto* about = new QLabel(this);
    about->setObjectName(QStringLiteral("lblAbout"));
    about->setTextFormat(Qt::PlainText);
    // The label keeps the program's CR LF text; Qt breaks lines at the LF.
    QString shown = AboutText(info);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    about->setText(shown);
    QFont bold = about->font();
    bold.setBold(true);
    about->setFont(bold);

    auto* left = new QVBoxLayout;
    left->addWidget(logo);
    left->addWidget(name);
    left->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(18, 18, 24, 18);
    layout->setSpacing(20);
    layout->addLayout(left);
    layout->addWidget(about, 1);
    // SetFixedSize makes the dialog take its layout's size, so it follows the text and the user
    // cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Clicks on the labels reach eventFilter, so a click on any part of the box closes it, not
    // only a click on the bare dialog.
    for (QLabel* l : {logo, name, about}) l->installEventFilter(this);
}

void AboutDialog::centreOver(const QWidget* window) {
    // adjustSize comes first so that width() and height() are the final size; with no window the
    // dialog is only sized. For example, a window at x 100 that is 800 wide, with a dialog 400
    // wide, puts the dialog at x 300.
    adjustSize();
    if (!window) return;
    const QRect g = window->frameGeometry();
    move(g.x() + (g.width() - width()) / 2, g.y() + (g.height() - height()) / 2);
}

void AboutDialog::mousePressEvent(QMouseEvent* event) {
    QDialog::mousePressEvent(event);
    // Any mouse button closes the box with the Accepted result, after the base class has seen the
    // press.
    accept();
}

bool AboutDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        accept();
        // Returning true keeps the press away from the label itself.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace corvane
