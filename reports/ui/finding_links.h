// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPoint>
#include <QString>

#include <vector>

#include "reports/parameter_check.h"

class QMenu;
class QTextEdit;

namespace corvane {

class MainWindow;
class ParameterForm;
class ReportWindow;

// Leads from the finding lines of a check report in the log window to what they are about.
// On a finding line, Enter or a double-click opens the form where it is fixed with the focus
// on the control it names; F1 shows the help topic of its rule (the line's topic, which the
// program's F1 reads from the text box); the context menu offers both. Lines without a
// finding keep the window's own behaviour.
class FindingLinks : public QObject {
    Q_OBJECT
  public:
    FindingLinks(MainWindow& main, ReportWindow& log);

    // The findings of the text the log window shows now; they count only while that text
    // stays there.
    void setFindings(std::vector<CheckFinding> findings);
    // The finding on that line of the text (counted from 0), or nullptr.
    const CheckFinding* findingAt(int line) const;
    // The finding on the text cursor's line, or nullptr.
    const CheckFinding* currentFinding() const;
    // The context menu for a point of the text box's viewport: the finding's two actions
    // (when the point is on a finding line) above the box's own items. The caller owns it.
    QMenu* contextMenuAt(const QPoint& viewportPos);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    int lineAt(const QPoint& viewportPos) const;
    void cursorMoved();

    MainWindow& main_;
    ReportWindow& log_;
    QTextEdit* box_;
    // Kept apart from box_: the text box is already half destroyed when its viewport's last
    // events reach the filter, so box_->viewport() must not be called then.
    QWidget* viewport_;
    QString text_;
    std::vector<CheckFinding> findings_;
};

// Opens the finding's form (bringing it forward when open) and puts the focus on the control
// the finding names, scrolled into view; the form itself has the focus when the control is not
// shown on this target. nullptr when this build has no such form.
ParameterForm* OpenFindingForm(MainWindow& main, const CheckFinding& finding);

// Shows the help topic of the finding's rule.
void ExplainFinding(MainWindow& main, const CheckFinding& finding);

}  // namespace corvane
