// SPDX-License-Identifier: GPL-3.0-or-later
#include "wizard/ui/confirm_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/ui/icons.h"
#include "wizard/ui/res_strings.h"

namespace corvane {

// CustomizeWindowHint with only WindowTitleHint gives a title bar without close, minimise or
// maximise buttons, so OK is the button that closes the dialog.
ConfirmDialog::ConfirmDialog(Family family, const std::string& makerName, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("frmConfirm"));
    auto* root = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    root->addLayout(row);
    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("picConfirm"));
    picture->setPixmap(CheckMarkPixmap(48));
    picture->setAlignment(Qt::AlignTop);
    row->addWidget(picture);
    auto* col = new QVBoxLayout;
    row->addLayout(col, 1);
    auto* text = new QLabel(this);
    text->setObjectName(QStringLiteral("lblConfirm"));
    text->setTextFormat(Qt::PlainText);
    text->setStyleSheet(QStringLiteral("color: black;"));
    // The Rpn family gets the 10400 chain, which lists only Permissives and Unit Data. Every other
    // family gets the longer 10100 chain.
    SetTag(text, family == Family::Rpn ? 10400 : 10100);
    col->addWidget(text);
    auto* warning = new QLabel(this);
    warning->setObjectName(QStringLiteral("lblWarning"));
    warning->setTextFormat(Qt::PlainText);
    warning->setStyleSheet(QStringLiteral("color: red;"));
    SetTag(warning, 10110);
    col->addSpacing(10);
    col->addWidget(warning);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton(this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setAccessibleName(QStringLiteral("OK"));
    ok->setDefault(true);
    SetTag(ok, 10300);
    buttons->addWidget(ok);
    buttons->addStretch();
    root->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    // Runs after every widget has been created and tagged, so each tagged label and button is in
    // place when the texts are loaded.
    LoadResStrings(this, makerName);
    setWindowTitle(ResString(10000, makerName) + QStringLiteral(" - Corvane Setup Wizard"));
    setModal(true);
}

// adjustSize comes first so that width() and height() fit the loaded texts. A 400x200 dialog over
// a window frame at (100,100) of size 900x620 moves to (350,310). A null window leaves the
// position unchanged.
void ConfirmDialog::centreOver(const QWidget* window) {
    adjustSize();
    if (!window) return;
    const QRect g = window->frameGeometry();
    move(g.x() + (g.width() - width()) / 2, g.y() + (g.height() - height()) / 2);
}

}  // namespace corvane
