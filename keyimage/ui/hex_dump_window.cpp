// SPDX-License-Identifier: GPL-3.0-or-later
#include "keyimage/ui/hex_dump_window.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/ui/app_state.h"
#include "app/ui/child_window_keys.h"
#include "app/ui/main_window.h"
#include "app/ui/twips.h"
#include "keyimage/hex_dump.h"

namespace corvane {

// Setting the TypeWriter hint and fixed pitch lets font matching fall back to another monospace
// face when this family is missing, so the dump's columns stay aligned.
QFont HexDumpFont() {
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPointSizeF(9.75);
    return font;
}

HexDumpWindow::HexDumpWindow(AppState& state, QWidget* parent) : QWidget(parent), state_(state) {
    setObjectName(QStringLiteral("frmKeyDump"));
    setWindowTitle(QStringLiteral("Data Key Buffer Hex Contents"));

    txtKeyContents_ = new QPlainTextEdit(this);
    txtKeyContents_->setObjectName(QStringLiteral("txtKeyContents"));
    txtKeyContents_->setReadOnly(true);
    txtKeyContents_->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The vertical bar is always shown because its width is counted in the fixed width below.
    // Horizontal scrolling is off because that width already fits a full line.
    txtKeyContents_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtKeyContents_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txtKeyContents_->setFont(HexDumpFont());
    txtKeyContents_->setAccessibleName(QStringLiteral("Data key buffer in hexadecimal"));

    auto* refresh = new QPushButton(QStringLiteral("&Refresh"), this);
    refresh->setObjectName(QStringLiteral("cmdRefresh"));
    auto* close = new QPushButton(QStringLiteral("&Close"), this);
    close->setObjectName(QStringLiteral("cmdClose"));
    close->setDefault(true);
    connect(refresh, &QPushButton::clicked, this, &HexDumpWindow::RefreshForm);
    connect(close, &QPushButton::clicked, this, &HexDumpWindow::cmdClose_Click);
    CloseOnEscape(this);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(refresh);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(txtKeyContents_);
    layout->addLayout(buttons);

    // Wide enough for a line of ten bytes, tall enough for about twenty lines.
    const QFontMetrics fm(txtKeyContents_->font());
    // In a fixed-pitch font every character has the same advance, so 36 zeros measure any
    // 36-character line.
    const int textWidth = fm.horizontalAdvance(QString(36, QLatin1Char('0')));
    // The frame allowance is both frame edges, the scroll bar, the document margin on each side,
    // and 8 pixels of slack. Without the scroll bar's width, text would be clipped.
    const int frame = 2 * txtKeyContents_->frameWidth() +
                      txtKeyContents_->verticalScrollBar()->sizeHint().width() +
                      2 * static_cast<int>(txtKeyContents_->document()->documentMargin()) + 8;
    txtKeyContents_->setFixedWidth(textWidth + frame);
    txtKeyContents_->setMinimumHeight(fm.lineSpacing() * 20 + 12);

    // The view refreshes on every imageChanged, and one refresh now fills it before it is first
    // shown.
    connect(&state_, &AppState::imageChanged, this, &HexDumpWindow::RefreshForm);
    RefreshForm();
}

void HexDumpWindow::cmdClose_Click() {
    // Inside the MDI area, the sub-window frame is closed so that no empty frame is left behind.
    if (QMdiSubWindow* sub = MainWindow::frameOf(this)) {
        sub->close();
    } else {
        close();
    }
}

void HexDumpWindow::keyPressEvent(QKeyEvent* event) {
    // Close is the window's default button: Enter that no control used presses it.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        cmdClose_Click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void HexDumpWindow::RefreshForm() {
    // text_ keeps the CR LF breaks for dumpText, and the editor gets a copy with LF breaks only.
    text_ = QString::fromStdString(HexDumpText(state_.KeyBuffer()));
    QString shown = text_;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // setPlainText resets the scroll position, so it is saved first and restored afterwards, and
    // refreshes on image changes do not jump back to the top.
    const int scroll = txtKeyContents_->verticalScrollBar()->value();
    txtKeyContents_->setPlainText(shown);
    txtKeyContents_->verticalScrollBar()->setValue(scroll);
}

HexDumpWindow* ShowHexDumpWindow(MainWindow& window) {
    bool created = false;
    // created is set only when the factory runs, which tells a new window apart from one that was
    // already open.
    QWidget* w = window.showChildWindow(QStringLiteral("frmKeyDump"), [&window, &created] {
        created = true;
        return new HexDumpWindow(window.state());
    });
    auto* dump = static_cast<HexDumpWindow*>(w);
    if (dump && created) {
        MainWindow::FixChildFrame(dump, false);
        QMdiSubWindow* sub = MainWindow::frameOf(dump);
        // Example: a viewport 1000 pixels wide, a frame 300 wide and 27 pixels for the 400 twips
        // give left = 673. qMax keeps a narrow viewport from pushing the window off to the left.
        const int left =
            window.mdiArea()->viewport()->width() - sub->width() - TwipsToPixels(400, &window);
        sub->move(qMax(0, left), 0);
        sub->show();
    } else if (dump) {
        // A window that was already open is refreshed rather than moved.
        dump->RefreshForm();
    }
    return dump;
}

}  // namespace corvane
