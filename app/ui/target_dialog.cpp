// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/target_dialog.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "app/ui/app_state.h"
#include "app/ui/dialogs.h"
#include "app/ui/help_window.h"
#include "app/ui/main_window.h"
#include "app/ui/settings.h"
#include "link/install_paths.h"

namespace corvane {

// The combo's entries follow kTargetDialogEntries in order, so TargetDialogIndex turns a model
// into a combo index and TargetDialogSelection turns the index back into a model and type.
TargetDialog::TargetDialog(int currentModel, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmConfigTarget"));
    setWindowTitle(QStringLiteral("Configure Target Monitor"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    auto* text = new QLabel(QStringLiteral("The default target monitor type needs to be specified "
                                           "once following Corvane installation."),
                            this);
    text->setObjectName(QStringLiteral("lblText(0)"));
    text->setWordWrap(true);

    auto* label2 = new QLabel(QStringLiteral("Target Monitor"), this);
    label2->setObjectName(QStringLiteral("Label2"));
    cmbTarget_ = new QComboBox(this);
    cmbTarget_->setObjectName(QStringLiteral("cmbTarget"));
    cmbTarget_->setEditable(false);
    for (const TargetDialogEntry& entry : kTargetDialogEntries) {
        cmbTarget_->addItem(
            QString::fromLatin1(entry.text.data(), static_cast<int>(entry.text.size())));
    }
    cmbTarget_->setCurrentIndex(TargetDialogIndex(currentModel));
    label2->setBuddy(cmbTarget_);

    auto* label1 = new QLabel(QStringLiteral("The target can also be supplied or changed in a "
                                             "command line option using the format: "
                                             "/target=model"),
                              this);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->setWordWrap(true);

    auto* notice = new QGroupBox(this);
    notice->setObjectName(QStringLiteral("fraNotice"));
    auto* label4 = new QLabel(QStringLiteral("Changes to the Target Monitor setting will be "
                                             "applied the next time that the Corvane program is "
                                             "launched."),
                              notice);
    label4->setObjectName(QStringLiteral("Label4"));
    label4->setWordWrap(true);
    auto* noticeLayout = new QVBoxLayout(notice);
    noticeLayout->addWidget(label4);

    auto* ok = new QPushButton(QStringLiteral("&Ok"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setDefault(true);
    ok->setAutoDefault(true);
    connect(ok, &QPushButton::clicked, this, &TargetDialog::cmdOK_Click);

    auto* row = new QHBoxLayout;
    row->addWidget(label2);
    row->addWidget(cmbTarget_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addSpacing(6);
    layout->addLayout(row);
    layout->addSpacing(6);
    layout->addWidget(label1);
    layout->addWidget(notice);
    layout->addLayout(buttons);
    // The width is fixed first so the word-wrapped labels take their heights from 420 pixels;
    // adjustSize then fits the height, and setFixedSize locks both.
    setFixedWidth(420);
    adjustSize();
    setFixedSize(size());
}

TargetId TargetDialog::selection() const {
    return TargetDialogSelection(cmbTarget_->currentIndex());
}

void TargetDialog::centreOver(const QWidget* window) {
    QRect area;
    if (window) {
        area = QRect(window->pos(), window->size());
    } else if (const QScreen* screen = this->screen()) {
        area = screen->availableGeometry();
    }
    // With a null window the dialog's own screen is used, and with no valid area the dialog stays
    // where it is. For example, a 1920x1040 area and a 420x200 dialog give an offset of x = 750, y
    // = 420 from the area's corner.
    if (area.isValid()) {
        move(area.x() + qRound((area.width() - width()) / 2.0),
             area.y() + qRound((area.height() - height()) / 2.0));
    }
}

void TargetDialog::keyPressEvent(QKeyEvent* event) {
    // Once the main window is up its F1 reaches every window first; at the first start there
    // is none yet, and the topic comes from the help file of the family being chosen.
    if (event->key() != Qt::Key_F1 || event->modifiers() != Qt::NoModifier) {
        QDialog::keyPressEvent(event);
        return;
    }
    // The help file follows the model selected in the combo now, not the model the dialog opened
    // with, so changing the selection changes the file.
    const std::string_view file = HelpFileName(FamilyOf(selection().model));
    const QString path =
        RuntimeDataPath(QString::fromLatin1(file.data(), static_cast<qsizetype>(file.size())));
    // The help window is made on the first F1 and owned by the dialog; later presses reuse it.
    if (!help_) {
        help_ = new HelpWindow(this);
        help_->setWindowFlag(Qt::Window);
    }
    // A file is loaded only when it differs from the one already shown; if loading fails, F1 does
    // nothing more.
    if (help_->fileName() != path && !help_->load(path)) return;
    // The topic is looked up by the dialog's object name, frmConfigTarget.
    help_->showTopic(objectName());
    help_->show();
    help_->raise();
    help_->activateWindow();
}

void TargetDialog::cmdOK_Click() {
    const TargetId id = selection();
    // The pair is stored as text and synced before the dialog closes; RunStartup reads these keys
    // back as numbers at the next start.
    auto settings = OpenSettings();
    settings->setValue(QStringLiteral("target/model"), QString::number(id.model));
    settings->setValue(QStringLiteral("target/type"), QString::number(id.type));
    settings->sync();
    // This lets the caller tell OK apart from a close by the title-bar button, which leaves it
    // false.
    confirmed_ = true;
    accept();
}

// Returns true at once when a family is known. Otherwise it returns false even after the user
// opens the target dialog, because a chosen target takes effect only from the next start.
bool RequireTarget(MainWindow& main) {
    if (main.state().options.family() != Family::None) return true;
    // Without a family there is no key layout: a New, a check or a save would make, pass or
    // store an image that belongs to no monitor.
    if (main.dialogs().askYesNo(
            main.windowTitle(),
            QStringLiteral("No target monitor has been chosen, so the layout of "
                           "the Data Key is not known.\r\n\r\nChoose the target "
                           "monitor now? It is used from the next start of "
                           "Corvane."))) {
        main.mnuTarget_Click();
    }
    return false;
}

}  // namespace corvane
