// SPDX-License-Identifier: GPL-3.0-or-later
#include "keyimage/ui/checksum_dialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/ui/app_state.h"
#include "app/ui/main_window.h"
#include "keyimage/hex_dump.h"

namespace corvane {

// Builds a fixed-size dialog that shows the image's stored check value twice, in hexadecimal and
// in decimal. Both boxes are read-only, and OK only accepts the dialog.
ChecksumDialog::ChecksumDialog(const KeyImage& image, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmConfigCRC"));
    setWindowTitle(QStringLiteral("Data Buffer Checksum"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    // The value is read once, when the dialog is built, so the dialog does not follow later
    // changes to the image.
    const std::uint16_t value = StoredChecksum(image);
    auto makeBox = [this](const char* name, const std::string& text) {
        auto* box = new QLineEdit(QString::fromStdString(text), this);
        box->setObjectName(QString::fromLatin1(name));
        box->setReadOnly(true);
        // Five characters are enough for the decimal form of a 16-bit value, whose largest is
        // 65535, and the hex form needs at most four.
        box->setMaxLength(5);
        box->setAlignment(Qt::AlignRight);
        // The width is measured from six zeros in the box's own font plus 16 pixels, so both boxes
        // get the same width whatever their text.
        box->setFixedWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 16);
        return box;
    };
    txtHConfigCRC_ = makeBox("txtHConfigCRC", ChecksumHexText(value));
    txtDConfigCRC_ = makeBox("txtDConfigCRC", ChecksumDecimalText(value));

    auto* title = new QLabel(QStringLiteral("Data Buffer Checksum"), this);
    title->setObjectName(QStringLiteral("lblConfigCRC"));
    title->setAlignment(Qt::AlignCenter);
    auto* hex = new QLabel(QStringLiteral("Hex"), this);
    hex->setObjectName(QStringLiteral("lblHex"));
    auto* dec = new QLabel(QStringLiteral("Decimal"), this);
    dec->setObjectName(QStringLiteral("lblDecimal"));
    for (QLabel* l : {hex, dec}) l->setAlignment(Qt::AlignCenter);

    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setObjectName(QStringLiteral("cmdOk"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    // Row 0 holds the title across both columns, row 1 the two boxes, row 2 a caption under each
    // box, and row 3 the OK button across both columns.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(18, 14, 18, 14);
    grid->setHorizontalSpacing(18);
    grid->addWidget(title, 0, 0, 1, 2);
    grid->addWidget(txtHConfigCRC_, 1, 0, Qt::AlignCenter);
    grid->addWidget(txtDConfigCRC_, 1, 1, Qt::AlignCenter);
    grid->addWidget(hex, 2, 0);
    grid->addWidget(dec, 2, 1);
    grid->addWidget(ok, 3, 0, 1, 2, Qt::AlignCenter);
    // SetFixedSize pins the dialog to its layout's size hint, so the user cannot resize it.
    grid->setSizeConstraint(QLayout::SetFixedSize);
}

void ShowChecksumDialog(MainWindow& window) {
    ChecksumDialog dialog(window.state().KeyBuffer(), &window);
    // adjustSize runs before width and height are read, so the centring below uses the laid-out
    // size and not a default one.
    dialog.adjustSize();
    const QRect g = window.frameGeometry();
    // Example: a window frame at x 100 that is 800 wide and a dialog 200 wide give x = 100 + (800
    // - 200) / 2 = 400.
    dialog.move(g.x() + (g.width() - dialog.width()) / 2,
                g.y() + (g.height() - dialog.height()) / 2);
    // The dialog is modal and lives on the stack, so it is destroyed as soon as exec returns.
    dialog.exec();
}

}  // namespace corvane
