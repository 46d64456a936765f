// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/ui/compare_commands.h"

#include <QDir>
#include <QFileInfo>
#include <QTextEdit>

#include <string>

#include "app/targets.h"
#include "app/ui/app_state.h"
#include "app/ui/dialogs.h"
#include "app/ui/main_window.h"
#include "app/ui/wait.h"
#include "app/version.h"
#include "keyimage/ui/key_file_commands.h"
#include "reports/key_diff.h"
#include "reports/report_inputs.h"
#include "reports/ui/report_window.h"

namespace corvane {

// Builds the difference text with the image under edit as A and `other` as B, names A with
// BufferNameForComparison, and puts the text into frmCompare; nullptr when ShowReportWindow yields
// no report window, and then nothing is shown.
ReportWindow* ShowKeyDifferences(MainWindow& main, const KeyImage& other,
                                 const QString& otherName) {
    const AppState& state = main.state();
    const ReportInputs inputs = ReportInputsOf(state);
    const std::string text =
        KeyDifferenceReport(state.KeyBuffer(), other, inputs.family(),
                            BufferNameForComparison(inputs), otherName.toStdString());
    ReportWindow* report = ShowReportWindow(main, kCompareWindowName);
    // The text is built before the window is shown, so a null window discards a finished report.
    if (!report) return nullptr;
    report->setReportText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    // The caption ends in kUnsavedCaptionEnd, so isUnsaved holds and Save Report As accepts this
    // window.
    report->setWindowTitle(QString::fromUtf8(kKeyDifferenceCaption.data(),
                                             static_cast<qsizetype>(kKeyDifferenceCaption.size())) +
                           QStringLiteral("  ") + kUnsavedCaptionEnd);
    report->textBox()->setFocus();
    return report;
}

void CompareWithKeyFileCommand(MainWindow& main) {
    Dialogs& dialogs = main.dialogs();
    const QString product = QString::fromUtf8(kProductName);
    const QString chosen = dialogs.chooseFile(
        FileRequest::toOpen(QStringLiteral("Compare with Key File"), QStringLiteral("*.key"),
                            QStringLiteral("Data Key Files (*.key)|*.key|All Files (*.*)|*.*")),
        main.state().KeyFileName());
    // An empty choice is the user cancelling: nothing is read or shown.
    if (chosen.isEmpty()) return;
    // The native absolute path serves only the messages and the name of B; the file itself is read
    // through `chosen`.
    const QString path = QDir::toNativeSeparators(QFileInfo(chosen).absoluteFilePath());
    KeyImage other{};
    QString kind;
    KeyFileReadStatus status;
    {
        BusyCursor busy;
        status = ReadKeyFile(chosen, other, &kind);
    }
    // Each failing status informs and returns, so `other` reaches the comparison only after an Ok
    // read.
    switch (status) {
        case KeyFileReadStatus::NotAFile:
            dialogs.inform(product,
                           QStringLiteral("Can't open file: ") + path +
                               QStringLiteral("\r\n\r\nThis is a ") + kind +
                               QStringLiteral(", not a key file."),
                           MessageIcon::Exclamation);
            return;
        case KeyFileReadStatus::CannotOpen:
            dialogs.inform(product, QStringLiteral("Can't open file: ") + path);
            return;
        case KeyFileReadStatus::TooShort:
            dialogs.inform(product, QStringLiteral("Invalid File Format(2): ") + path);
            return;
        case KeyFileReadStatus::Ok:
            break;
    }
    ShowKeyDifferences(main, other, path);
}

}  // namespace corvane
