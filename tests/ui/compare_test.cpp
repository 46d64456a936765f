// SPDX-License-Identifier: GPL-3.0-or-later
// File > Compare with Key File...: the difference report in its own report window, which
// prints and saves like the other reports and leaves the image under edit alone.
#include <QDir>
#include <QFile>
#include <QTest>

#include "app/ui/dialogs.h"
#include "keyimage/defaults.h"
#include "params/permissives.h"
#include "report_test_support.h"
#include "reports/ui/compare_commands.h"

using namespace corvane;
using namespace corvane::test;

// Each test slot gets a new IsolatedSettings before it runs (QtTest calls init first) and loses it
// in cleanup afterwards, so settings written by one slot never reach the next.
class CompareTest : public QObject {
    Q_OBJECT
  private slots:
    void init() { settings_ = std::make_unique<IsolatedSettings>(); }
    void cleanup() { settings_.reset(); }

    // Builds a second image that differs from the buffer only by permissive pair 2-6, writes it to
    // a temporary file and compares against it. The report must name the buffer as A and the file
    // as B, and list the pair as only in B. The compare must leave the buffer and its modified
    // flag untouched.
    void keyFileDifferencesInTheirWindow() {
        ReportShell shell(40);
        QVERIFY(shell.window->action("mnuFileCompare")->isEnabled());
        const KeyImage buffer = shell.state.KeyBuffer();
        KeyImage other = buffer;
        Permissives p = DecodePermissives(other, Family::Vtr);
        p.set(2, 6, true);
        EncodePermissives(p, Family::Vtr, other);
        // Recomputes the check value over the edited image before it is written out.
        SetBufferCRC(other);
        QTemporaryDir dir;
        const QString path = WriteBytes(dir, QStringLiteral("other.key"), Bytes(other));

        // The file answer is queued before the command runs, because the Open dialog is asked for
        // during trigger.
        shell.dialogs.answerFile(path);
        shell.trigger("mnuFileCompare");
        // The first recorded dialog call must be the Open request with this title.
        const FileRequest& asked = shell.dialogs.calls().at(0).file;
        QCOMPARE(asked.kind, FileRequest::Kind::Open);
        QCOMPARE(asked.title, QStringLiteral("Compare with Key File"));
        auto* report =
            qobject_cast<ReportWindow*>(shell.window->findChildWindow(kCompareWindowName));
        QVERIFY(report);
        // The title has two blanks before the parenthesis, and it carries "(unsaved)" until the
        // report is saved.
        QCOMPARE(report->windowTitle(), QStringLiteral("Key Differences  (unsaved)"));
        const QStringList lines = CrLfLines(report->reportText());
        QCOMPARE(lines.at(0), QStringLiteral(">> Key Differences (Vtr family)"));
        QCOMPARE(lines.at(1), QStringLiteral(">> A = Data Key Buffer (Unsaved)"));
        QCOMPARE(lines.at(2), QStringLiteral(">> B = ") + path);
        QVERIFY(lines.contains(QStringLiteral("Permissives: pair 2-6 only in B")));
        QCOMPARE(shell.state.KeyBuffer(), buffer);
        QVERIFY(!shell.state.BufferModified());

        // It is a report window like the others: the toolbar's Save key saves it.
        QCOMPARE(ActiveReportWindow(*shell.window), report);
        const QString saved = dir.filePath(QStringLiteral("diff.txt"));
        shell.dialogs.clear();
        shell.dialogs.answerFile(saved);
        // The toolbar Save acts on the active report window, which the previous check proved is
        // the compare report.
        shell.window->tbToolBar_ButtonClick(QStringLiteral("Save"));
        QCOMPARE(shell.dialogs.calls().at(0).file.title, QStringLiteral("Save Report As"));
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The saved file is the report text in Latin-1 followed by one CRLF.
        QCOMPARE(file.readAll(), report->reportText().toLatin1() + "\r\n");
        // Only the prefix is checked: after the save, the part in parentheses no longer reads
        // "unsaved".
        QVERIFY(report->windowTitle().startsWith(QStringLiteral("Key Differences  (")));
        QVERIFY(!report->isUnsaved());
    }

    // Three outcomes are checked: a file equal to the buffer, a file too short to read, and a
    // cancelled dialog.
    void sameFileAndUnreadableFiles() {
        ReportShell shell(8);
        QTemporaryDir dir;
        const QString same =
            WriteBytes(dir, QStringLiteral("same.key"), Bytes(shell.state.KeyBuffer()));
        shell.dialogs.answerFile(same);
        shell.trigger("mnuFileCompare");
        auto* report =
            qobject_cast<ReportWindow*>(shell.window->findChildWindow(kCompareWindowName));
        QVERIFY(report);
        QVERIFY(CrLfLines(report->reportText()).contains(QStringLiteral("No differences.")));

        const QString shortFile =
            WriteBytes(dir, QStringLiteral("short.key"), QByteArray(100, 'x'));
        shell.dialogs.clear();
        // The Ok answer is for the error message box that follows the file dialog.
        shell.dialogs.answerFile(shortFile).answer(DialogAnswer::Ok);
        shell.trigger("mnuFileCompare");
        QCOMPARE(shell.dialogs.messages().back().text,
                 QStringLiteral("Invalid File Format(2): ") + QDir::toNativeSeparators(shortFile));
        // The earlier report stays as it was.
        QVERIFY(CrLfLines(report->reportText()).contains(QStringLiteral("No differences.")));

        // A cancelled dialog does nothing.
        shell.dialogs.clear();
        // An empty file answer stands for Cancel.
        shell.dialogs.answerFile(QString());
        shell.trigger("mnuFileCompare");
        // A cancelled dialog shows no message box at all.
        QCOMPARE(shell.dialogs.messages().size(), std::size_t(0));
    }

  private:
    std::unique_ptr<IsolatedSettings> settings_;
};

// QTEST_MAIN supplies main(), and the moc include is needed because Q_OBJECT is declared in this
// .cpp file.
QTEST_MAIN(CompareTest)
#include "compare_test.moc"
