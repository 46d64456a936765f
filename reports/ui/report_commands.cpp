// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/ui/report_commands.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QPrinter>
#include <QTextEdit>

#include <string>

#include "app/ui/app_state.h"
#include "app/ui/dialogs.h"
#include "app/ui/file_save.h"
#include "app/ui/main_window.h"
#include "app/ui/report_error.h"
#include "app/ui/wait.h"
#include "app/version.h"
#include "reports/buffer_report.h"
#include "reports/report_inputs.h"
#include "reports/ui/check_log.h"
#include "reports/ui/compare_commands.h"
#include "reports/ui/report_printing.h"
#include "reports/ui/report_window.h"

namespace corvane {

namespace {

// The title of every message box these commands show.
const QString kProduct = QString::fromUtf8(kProductName);

// Report bytes map one to one onto characters.
QString FromLatin1(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// The lambdas capture main by reference, so the window must outlive its commands.
void InstallReportCommands(MainWindow& main) {
    main.setCommand(QStringLiteral("mnuFileDisplayBuffer"),
                    [&main] { DisplayDataBufferReport(main); });
    main.setCommand(QStringLiteral("mnuParameterCheck"), [&main] { ParameterCheckCommand(main); });
    main.setCommand(QStringLiteral("mnuFilePrintLog"), [&main] { PrintReportCommand(main); });
    main.setCommand(QStringLiteral("mnuFileReportSaveAs"), [&main] { SaveReportAsCommand(main); });
    main.setCommand(QStringLiteral("mnuFileCompare"), [&main] { CompareWithKeyFileCommand(main); });
    // Binding enabled them; they wait for a report window in front.
    const bool report = ActiveReportWindow(main) != nullptr;
    main.action(QStringLiteral("mnuFilePrintLog"))->setEnabled(report);
    main.action(QStringLiteral("mnuFileReportSaveAs"))->setEnabled(report);
}

void DisplayDataBufferReport(MainWindow& main) {
    BusyCursor busy;
    const AppState& state = main.state();
    const QString text = FromLatin1(
        DisplayedBufferReport(state.KeyBuffer(), BufferReportContext(ReportInputsOf(state))));

    // No text is put in when the window shown is not a report window.
    ReportWindow* report = ShowReportWindow(main, kReportWindowName);
    if (!report) return;
    report->setReportText(text);
    report->setWindowTitle(QStringLiteral("Data Key Buffer Parameters  ") + kUnsavedCaptionEnd);
    report->textBox()->setFocus();
}

void PrintReportCommand(MainWindow& main) {
    // Guarded pointer: each dialog runs an event loop during which the window may close, so it is
    // checked again after each one.
    QPointer<ReportWindow> report = ActiveReportWindow(main);
    if (!report) return;
    Dialogs& dialogs = main.dialogs();
    MessageRequest question;
    question.title = QStringLiteral("Print Report");
    question.text = QStringLiteral("Print ") + report->windowTitle() + QStringLiteral(" report?");
    question.icon = MessageIcon::Question;
    question.buttons = DialogButtons::OkCancel;
    question.defaultButton = DialogAnswer::Ok;
    if (dialogs.message(question) != DialogAnswer::Ok || !report) return;

    QPrinter printer(QPrinter::HighResolution);
    PrintRequest request;
    request.title = QStringLiteral("Print");
    request.selectionOffered = report->hasSelection();
    PrintChoice choice = PrintChoice::Cancel;
    // The print dialog comes back while the chosen printer is invalid and ReportError answers
    // true; a false answer or a cancel ends the command.
    for (;;) {
        choice = dialogs.printText(printer, request);
        if (choice == PrintChoice::Cancel || !report) return;
        if (printer.isValid()) break;
        const RuntimeError error{482, kProduct,
                                 QStringLiteral("Printer error: no printer is available.")};
        if (!ReportError(dialogs, QStringLiteral("mnuFilePrintLog"), error,
                         QStringLiteral("Printer Setup Error."))) {
            return;
        }
    }
    BusyCursor busy;
    // The final CR LF ends the last line as the others end.
    const QString text =
        (choice == PrintChoice::Selection ? report->selectedReportText() : report->reportText()) +
        QStringLiteral("\r\n");
    PrintReportText(dialogs, printer, text);
}

bool WriteReportFile(Dialogs& dialogs, const QString& path, const QString& text) {
    // Characters outside Latin-1 are written as '?' by toLatin1.
    return SaveFileBytes(dialogs, path, (text + QStringLiteral("\r\n")).toLatin1());
}

void SaveReportAsCommand(MainWindow& main) {
    QPointer<ReportWindow> report = ActiveReportWindow(main);
    // A report already saved has lost its "(unsaved)" end and is not offered again.
    if (!report || !report->isUnsaved()) return;
    const QString chosen = main.dialogs().chooseFile(
        FileRequest::toSave(QStringLiteral("Save Report As"), QStringLiteral("Untitled.txt"),
                            QStringLiteral("Report Files (*.TXT)|*.txt|All Files (*.*)|*.*")));
    if (chosen.isEmpty() || !report) return;
    const QString path = QDir::toNativeSeparators(QFileInfo(chosen).absoluteFilePath());
    if (!WriteReportFile(main.dialogs(), path, report->reportText())) return;
    QString caption = report->windowTitle();
    // Example: "Data Key Buffer Parameters  (unsaved)" loses "unsaved)", keeping the "(", so the
    // path and ")" make "Data Key Buffer Parameters  (C:\r.txt)".
    caption.chop(QStringLiteral("unsaved)").size());
    report->setWindowTitle(caption + path + QLatin1Char(')'));
}

}  // namespace corvane
