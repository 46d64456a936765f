// SPDX-License-Identifier: GPL-3.0-or-later
// The report and check log windows: placement, sizes, the text box, captions, the display
// and check commands, the question about unsaved forms, and when Print and Save apply.
#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>
#include <QTextEdit>
#include <QToolBar>

#include "app/ui/main_window.h"
#include "keyimage/ui/hex_dump_window.h"
#include "report_test_support.h"
#include "reports/buffer_report.h"
#include "reports/parameter_check.h"
#include "reports/ui/check_log.h"

using namespace corvane;
using namespace corvane::test;

namespace {

// Converts byte for byte, one character per byte, and passes the explicit length so zero bytes
// inside the text are kept.
QString Latin1(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// The text the display command should show, built by calling the report generator on the shell's
// current key buffer with its target model and type. The clock line is masked so it can be
// compared with window text made a moment earlier.
QString ExpectedReport(const Shell& shell) {
    ReportContext context;
    context.targetModel = shell.state.options.TargetModel;
    context.targetType = shell.state.options.TargetType;
    return WithoutClock(Latin1(DisplayedBufferReport(shell.state.KeyBuffer(), context)));
}

// The same for the parameter check, whose context takes only the target model; only the text of
// the result is used.
QString ExpectedCheck(const Shell& shell) {
    ParameterCheckContext context;
    context.targetModel = shell.state.options.TargetModel;
    return WithoutClock(Latin1(CheckParameters(shell.state.KeyBuffer(), context).text));
}

// Converts inches to pixels at the given widget's resolution.
QSize Inches(double w, double h, const QWidget* widget) {
    return InchesToPixels(w, h, widget);
}

// The exact question, with CRLF line ends and a blank line before the last sentence.
const QString kCheckQuestion = QStringLiteral(
    "Form parameters have been modified but not saved to the buffer.\r\n"
    "Parameter checks use the buffer data.\r\n\r\n"
    "Continue parameter checks without saving form data to buffer?");

}  // namespace

class ReportWindowsTest : public QObject {
    Q_OBJECT
  private slots:
    void init() { settings_ = std::make_unique<IsolatedSettings>(); }
    void cleanup() { settings_.reset(); }

    // Four cases for each window. Only an open, non-minimised form in front moves the new window
    // one step from that form. Alone, beside a minimised form or beside the hex view, it opens at
    // the top left.
    void placement_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("active");  // what is in front when the window opens
        QTest::addColumn<bool>("stepped");
        for (const QString& w : {kReportWindowName, kLogWindowName}) {
            const QByteArray n = w.toLatin1();
            QTest::newRow(n + " alone") << w << "none" << false;
            QTest::newRow(n + " by a form") << w << "form" << true;
            QTest::newRow(n + " by a minimised form") << w << "minimised" << false;
            QTest::newRow(n + " by the hex view") << w << "hex" << false;
        }
    }
    // Opening sets position, size and focus; opening again keeps the user's position and size and
    // only brings the window to the front.
    void placement() {
        QFETCH(QString, window);
        QFETCH(QString, active);
        QFETCH(bool, stepped);
        ReportShell shell(40);
        QPoint activeAt;
        // The form is placed at (50, 40) and its position recorded before it is minimised, so the
        // minimised case still has a point to compare against.
        if (active == QLatin1String("form") || active == QLatin1String("minimised")) {
            FakeForm* form = OpenFakeForm(*shell.window, QStringLiteral("frmVtrLOS"));
            QMdiSubWindow* frame = MainWindow::frameOf(form);
            frame->move(50, 40);
            activeAt = frame->pos();
            if (active == QLatin1String("minimised")) frame->showMinimized();
        } else if (active == QLatin1String("hex")) {
            ShowHexDumpWindow(*shell.window);
        }

        // The comma expression runs the display command and then fetches its window, so both
        // branches give a ReportWindow*.
        ReportWindow* shown = window == kReportWindowName
                                  ? (shell.trigger("mnuFileDisplayBuffer"), shell.report())
                                  : ShowParameterCheckLog(*shell.window, QStringLiteral("x"));
        QVERIFY(shown);
        QMdiSubWindow* frame = MainWindow::frameOf(shown);
        // One step is 0.21 inch in each direction, converted at the main window's resolution.
        const QPoint step(Inches(0.21, 0.21, shell.window.get()).width(),
                          Inches(0.21, 0.21, shell.window.get()).height());
        QCOMPARE(frame->pos(), stepped ? activeAt + step : QPoint(0, 0));
        // The report opens at 9.72 by 6.25 inches and the log at 6.5 by 5 inches.
        QCOMPARE(frame->size(), window == kReportWindowName ? Inches(9.72, 6.25, shell.window.get())
                                                            : Inches(6.5, 5.0, shell.window.get()));
        QCOMPARE(shell.window->activeChildWindow(), shown);

        // Shown again it stays where the user put it, as large as the user made it.
        frame->move(90, 70);
        frame->resize(500, 300);
        OpenFakeForm(*shell.window, QStringLiteral("frmVtrClearance"));
        if (window == kReportWindowName) {
            shell.trigger("mnuFileDisplayBuffer");
        } else {
            ShowParameterCheckLog(*shell.window, QStringLiteral("y"));
        }
        QCOMPARE(frame->pos(), QPoint(90, 70));
        QCOMPARE(frame->size(), QSize(500, 300));
        QCOMPARE(shell.window->activeChildWindow(), shown);
    }

