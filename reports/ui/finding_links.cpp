// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/ui/finding_links.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>

#include "app/ui/help_topics.h"
#include "app/ui/main_window.h"
#include "params/ui/parameter_form.h"
#include "params/ui/parameter_forms.h"
#include "reports/ui/report_window.h"

namespace corvane {

namespace {

// Qt reads the std::string as UTF-8.
QString FromStd(const std::string& s) {
    return QString::fromStdString(s);
}

// Set as the text box's accessible description only while the log holds findings.
const QString kLinesDescription =
    QStringLiteral("On a finding line, Enter opens the form where it is fixed and F1 explains it.");

}  // namespace

// Parented to the log window, so it is deleted with it. Key presses arrive at the text box, but
// mouse and context-menu events arrive at its viewport, so both are filtered.
FindingLinks::FindingLinks(MainWindow& main, ReportWindow& log)
    : QObject(&log), main_(main), log_(log), box_(log.textBox()), viewport_(box_->viewport()) {
    setObjectName(QStringLiteral("findingLinks"));
    box_->installEventFilter(this);
    viewport_->installEventFilter(this);
    connect(box_, &QTextEdit::cursorPositionChanged, this, &FindingLinks::cursorMoved);
}

// The text shown now is remembered with the findings; once setReportText puts in any other text,
// findingAt stops matching. cursorMoved refreshes the F1 topic for the line the cursor is already
// on.
void FindingLinks::setFindings(std::vector<CheckFinding> findings) {
    findings_ = std::move(findings);
    text_ = log_.reportText();
    box_->setAccessibleDescription(findings_.empty() ? QString() : kLinesDescription);
    cursorMoved();
}

const CheckFinding* FindingLinks::findingAt(int line) const {
    // A text put in by anything else (an empty log after a declined check) has no findings.
    if (findings_.empty() || log_.reportText() != text_) return nullptr;
    const auto it =
        std::lower_bound(findings_.begin(), findings_.end(), line,
                         [](const CheckFinding& f, int value) { return f.line < value; });
    return it != findings_.end() && it->line == line ? &*it : nullptr;
}

const CheckFinding* FindingLinks::currentFinding() const {
    // Block numbers count paragraphs, so a line soft-wrapped on screen is still one line here.
    return findingAt(box_->textCursor().blockNumber());
}

int FindingLinks::lineAt(const QPoint& viewportPos) const {
    return box_->cursorForPosition(viewportPos).blockNumber();
}

void FindingLinks::cursorMoved() {
    const CheckFinding* f = currentFinding();
    // F1 reads the topic from here; elsewhere in the text it is the window's own.
    box_->setProperty(kHelpTopicProperty, f ? FromStd(f->rule) : QString());
}

QMenu* FindingLinks::contextMenuAt(const QPoint& viewportPos) {
    QMenu* menu = box_->createStandardContextMenu(viewportPos);
    menu->setObjectName(QStringLiteral("mnuFinding"));
    const CheckFinding* f = findingAt(lineAt(viewportPos));
    if (!f) return menu;
    // Copied because the actions can fire after setFindings has replaced findings_.
    const CheckFinding finding = *f;
    // Each insertAction before `first` lands above the standard items, keeping the order Go to
    // Setting, the other form, Explain, separator; with no standard items `first` is null and they
    // are appended.
    QAction* first = menu->actions().isEmpty() ? nullptr : menu->actions().front();
    auto* open = new QAction(QStringLiteral("&Go to Setting"), menu);
    open->setObjectName(QStringLiteral("mnuFindingForm"));
    // The shortcut is only shown in the menu; Enter itself is handled in eventFilter.
    open->setShortcut(QKeySequence(Qt::Key_Return));
    connect(open, &QAction::triggered, this, [this, finding] { OpenFindingForm(main_, finding); });
    auto* explain = new QAction(QStringLiteral("&Explain Finding"), menu);
    explain->setObjectName(QStringLiteral("mnuFindingHelp"));
    explain->setShortcut(QKeySequence(Qt::Key_F1));
    connect(explain, &QAction::triggered, this,
            [this, finding] { ExplainFinding(main_, finding); });
    menu->insertAction(first, open);
    if (!finding.otherForm.empty()) {
        // The other setting that fixes it too, by its form's name.
        auto* other = new QAction(
            QStringLiteral("Go to %1 &Setting").arg(FromStd(finding.otherFormName)), menu);
        other->setObjectName(QStringLiteral("mnuFindingOtherForm"));
        connect(other, &QAction::triggered, this, [this, finding] {
            // The same finding aimed at the other form and control, so OpenFindingForm opens that
            // one instead.
            CheckFinding second = finding;
            second.form = finding.otherForm;
            second.control = finding.otherControl;
            OpenFindingForm(main_, second);
        });
        menu->insertAction(first, other);
    }
    menu->insertAction(first, explain);
    menu->insertSeparator(first);
    return menu;
}

bool FindingLinks::eventFilter(QObject* watched, QEvent* event) {
    if (watched == box_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // The keypad flag is masked out, so keypad Enter counts; Enter with Shift, Ctrl or Alt
        // goes on to the box.
        if (enter && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            if (const CheckFinding* f = currentFinding()) {
                const CheckFinding finding = *f;
                OpenFindingForm(main_, finding);
                // Consumed, so the read-only box sees no Enter.
                return true;
            }
        }
        // Any other key press, or Enter off a finding line, keeps the box's own handling.
        return false;
    }
    if (watched == viewport_ && event->type() == QEvent::MouseButtonDblClick) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const int line = lineAt(mouse->position().toPoint());
        if (const CheckFinding* f = findingAt(line)) {
            const CheckFinding finding = *f;
            // The cursor goes to the line, so F1 afterwards explains the same finding.
            QTextCursor at(box_->document()->findBlockByNumber(line));
            box_->setTextCursor(at);
            OpenFindingForm(main_, finding);
            return true;
        }
        // Off a finding line the box keeps its own double-click behaviour.
        return false;
    }
    if (watched == viewport_ && event->type() == QEvent::ContextMenu) {
        auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        QMenu* menu = contextMenuAt(menuEvent->pos());
        // Returning true suppresses the box's own menu; the menu deletes itself once closed, which
        // takes the ownership the caller gets.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(menuEvent->globalPos());
        return true;
    }
    return false;
}

