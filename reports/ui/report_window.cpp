// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/ui/report_window.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QResizeEvent>
#include <QTextCursor>
#include <QTextEdit>

#include <cmath>

#include "app/ui/app_state.h"
#include "app/ui/child_window_keys.h"
#include "app/ui/dialogs.h"
#include "app/ui/main_window.h"

namespace corvane {

namespace {

// Down and right of the active child window, in twips: 0.21 inch.
constexpr int kPlacementStepTwips = 302;

// First sizes, in inches. The log window is narrower until the check command widens it;
// both fit a maximised main window on a 1366 by 768 screen.
constexpr double kReportWidth = 9.72;
// The first height of frmReport; kReportWidth above is its width.
constexpr double kReportHeight = 6.25;
// The first size of frmLog and frmCompare.
constexpr double kLogWidth = 6.5;
constexpr double kLogHeight = 5.0;

// Gaps between the text box and the window's bottom and right edges.
constexpr double kBoxBottomGap = 1.0 / 12.0;
constexpr double kBoxRightGap = 0.07;

}  // namespace

QFont ReportScreenFont() {
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPointSizeF(9);
    return font;
}

// Uses the widget's logical DPI, or 96 without a widget. Example: 6.5 inches at 96 dpi gives 624
// pixels; the 1/12 inch gap gives 8.
QSize InchesToPixels(double width, double height, const QWidget* widget) {
    const int dpiX = widget ? widget->logicalDpiX() : 96;
    const int dpiY = widget ? widget->logicalDpiY() : 96;
    return {static_cast<int>(std::lround(width * dpiX)),
            static_cast<int>(std::lround(height * dpiY))};
}

// The clock is read on each call, so every report carries the time it was built.
ReportInputs ReportInputsOf(const AppState& state) {
    ReportInputs inputs;
    inputs.targetModel = state.options.TargetModel;
    inputs.targetType = state.options.TargetType;
    inputs.phasePedLabels = state.options.PhasePedLabels;
    inputs.specialFunctionsEnabled = state.options.SpecialFunctionsEnabled;
    inputs.clock = LocalClockNow();
    inputs.keyFileName = state.KeyFileName().toStdString();
    return inputs;
}

ReportWindow::ReportWindow(const QString& objectName, MainWindow& main, QWidget* parent)
    : QWidget(parent), main_(main) {
    setObjectName(objectName);
    txtLog_ = new QTextEdit(this);
    txtLog_->setObjectName(QStringLiteral("txtLog"));
    txtLog_->setReadOnly(true);
    txtLog_->setAcceptRichText(false);
    txtLog_->setFont(ReportScreenFont());
    // The wrap width set in layoutTextBox is the MDI area's width, so lines wrap only beyond it
    // and scroll sideways before that.
    txtLog_->setLineWrapMode(QTextEdit::FixedPixelWidth);
    txtLog_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    txtLog_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Selecting with the keyboard as well as the mouse, for printing a part.
    txtLog_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // The text box is the whole window: a screen reader names it after what it holds.
    if (objectName == QLatin1String("frmLog")) {
        txtLog_->setAccessibleName(QStringLiteral("Parameter check log"));
    } else if (objectName == QLatin1String("frmCompare")) {
        txtLog_->setAccessibleName(QStringLiteral("Comparison report"));
    } else {
        txtLog_->setAccessibleName(QStringLiteral("Data buffer report"));
    }
    // Focus given to the window passes to the text box.
    setFocusProxy(txtLog_);
    CloseOnEscape(this);
    layoutTextBox();
}

// text_ keeps the text as given; the box shows DisplayText's version of it.
void ReportWindow::setReportText(const QString& text) {
    text_ = text;
    txtLog_->setPlainText(DisplayText(text));
}

bool ReportWindow::hasSelection() const {
    return txtLog_->textCursor().hasSelection();
}

// QTextCursor::selectedText separates paragraphs with U+2029; turning these into CR LF gives the
// report's own line ends for printing.
QString ReportWindow::selectedReportText() const {
    QString selected = txtLog_->textCursor().selectedText();
    selected.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    selected.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
    return selected;
}

bool ReportWindow::isUnsaved() const {
    return windowTitle().endsWith(kUnsavedCaptionEnd);
}

void ReportWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QMdiSubWindow* frame = MainWindow::frameOf(this);
    // A minimised frame is too small to lay out in; the box keeps its size until the frame is
    // restored.
    if (frame && frame->isMinimized()) return;
    layoutTextBox();
}

void ReportWindow::layoutTextBox() {
    const QSize gap = InchesToPixels(kBoxRightGap, kBoxBottomGap, this);
    // qMax keeps both sizes at 0 or above when the window is smaller than the gaps.
    txtLog_->setGeometry(0, 0, qMax(0, width() - gap.width()), qMax(0, height() - gap.height()));
    // The wrap width follows the MDI area as it was at the last layout.
    txtLog_->setLineWrapColumnOrWidth(main_.mdiArea()->width());
}

// `created` is set only when the factory runs, so only a new window gets its first size; an open
// one keeps its size.
ReportWindow* ShowReportWindow(MainWindow& main, const QString& name) {
    bool created = false;
    QWidget* shown = main.showChildWindow(
        name,
        [&] {
            created = true;
            return new ReportWindow(name, main);
        },
        [&main](QWidget* loading) {
            // New windows open 302 twips down and right of the active child window.
            return main.formPosition(loading, kPlacementStepTwips, kPlacementStepTwips);
        });
    auto* report = qobject_cast<ReportWindow*>(shown);
    if (report && created) {
        // Only kReportWindowName gets the report size; frmLog, frmCompare and any other name get
        // the log size.
        const bool isReport = name == kReportWindowName;
        MainWindow::frameOf(report)->resize(InchesToPixels(
            isReport ? kReportWidth : kLogWidth, isReport ? kReportHeight : kLogHeight, &main));
    }
    return report;
}

// nullptr when no child window is active or the active one is not a report window.
ReportWindow* ActiveReportWindow(const MainWindow& main) {
    return qobject_cast<ReportWindow*>(main.activeChildWindow());
}

}  // namespace corvane