    void bothWindowsFitTheSmallScreen() {
        // A maximised main window on a 1366 by 768 screen leaves about 1360 by 620 pixels.
        ReportShell shell(50);
        // The log is opened by the check command, which gives it its widest size (25/3 inches
        // wide), so both windows are checked at the largest sizes their commands give them.
        shell.trigger("mnuParameterCheck");
        shell.trigger("mnuFileDisplayBuffer");
        for (ReportWindow* w : {shell.report(), shell.log()}) {
            const QSize size = MainWindow::frameOf(w)->size();
            // The object name in the failure message tells which of the two windows is too large.
            QVERIFY2(size.width() <= 1360 && size.height() <= 620, qPrintable(w->objectName()));
        }
    }

    // The text box is a read-only, 9 point monospaced box named txtLog. It fills the report less a
    // small margin at every window size, and its wrap width follows the main window's inner area.
    void textBoxFollowsTheWindow() {
        ReportShell shell(40);
        shell.trigger("mnuFileDisplayBuffer");
        ReportWindow* report = shell.report();
        QTextEdit* box = report->textBox();
        QCOMPARE(box->objectName(), QStringLiteral("txtLog"));
        QVERIFY(box->isReadOnly());
        QCOMPARE(box->font().family(), QStringLiteral("DejaVu Sans Mono"));
        QCOMPARE(box->font().pointSizeF(), 9.0);

        QMdiSubWindow* frame = MainWindow::frameOf(report);
        // One size larger and one smaller than the other, so the box must both grow and shrink.
        for (const QSize size : {QSize(700, 420), QSize(400, 250)}) {
            frame->resize(size);
            // A margin 0.07 inch wide and 1/12 inch tall, at the report's resolution, is left
            // between the box and the report's lower right edge.
            const QSize gap = Inches(0.07, 1.0 / 12.0, report);
            QCOMPARE(box->geometry(), QRect(QPoint(0, 0), report->size() - gap));
            // Lines wrap at the width of the main window's inner area, not at the box.
            QCOMPARE(box->lineWrapMode(), QTextEdit::FixedPixelWidth);
            QCOMPARE(box->lineWrapColumnOrWidth(), shell.window->mdiArea()->width());
        }
        // Minimising the frame leaves the box at its last size instead of shrinking it to the
        // minimised frame.
        const QRect before = box->geometry();
        frame->showMinimized();
        QCOMPARE(box->geometry(), before);
    }

