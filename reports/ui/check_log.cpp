// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/ui/check_log.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QTextEdit>

#include "app/ui/app_state.h"
#include "app/ui/dialogs.h"
#include "app/ui/main_window.h"
#include "app/ui/wait.h"
#include "reports/report_inputs.h"
#include "reports/ui/finding_links.h"
#include "reports/ui/report_window.h"

namespace corvane {

namespace {

// Width the check command gives the log window, in inches.
constexpr double kCheckedLogWidth = 25.0 / 3.0;

}  // namespace

std::optional<ParameterCheckResult> RunParameterCheck(MainWindow& main) {
    // Asked before the hourglass shows, so the question has the normal pointer.
    if (main.anyFormDirty() &&
        !main.dialogs().askYesNo(
            main.windowTitle(),
            QStringLiteral("Form parameters have been modified but not saved to the buffer.\r\n"
                           "Parameter checks use the buffer data.\r\n\r\n"
                           "Continue parameter checks without saving form data to buffer?"))) {
        return std::nullopt;
    }
    BusyCursor busy;
    const AppState& state = main.state();
    return CheckParameters(state.KeyBuffer(), CheckContext(ReportInputsOf(state)));
}

ReportWindow* ShowParameterCheckLog(MainWindow& main, const QString& text,
                                    std::vector<CheckFinding> findings) {
    ReportWindow* log = ShowReportWindow(main, kLogWindowName);
    if (!log) return nullptr;
    log->setWindowTitle(
        QString::fromUtf8(kParameterCheckLogCaption.data(),
                          static_cast<qsizetype>(kParameterCheckLogCaption.size())));
    log->setReportText(text);
    auto* links = log->findChild<FindingLinks*>();
    if (!links) links = new FindingLinks(main, *log);
    links->setFindings(std::move(findings));
    log->textBox()->setFocus();
    return log;
}

void CloseParameterCheckLog(MainWindow& main) {
    if (QMdiSubWindow* frame = MainWindow::frameOf(main.findChildWindow(kLogWindowName))) {
        frame->close();
    }
}

void ParameterCheckCommand(MainWindow& main) {
    const std::optional<ParameterCheckResult> result = RunParameterCheck(main);
    BusyCursor busy;
    ReportWindow* log = nullptr;
    if (result) {
        // Only a check that ran counts: a declined one must not spare the next key write
        // its own check.
        if (result->ran) main.state().setParameterCheckDone(true);
        log = ShowParameterCheckLog(
            main,
            QString::fromLatin1(result->text.data(), static_cast<qsizetype>(result->text.size())),
            result->findings);
    } else {
        // Declined: the window shows an empty text, its caption as it was.
        log = ShowReportWindow(main, kLogWindowName);
        if (log) {
            log->setReportText(QString());
            log->textBox()->setFocus();
        }
    }
    if (QMdiSubWindow* frame = MainWindow::frameOf(log)) {
        frame->resize(InchesToPixels(kCheckedLogWidth, 0, &main).width(), frame->height());
    }
}

}  // namespace corvane
