// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QSize>
#include <QString>
#include <QWidget>

#include "app/ui/window_contract.h"
#include "reports/report_inputs.h"

class QResizeEvent;
class QTextEdit;

namespace corvane {

class AppState;
class MainWindow;

inline const QString kReportWindowName = QStringLiteral("frmReport");
inline const QString kLogWindowName = QStringLiteral("frmLog");
// How a report window's caption ends until its text is kept in a file.
inline const QString kUnsavedCaptionEnd = QStringLiteral("(unsaved)");

// frmReport (the buffer report) and frmLog (the check report): a report text in a read-only
// box, txtLog, that fills the window. The caption tells whether the text was saved: it ends
// in "  (unsaved)" until then and in "  (" + the file's full path + ")" afterwards. Neither
// window holds key data, so the window contract keeps its defaults.
class ReportWindow : public QWidget, public WindowContract {
    Q_OBJECT
  public:
    ReportWindow(const QString& objectName, MainWindow& main, QWidget* parent = nullptr);

    WindowKind Kind() const override { return WindowKind::Report; }

    // The text keeps the program's CR LF line ends; the box shows it with the desktop's.
    void setReportText(const QString& text);
    const QString& reportText() const { return text_; }
    bool hasSelection() const;
    // The selected part of the text, lines ending in CR LF as in the whole text.
    QString selectedReportText() const;
    // Whether the caption still ends in "(unsaved)".
    bool isUnsaved() const;
    QTextEdit* textBox() const { return txtLog_; }

  protected:
    // The box takes the inner size less 1/12 inch below and 0.07 inch at the right, and
    // wraps its lines at the inner width of the main window (not at its own edge).
    void resizeEvent(QResizeEvent* event) override;

  private:
    void layoutTextBox();

    MainWindow& main_;
    QString text_;
    QTextEdit* txtLog_;
};

// The screen font of the report windows: fixed pitch, 9 points, DejaVu Sans Mono where it
// exists so the columns look the same everywhere.
QFont ReportScreenFont();

// A size in inches on the screen the widget is on.
QSize InchesToPixels(double width, double height, const QWidget* widget);

// Shows frmReport or frmLog: brings it forward when it is open (where it is, as large as it
// is), otherwise makes it, places it 0.21 inch down and right of the active child window (or
// at the top left corner when no other child is open, the active one is minimised or is the
// hex view) and gives it its first size.
ReportWindow* ShowReportWindow(MainWindow& main, const QString& name);

// The active child window when it is a report window, else nullptr.
ReportWindow* ActiveReportWindow(const MainWindow& main);

// What the reports and the check take from the program's state, with the local time now.
ReportInputs ReportInputsOf(const AppState& state);

}  // namespace corvane