    // The display command opens the report with an "(unsaved)" caption and the generated report
    // text. The text has exactly one clock line, and the box shows the same text with "\n" line
    // ends.
    void displayShowsTheBufferReport() {
        ReportShell shell(40);
        // An image whose checksum is already correct, for target model 40 and type 1.
        shell.state.setKeyBuffer(ImageWithCrc(1, 40));
        shell.trigger("mnuFileDisplayBuffer");
        ReportWindow* report = shell.report();
        QVERIFY(report);
        QCOMPARE(report->windowTitle(), QStringLiteral("Data Key Buffer Parameters  (unsaved)"));
        QCOMPARE(MainWindow::frameOf(report)->windowTitle(), report->windowTitle());
        QCOMPARE(WithoutClock(report->reportText()), ExpectedReport(shell));
        QVERIFY(report->reportText().endsWith(QStringLiteral(">> End of Report\r\n")));
        // Exactly one line has the clock in 12-hour time followed by weekday, month, day and
        // four-digit year.
        QVERIFY(CrLfLines(report->reportText())
                    .filter(QRegularExpression(
                        QStringLiteral("^>> Printed at \\d{1,2}:\\d\\d:\\d\\d [AP]M on \\w+day, "
                                       "\\w+ \\d{1,2}, \\d{4}$")))
                    .size() == 1);
        // The box shows the same text with the desktop's line ends.
        QCOMPARE(report->textBox()->toPlainText(),
                 QString(report->reportText()).replace(QStringLiteral("\r\n"), "\n"));
    }

    // Displaying again reuses the same window, with no second child, resets a saved caption to
    // "(unsaved)" and shows the buffer's current bytes.
    void redisplayReplacesTextAndCaption() {
        ReportShell shell(50);
        shell.trigger("mnuFileDisplayBuffer");
        ReportWindow* report = shell.report();
        // A caption as a save would leave it, set by hand.
        report->setWindowTitle(QStringLiteral("Data Key Buffer Parameters  (/tmp/kept.txt)"));
        const std::uint8_t id[] = {'N', 'E', 'W'};
        // Writes the three bytes into the key buffer at offset 245, as a form save would.
        shell.state.saveFormBytes(245, id);  // the Vtr2 monitor ID
        shell.trigger("mnuFileDisplayBuffer");
        QCOMPARE(shell.report(), report);
        QCOMPARE(shell.window->childWindows().size(), 1);
        QCOMPARE(report->windowTitle(), QStringLiteral("Data Key Buffer Parameters  (unsaved)"));
        QVERIFY(report->reportText().contains(QStringLiteral(">> Monitor ID = NEW\r\n")));
        QCOMPARE(WithoutClock(report->reportText()), ExpectedReport(shell));
    }

    // With no unsaved form the check asks nothing, marks the check done and opens the log at 25/3
    // by 5 inches with the focus.
    void checkWithNothingUnsaved() {
        ReportShell shell(40);
        QVERIFY(!shell.state.ParameterCheckDone());
        shell.trigger("mnuParameterCheck");
        QVERIFY(shell.dialogs.calls().empty());
        QVERIFY(shell.state.ParameterCheckDone());
        ReportWindow* log = shell.log();
        QVERIFY(log);
        QCOMPARE(log->windowTitle(), QStringLiteral("Parameter Check  (unsaved)"));
        QCOMPARE(WithoutClock(log->reportText()), ExpectedCheck(shell));
        QVERIFY(log->reportText().startsWith(
            ">> Data Buffer Parameter Check Report\r\n>> Checked at "));
        // Only the width is taken from this conversion; the height of 0 is not used.
        QCOMPARE(MainWindow::frameOf(log)->width(),
                 Inches(25.0 / 3.0, 0, shell.window.get()).width());
        QCOMPARE(MainWindow::frameOf(log)->height(), Inches(6.5, 5.0, shell.window.get()).height());
        QCOMPARE(shell.window->activeChildWindow(), log);
    }

