// SPDX-License-Identifier: GPL-3.0-or-later
// Save Report As and WriteReportFile: the dialog, the bytes on disk, the caption, and what a
// failed save leaves behind.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTest>

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include "keyimage/defaults.h"
#include "report_test_support.h"

using namespace corvane;
using namespace corvane::test;

namespace {

// Returns the whole file, or the marker "<unreadable>" when it cannot be opened, so a missing file
// shows up plainly in a failed QCOMPARE instead of as an empty array.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Builds the path as the caption is expected to show it: made absolute, then given the platform's
// separators, which on Linux stay "/".
QString Native(const QString& path) {
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// A folder nobody may write into, holding one file. Root may write anywhere, so for root the
// file-system user is lowered to "nobody" while the object lives (this thread only).
class ReadOnlyFolder {
  public:
    // The order matters: the temporary folder is opened to 0755 so the lowered user can still pass
    // through it, "ro" and its old.txt are written while "ro" is still writable, and only then is
    // "ro" set to 0555 and, for root, the file-system ids switched. Doing the chmod or the switch
    // first would make writing old.txt fail.
    ReadOnlyFolder() {
        ::chmod(QFile::encodeName(dir_.path()).constData(), 0755);
        path_ = dir_.filePath(QStringLiteral("ro"));
        QDir().mkdir(path_);
        existing_ = WriteBytes(dir_, QStringLiteral("ro/old.txt"), QByteArray("old text\r\n"));
        ::chmod(QFile::encodeName(path_).constData(), 0555);
        // Only an effective uid of 0 is lowered; any other user is already refused by the 0555
        // mode.
        if (::geteuid() == 0) {
            ::setfsgid(65534);
            ::setfsuid(65534);
            lowered_ = true;
        }
    }
    // The ids are restored before the chmod so it runs with the original rights again. Reopening
    // "ro" to 0755 lets dir_, which is destroyed after this body, remove "ro" and old.txt.
    ~ReadOnlyFolder() {
        if (lowered_) {
            ::setfsuid(0);
            ::setfsgid(0);
        }
        ::chmod(QFile::encodeName(path_).constData(), 0755);
    }
    QString path() const { return path_; }
    QString existingFile() const { return existing_; }
    // Probes by trying to create "probe" in the folder. If that succeeds the folder is not
    // read-only for this process, and the probe is removed so it cannot be mistaken for a saved
    // report.
    bool reallyReadOnly() const {
        QFile probe(QDir(path_).filePath(QStringLiteral("probe")));
        const bool created = probe.open(QIODevice::WriteOnly);
        if (created) probe.remove();
        return !created;
    }

  private:
    // Declared before the other members, so the folder exists when the constructor body uses its
    // path and is removed only after the destructor body has restored the permissions.
    QTemporaryDir dir_;
    QString path_;
    QString existing_;
    // Tells the destructor whether there are ids to restore.
    bool lowered_ = false;
};

// As the dialog gets it on Linux: "All Files" shows every file.
const char* kFilter = "Report Files (*.TXT)|*.txt|All Files (*)|*";

}  // namespace

class ReportSaveTest : public QObject {
    Q_OBJECT
  private slots:
    // Each test function, and each data row, gets fresh settings that are dropped again in
    // cleanup().
    void init() { settings_ = std::make_unique<IsolatedSettings>(); }
    void cleanup() { settings_.reset(); }

    // The same save is checked for both report windows; "head" is the caption text that stays in
    // front of the saved path.
    void savedOnceWithThePathInTheCaption_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("head");
        QTest::newRow("buffer report") << kReportWindowName << "Data Key Buffer Parameters";
        QTest::newRow("check report") << kLogWindowName << "Parameter Check";
    }
    void savedOnceWithThePathInTheCaption() {
        QFETCH(QString, window);
        QFETCH(QString, head);
        ReportShell shell(50);
        // Opens the chosen window through its own command: the buffer display or the parameter
        // check.
        shell.trigger(window == kReportWindowName ? "mnuFileDisplayBuffer" : "mnuParameterCheck");
        ReportWindow* report = window == kReportWindowName ? shell.report() : shell.log();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("saved.txt"));