ParameterForm* OpenFindingForm(MainWindow& main, const CheckFinding& finding) {
    ParameterForm* form = OpenParameterForm(main, finding.form);
    if (!form) return nullptr;
    // With no control named, or none of that object name in the form, the form itself takes the
    // focus.
    QWidget* control =
        finding.control.empty() ? nullptr : form->findChild<QWidget*>(FromStd(finding.control));
    QWidget* target = form;
    // A control hidden on this target or disabled cannot take the focus, so the form does.
    if (control && control->isVisibleTo(form) && control->isEnabled()) {
        // Scrolls only in forms that have a scroll area named "scrollArea".
        if (auto* scroll = form->findChild<QScrollArea*>(QStringLiteral("scrollArea")))
            scroll->ensureWidgetVisible(control);
        target = control;
    }
    target->setFocus(Qt::OtherFocusReason);
    // The events still queued when the form opens (the rest of a double click, the window
    // manager activating the new window under the pointer) may put the focus on whatever box
    // lies under the pointer; the finding's control takes it back once they are done, so that
    // a Space then changes the setting the finding is about.
    QTimer::singleShot(0, target, [target] { target->setFocus(Qt::OtherFocusReason); });
    return form;
}

void ExplainFinding(MainWindow& main, const CheckFinding& finding) {
    ShowHelpTopic(main, FromStd(finding.rule));
}

}  // namespace corvane