    void uncheckedFormsQuestion_data() {
        QTest::addColumn<DialogAnswer>("answer");
        QTest::newRow("yes") << DialogAnswer::Yes;
        QTest::newRow("no") << DialogAnswer::No;
    }
    // An unsaved form (the true argument) makes the check ask first. The box uses the main
    // window's title, Yes and No buttons, and No as the default.
    void uncheckedFormsQuestion() {
        QFETCH(DialogAnswer, answer);
        ReportShell shell(50);
        OpenFakeForm(*shell.window, QStringLiteral("frmVtr2LOS"), true);
        shell.dialogs.answer(answer);
        shell.trigger("mnuParameterCheck");

        const auto asked = shell.dialogs.messages();
        QCOMPARE(asked.size(), std::size_t(1));
        QCOMPARE(asked[0].title, shell.window->windowTitle());
        QCOMPARE(asked[0].text, kCheckQuestion);
        QCOMPARE(asked[0].icon, MessageIcon::Question);
        QCOMPARE(asked[0].buttons, DialogButtons::YesNo);
        QCOMPARE(asked[0].defaultButton, DialogAnswer::No);

        // The log opens, widened, whichever answer is given.
        ReportWindow* log = shell.log();
        QVERIFY(log);
        QCOMPARE(MainWindow::frameOf(log)->width(),
                 Inches(25.0 / 3.0, 0, shell.window.get()).width());
        // Yes runs the check on the buffer as it is; No leaves the log empty and the check flag
        // clear.
        if (answer == DialogAnswer::Yes) {
            QVERIFY(shell.state.ParameterCheckDone());
            QCOMPARE(log->windowTitle(), QStringLiteral("Parameter Check  (unsaved)"));
            QCOMPARE(WithoutClock(log->reportText()), ExpectedCheck(shell));
        } else {
            // Nothing was checked: the next key write must still run its own check.
            QVERIFY(!shell.state.ParameterCheckDone());
            QVERIFY(log->reportText().isEmpty());
            QVERIFY(log->textBox()->toPlainText().isEmpty());
        }
    }

    // Declining keeps the flag an earlier check set, clears the log's text and keeps its caption.
    // A form save clears the flag, and a declined check does not set it again.
    void declinedCheckKeepsAnEarlierCheck() {
        // A check that ran on the image as it is still counts after a declined one.
        ReportShell shell(7, 1);
        shell.trigger("mnuParameterCheck");
        QVERIFY(shell.state.ParameterCheckDone());
        const QString caption = shell.log()->windowTitle();
        OpenFakeForm(*shell.window, QStringLiteral("frmRpnClearance"), true);
        shell.dialogs.answer(DialogAnswer::No);
        shell.trigger("mnuParameterCheck");
        QVERIFY(shell.state.ParameterCheckDone());
        QVERIFY(shell.log()->reportText().isEmpty());
        QCOMPARE(shell.log()->windowTitle(), caption);

        // A form save clears the flag; a declined check leaves it clear.
        const std::uint8_t bytes[] = {1};
        // A one-byte form save at offset 64 is enough to clear the flag.
        shell.state.saveFormBytes(64, bytes);
        QVERIFY(!shell.state.ParameterCheckDone());
        shell.dialogs.answer(DialogAnswer::No);
        shell.trigger("mnuParameterCheck");
        QVERIFY(!shell.state.ParameterCheckDone());
    }

    // The toolbar key runs the same check command and opens the log.
    void checkKeyOnTheToolbar() {
        ReportShell shell(40);
        QAction* key = shell.window->findChild<QToolBar*>(QStringLiteral("tbToolBar"))
                           ->findChild<QAction*>(QStringLiteral("CheckParameters"));
        QVERIFY(key->isEnabled());
        key->trigger();
        QVERIFY(shell.state.ParameterCheckDone());
        QVERIFY(shell.log());
    }