        // The toolbar's Save key saves the report in front, not the key file.
        shell.dialogs.answerFile(path);
        // The file answer queued above is used up by this click, which must open the Save Report
        // As dialog rather than save the key file.
        shell.window->tbToolBar_ButtonClick(QStringLiteral("Save"));
        // calls() records every dialog shown, so one entry means the click asked exactly once.
        QCOMPARE(shell.dialogs.calls().size(), std::size_t(1));
        const FileRequest& asked = shell.dialogs.calls()[0].file;
        QCOMPARE(asked.kind, FileRequest::Kind::Save);
        QCOMPARE(asked.title, QStringLiteral("Save Report As"));
        QCOMPARE(asked.fileName, QStringLiteral("Untitled.txt"));
        QCOMPARE(asked.filter, QString::fromLatin1(kFilter));
        QVERIFY(asked.confirmOverwrite);
        QCOMPARE(asked.defaultSuffix, QStringLiteral("txt"));

        // The file holds the text as Latin-1 plus one more CRLF, so a text ending ">> End of
        // Report\r\n" gives a file ending ">> End of Report\r\n\r\n".
        QCOMPARE(ReadAll(path), report->reportText().toLatin1() + "\r\n");
        // Caption layout: the head, two spaces, then the saved path in parentheses in native form.
        QCOMPARE(report->windowTitle(), head + QStringLiteral("  (") + Native(path) + ")");
        QCOMPARE(MainWindow::frameOf(report)->windowTitle(), report->windowTitle());
        QVERIFY(!report->isUnsaved());