    // The log a key write shows opens with the given text, an "(unsaved)" caption and the focus at
    // 6.5 by 5 inches, and it does not set the check flag.
    void logForAKeyWrite() {
        ReportShell shell(40);
        OpenFakeForm(*shell.window, QStringLiteral("frmVtrLOS"));
        const QString text =
            QStringLiteral(">> Data Buffer Parameter Check Report\r\nWarning: x\r\n");
        ReportWindow* log = ShowParameterCheckLog(*shell.window, text);
        QCOMPARE(log, shell.log());
        QCOMPARE(log->reportText(), text);
        QCOMPARE(log->windowTitle(), QStringLiteral("Parameter Check  (unsaved)"));
        QCOMPARE(shell.window->activeChildWindow(), log);
        // The write's own check neither widens the window nor counts as the command's check.
        QCOMPARE(MainWindow::frameOf(log)->size(), Inches(6.5, 5.0, shell.window.get()));
        QVERIFY(!shell.state.ParameterCheckDone());

        // A saved log that shows a new check reads "(unsaved)" again.
        log->setWindowTitle(QStringLiteral("Parameter Check  (/tmp/check.txt)"));
        ShowParameterCheckLog(*shell.window, QStringLiteral("next\r\n"));
        QVERIFY(log->isUnsaved());

        // The close takes effect only after posted events run, so they are processed before
        // checking that the log is gone.
        CloseParameterCheckLog(*shell.window);
        QVERIFY(ProcessPostedEvents());
        QVERIFY(!shell.log());
        // A second close with no log open must simply return.
        CloseParameterCheckLog(*shell.window);  // nothing open: nothing happens
    }

    // Print, Save Report As and the toolbar's Print key are enabled only while a report or the log
    // is the active child; the toolbar's Save key stays enabled throughout.
    void printAndSaveFollowTheActiveChild() {
        ReportShell shell(40);
        MainWindow& w = *shell.window;
        QAction* print = w.action(QStringLiteral("mnuFilePrintLog"));
        QAction* save = w.action(QStringLiteral("mnuFileReportSaveAs"));
        auto* toolBar = w.findChild<QToolBar*>(QStringLiteral("tbToolBar"));
        QAction* printKey = toolBar->findChild<QAction*>(QStringLiteral("Print"));
        QAction* saveKey = toolBar->findChild<QAction*>(QStringLiteral("Save"));
        // Checks all four actions at once; "when" names the situation in any failure message.
        auto expect = [&](bool enabled, const char* when) {
            QVERIFY2(print->isEnabled() == enabled, when);
            QVERIFY2(save->isEnabled() == enabled, when);
            QVERIFY2(printKey->isEnabled() == enabled, when);
            // Save saves the key file when no report is in front: it is always there.
            QVERIFY2(saveKey->isEnabled(), when);
        };
        expect(false, "at the start");
        QVERIFY(w.action(QStringLiteral("mnuFileDisplayBuffer"))->isEnabled());
        QVERIFY(w.action(QStringLiteral("mnuParameterCheck"))->isEnabled());

        shell.trigger("mnuFileDisplayBuffer");
        expect(true, "report in front");
        FakeForm* form = OpenFakeForm(w, QStringLiteral("frmVtrLOS"));
        expect(false, "form in front");
        shell.trigger("mnuParameterCheck");
        expect(true, "log in front");
        // Making a window active through the MDI area alone is enough to update the actions.
        w.mdiArea()->setActiveSubWindow(MainWindow::frameOf(form));
        expect(false, "form in front again");
        w.mdiArea()->setActiveSubWindow(MainWindow::frameOf(shell.report()));
        expect(true, "report in front again");
        // Each frame's close takes effect once posted events are processed, after which no child
        // is active.
        MainWindow::frameOf(shell.log())->close();
        MainWindow::frameOf(shell.report())->close();
        MainWindow::frameOf(form)->close();
        QVERIFY(ProcessPostedEvents());
        expect(false, "all closed");
    }

    // Called directly with a form in front, both commands return without showing any dialog.
    void saveAndPrintWithoutAReportInFrontDoNothing() {
        ReportShell shell(40);
        OpenFakeForm(*shell.window, QStringLiteral("frmVtrLOS"));
        PrintReportCommand(*shell.window);
        SaveReportAsCommand(*shell.window);
        QVERIFY(shell.dialogs.calls().empty());
    }

  private:
    // Per-test settings, made in init() and dropped in cleanup().
    std::unique_ptr<IsolatedSettings> settings_;
};

QTEST_MAIN(ReportWindowsTest)
#include "report_windows_test.moc"