        // Saved once: neither the menu item nor the key asks again.
        shell.trigger("mnuFileReportSaveAs");
        shell.window->tbToolBar_ButtonClick(QStringLiteral("Save"));
        QCOMPARE(shell.dialogs.calls().size(), std::size_t(1));
    }

    // Checks that bytes above 127 reach the disk as single Latin-1 bytes and that a longer
    // existing file is cut to the report's length.
    void singleByteCharactersAndReplacedFiles() {
        ReportShell shell(40);
        KeyImage image = MakeDefaultBuffer(40, 1);
        const char id[] = "Caf\xE9 \xB0";  // a monitor ID with Latin-1 letters
        // Copies the six characters without the closing zero to offset 176 of the image;
        // SetBufferCRC then recomputes the checksum over the changed bytes.
        std::copy(id, id + 6, image.begin() + 176);
        SetBufferCRC(image);
        shell.state.setKeyBuffer(image);
        shell.trigger("mnuFileDisplayBuffer");
        QVERIFY(shell.report()->reportText().contains(QString::fromLatin1("Caf\xE9 \xB0")));

        QTemporaryDir dir;
        // The old file is 5000 bytes. If the save did not truncate it, leftover 'x' bytes would
        // follow the report and the exact comparison below would fail.
        const QString path = WriteBytes(dir, QStringLiteral("old.txt"), QByteArray(5000, 'x'));
        shell.dialogs.answerFile(path);
        shell.trigger("mnuFileReportSaveAs");
        const QByteArray bytes = ReadAll(path);
        QCOMPARE(bytes, shell.report()->reportText().toLatin1() + "\r\n");
        // The bytes 0xE9 and 0xB0 appear one byte each, not as multi-byte UTF-8 sequences.
        QVERIFY(bytes.contains("= Caf\xE9 \xB0\r\n"));
        // The report's own closing line plus the extra CRLF the save adds.
        QVERIFY(bytes.endsWith(">> End of Report\r\n\r\n"));
    }

    // An empty file answer ends the dialog the way Cancel does: nothing is written, no message is
    // shown and the report stays unsaved.
    void cancelledDialogChangesNothing() {
        ReportShell shell(7);
        shell.trigger("mnuFileDisplayBuffer");
        shell.dialogs.answerFile(QString());
        shell.trigger("mnuFileReportSaveAs");
        QVERIFY(shell.report()->isUnsaved());
        QCOMPARE(shell.dialogs.messages().size(), std::size_t(0));
    }

    // A save into a read-only folder must fail in the same way for an existing file and for a new
    // name: one exclamation box, an unchanged caption and text, the old file untouched and no new
    // file.
    void failedSaveKeepsFileAndCaption() {
        ReportShell shell(40);
        shell.trigger("mnuFileDisplayBuffer");
        ReportWindow* report = shell.report();
        const QString text = report->reportText();
        QTemporaryDir good;
        {
            // Scoped so the ids and permissions are back to normal before the last save below.
            ReadOnlyFolder folder;
            QVERIFY2(folder.reallyReadOnly(), "the folder could not be made read-only");
            for (const QString& name :
                 {folder.existingFile(), QDir(folder.path()).filePath(QStringLiteral("new.txt"))}) {
                shell.dialogs.clear();
                // The Ok answer is for the error box the failed save is expected to show.
                shell.dialogs.answerFile(name).answer(DialogAnswer::Ok);
                shell.trigger("mnuFileReportSaveAs");
                const auto messages = shell.dialogs.messages();
                QCOMPARE(messages.size(), std::size_t(1));
                QCOMPARE(messages[0].title, QStringLiteral("Corvane"));
                QCOMPARE(messages[0].icon, MessageIcon::Exclamation);
                QCOMPARE(messages[0].buttons, DialogButtons::Ok);
                QVERIFY(!messages[0].text.isEmpty());
                QCOMPARE(report->windowTitle(),
                         QStringLiteral("Data Key Buffer Parameters  (unsaved)"));
                QCOMPARE(report->reportText(), text);
            }
            // The failed save did not truncate or replace the existing file.
            QCOMPARE(ReadAll(folder.existingFile()), QByteArray("old text\r\n"));
            // No empty or partial file was left under the new name.
            QVERIFY(!QFile::exists(QDir(folder.path()).filePath(QStringLiteral("new.txt"))));
        }
        // The report can still be saved elsewhere.
        const QString path = good.filePath(QStringLiteral("report.txt"));
        shell.dialogs.clear();
        shell.dialogs.answerFile(path);
        shell.trigger("mnuFileReportSaveAs");
        QCOMPARE(ReadAll(path), text.toLatin1() + "\r\n");
        QVERIFY(!report->isUnsaved());
    }

    // Calls WriteReportFile directly: a folder or a pipe makes it return false and show exactly
    // one exclamation box, while a symbolic link is followed.
    void onlyPlainFilesAreWritten() {
        QTemporaryDir dir;
        ScriptedDialogs dialogs;
        const QString text = QStringLiteral("line\r\n");

        // A folder and a pipe are refused (a pipe would also block until someone reads it).
        const QString fifo = dir.filePath(QStringLiteral("pipe"));
        // mkfifo returns 0 on success; the pipe is made with mode 0644.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
        for (const QString& path : {dir.path(), fifo}) {
            dialogs.clear();
            // Ok answers the error box for this path.
            dialogs.answer(DialogAnswer::Ok);
            QVERIFY(!WriteReportFile(dialogs, path, text));
            QCOMPARE(dialogs.messages().size(), std::size_t(1));
            QCOMPARE(dialogs.messages()[0].icon, MessageIcon::Exclamation);
        }
        // The refused write left the pipe in place as a pipe; it was not replaced by a regular
        // file.
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(fifo).constData(), &st), 0);
        QVERIFY(S_ISFIFO(st.st_mode));

        // A link is written through to the file it names and stays a link.
        const QString target = WriteBytes(dir, QStringLiteral("target.txt"), "before");
        const QString link = dir.filePath(QStringLiteral("link.txt"));
        QVERIFY(QFile::link(target, link));
        dialogs.clear();
        QVERIFY(WriteReportFile(dialogs, link, text));
        QVERIFY(QFileInfo(link).isSymLink());
        // "before" is replaced by the text plus the added CRLF: "line\r\n" becomes "line\r\n\r\n".
        QCOMPARE(ReadAll(target), QByteArray("line\r\n\r\n"));
    }

    // Displaying the buffer again marks a saved report unsaved, so the next Save As asks for a
    // file again, writes the second file and names it in the caption.
    void redisplayedReportCanBeSavedAgain() {
        ReportShell shell(40);
        shell.trigger("mnuFileDisplayBuffer");
        QTemporaryDir dir;
        shell.dialogs.answerFile(dir.filePath(QStringLiteral("a.txt")));
        shell.trigger("mnuFileReportSaveAs");
        QVERIFY(!shell.report()->isUnsaved());
        shell.trigger("mnuFileDisplayBuffer");
        QVERIFY(shell.report()->isUnsaved());
        const QString second = dir.filePath(QStringLiteral("b.txt"));
        shell.dialogs.answerFile(second);
        shell.trigger("mnuFileReportSaveAs");
        QVERIFY(QFile::exists(second));
        QVERIFY(shell.report()->windowTitle().endsWith(Native(second) + ")"));
    }

  private:
    // Per-test settings, made in init() and dropped in cleanup().
    std::unique_ptr<IsolatedSettings> settings_;
};

QTEST_MAIN(ReportSaveTest)
#include "report_save_test.moc"
