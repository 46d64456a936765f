// SPDX-License-Identifier: GPL-3.0-or-later
// New, Open, Save and Save As: every question, message, caption and state change.
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "app/ui/dialogs.h"
#include "app/ui/main_window.h"
#include "keyimage/defaults.h"
#include "keyimage/ui/key_file_commands.h"
#include "ui_test_support.h"

using namespace corvane;
using namespace corvane::test;

namespace {

// Tests for the main window's New, Open, Save and Save As commands, and for the desktop dialog
// layer beneath them. Each command test builds its own Shell and queues scripted answers for the
// dialogs, in the order the questions come. It clicks a menu handler, then checks the messages and
// file requests recorded, the caption, the key buffer, the modified and check flags, and how often
// an open form was refreshed. The later tests drive a real QFileDialog through OnNextModal. They
// also call IsSystemFolder, QtFileFilter and DisplayText directly. init gives every test fresh
// settings, while dir_ holds files for the whole run.
const QString kUnsavedCaption = QStringLiteral("Corvane   (Data Key Buffer = Unsaved)");
// The program's texts break lines with "\r\n"; DisplayText turns them into "\n" only when they are
// shown, so the recorded requests keep the carriage returns compared here.
const QString kFormNew = QStringLiteral(
    "Form parameters have been modified.\r\nStarting a New buffer will cause changes to be "
    "lost.\r\n\r\nContinue with New?");
const QString kBufferNew = QStringLiteral(
    "The Data Key buffer contents have been modified but not written to a key.\r\nStarting a "
    "New buffer will cause changes to be lost.\r\n\r\nContinue with New?");
const QString kFormOpen = QStringLiteral(
    "Form parameters have been modified.\r\nOpening a new file will cause changes to be "
    "lost.\r\n\r\nContinue opening file?");
const QString kBufferOpen = QStringLiteral(
    "The Data Key buffer contents have been modified but not written to a key.\r\nOpening a "
    "new file will cause changes to be lost.\r\n\r\nContinue opening file?");

// The caption names the file of the image under edit, so tests compare window titles against this
// for any path, including the unsaved name.
QString Caption(const QString& path) {
    return QStringLiteral("Corvane   (Data Key Buffer = ") + path + QStringLiteral(")");
}

// Every question before New or Open is a Yes/No question whose default is No, so a stray Enter
// keeps the edits; the title is the caption at the moment of asking.
void ExpectQuestion(const MessageRequest& m, const QString& title, const QString& text) {
    QCOMPARE(m.title, title);
    QCOMPARE(m.text, text);
    QCOMPARE(m.icon, MessageIcon::Question);
    QCOMPARE(m.buttons, DialogButtons::YesNo);
    QCOMPARE(m.defaultButton, DialogAnswer::No);
}

// A form save somewhere in the image: modified, not checked, new check value.
void EditImage(AppState& state) {
    const std::uint8_t b[] = {0x5A};
    // After this the buffer counts as modified, so New and Open ask the buffer question and
    // refused files can be checked to leave the modified flag set.
    state.saveFormBytes(1, b);
}

// Permissions mean nothing to the superuser: while this lives, files are touched as the
// unprivileged "nobody" (the folder's parents are opened to it for the while).
class AsUnprivilegedUser {
  public:
    // When the process is not the superuser, or there is no "nobody" account, the constructor
    // returns at once: nothing is switched or opened, and the test runs as the current user.
    explicit AsUnprivilegedUser(const QString& folder) {
        if (::geteuid() != 0) return;
        const passwd* nobody = ::getpwnam("nobody");
        if (!nobody) return;
        // Walks the ancestors only: the folder itself is never changed, and the loop stops before
        // the root. For /tmp/x it looks at /tmp alone, since the next cdUp reaches "/".
        for (QDir d(folder); d.cdUp() && !d.isRoot();) {
            const QByteArray p = QFile::encodeName(d.absolutePath());
            struct stat st {};
            // Only a parent lacking the others' search bit is changed, and its old mode is
            // recorded so the destructor can put back exactly what was there.
            if (::stat(p.constData(), &st) == 0 && (st.st_mode & S_IXOTH) == 0) {
                opened_.push_back({p, st.st_mode});
                ::chmod(p.constData(), st.st_mode | S_IXOTH);
            }
        }
        // Only the effective user changes; the real user stays the superuser, which is what lets
        // the destructor switch back with seteuid(0).
        switched_ = ::seteuid(nobody->pw_uid) == 0;
    }
    // The switch back comes before the chmod calls, because the folders are the superuser's and
    // "nobody" could not restore their modes.
    ~AsUnprivilegedUser() {
        // A test process that cannot become itself again must not go on as another user.
        if (switched_ && ::seteuid(0) != 0) std::abort();
        for (const auto& [path, mode] : opened_) ::chmod(path.constData(), mode);
    }
    // A copy would switch back and restore the modes a second time, so copying is removed.
    AsUnprivilegedUser(const AsUnprivilegedUser&) = delete;
    AsUnprivilegedUser& operator=(const AsUnprivilegedUser&) = delete;

  private:
    // Set only when seteuid succeeded, so the destructor never tries to become the superuser in a
    // process that never left it.
    bool switched_ = false;
    // The parents' paths as encoded for the system calls, each with its mode from before the
    // chmod.
    std::vector<std::pair<QByteArray, mode_t>> opened_;
};

}  // namespace

// Each slot runs between init and cleanup, so settings never leak from one test to the next; dir_
// is shared by all of them.
class KeyFilesTest : public QObject {
    Q_OBJECT
  private slots:
    // Fresh isolated settings per test keep a "Settings/LastFolder" saved by one test out of the
    // dialog-start checks of another.
    void init() {
        settings_ = std::make_unique<IsolatedSettings>();
        QVERIFY(dir_.isValid());
    }
    // Drops the settings before the next init makes new ones.
    void cleanup() { settings_.reset(); }

    // Right after start the buffer is the default image with a valid check value and no edits, so
    // New has nothing to warn about and no dialog is recorded.
    void newRightAfterStartAsksNothing() {
        Shell shell(50);
        QCOMPARE(shell.window->windowTitle(), kUnsavedCaption);
        QVERIFY(shell.state.KeyBuffer() == shell.state.DefaultBuffer());
        QVERIFY(CheckBufferCRC(shell.state.KeyBuffer()));
        QVERIFY(!shell.state.BufferModified());
        QVERIFY(shell.dialogs.calls().empty());
    }

    // The form is opened with true so that it reports changes and the form question comes first.
    // Yes to it and No to the buffer question must leave the edited image, the flag and the form
    // untouched.
    void newAsksBothQuestionsAndNoKeepsEverything() {
        Shell shell(40);
        EditImage(shell.state);
        const KeyImage edited = shell.state.KeyBuffer();
        FakeForm* form = OpenFakeForm(*shell.window, QStringLiteral("frmVtrLOS"), true);
        shell.dialogs.answer(DialogAnswer::Yes).answer(DialogAnswer::No);
        shell.window->mnuFileNew_Click();
        const auto asked = shell.dialogs.messages();
        QCOMPARE(asked.size(), std::size_t{2});
        ExpectQuestion(asked[0], kUnsavedCaption, kFormNew);
        ExpectQuestion(asked[1], kUnsavedCaption, kBufferNew);
        QVERIFY(shell.state.KeyBuffer() == edited);
        QVERIFY(shell.state.BufferModified());
        QCOMPARE(form->refreshed, 0);

        // The recorded calls are cleared so the second round's answers and calls start afresh.
        shell.dialogs.clear();
        shell.dialogs.answer(DialogAnswer::Yes).answer(DialogAnswer::Yes);
        shell.window->mnuFileNew_Click();
        // With both answers Yes, New puts back the default image, clears the modified and check
        // flags, and re-reads the form exactly once.
        QVERIFY(shell.state.KeyBuffer() == shell.state.DefaultBuffer());
        QVERIFY(!shell.state.BufferModified());
        QVERIFY(!shell.state.ParameterCheckDone());
        QCOMPARE(form->refreshed, 1);
    }

    // Nothing is modified, so the only dialog is the file request. The check flag is set
    // beforehand to show that a successful open clears it.
    void openTakesAValidFileSilently() {
        Shell shell(50);
        shell.state.setParameterCheckDone(true);
        const KeyImage image = MakeDefaultBuffer(50, 1);
        const QString path = WriteBytes(dir_, "good.key", Bytes(image));
        FakeForm* form = OpenFakeForm(*shell.window, QStringLiteral("frmVtr2LOS"));
        shell.dialogs.answerFile(path);
        shell.window->mnuFileOpen_Click();

        QCOMPARE(shell.dialogs.calls().size(), std::size_t{1});
        const FileRequest& req = shell.dialogs.calls()[0].file;
        QCOMPARE(req.kind, FileRequest::Kind::Open);
        // The filter is in the program's "description|pattern" pairs; QtFileFilter turns it into
        // Qt's form when a real dialog is shown.
        QCOMPARE(req.fileName, QStringLiteral("*.key"));
        // "*.*" would hide every name without a dot on Linux.
        QCOMPARE(req.filter, QStringLiteral("Data Key Files (*.key)|*.key|All Files (*)|*"));
        QCOMPARE(shell.window->windowTitle(), Caption(path));
        QCOMPARE(shell.state.KeyFileName(), path);
        QVERIFY(!shell.state.BufferModified());
        QVERIFY(!shell.state.ParameterCheckDone());
        QCOMPARE(form->refreshed, 1);
        QVERIFY(shell.state.KeyBuffer() == image);
    }

    // The check flag is set after the edit and the form, so the test can show that a refused
    // question leaves it set.
    void openAsksBeforeDroppingEdits() {
        Shell shell(50);
        EditImage(shell.state);
        OpenFakeForm(*shell.window, QStringLiteral("frmVtr2LOS"), true);
        shell.dialogs.answer(DialogAnswer::Yes).answer(DialogAnswer::No);
        shell.state.setParameterCheckDone(true);
        shell.window->mnuFileOpen_Click();
        const auto asked = shell.dialogs.messages();
        QCOMPARE(asked.size(), std::size_t{2});
        ExpectQuestion(asked[0], kUnsavedCaption, kFormOpen);
        ExpectQuestion(asked[1], kUnsavedCaption, kBufferOpen);
        // No ends the command before the dialog: nothing changes, not even the check flag.
        QVERIFY(shell.state.ParameterCheckDone());
        // Two calls: both questions, and no file request after the No.
        QCOMPARE(shell.dialogs.calls().size(), std::size_t{2});
    }

    // Every way the image under edit is replaced sets the same things together: the bytes, the
    // file name with the caption that names it, the modified flag, the forms re-read and the
    // check to be done again. The image starts out with a file, unmodified and checked.
    void everyReplacementKeepsNameCaptionAndFlagsTogether() {
        // Flipping one bit and resetting the check value gives a valid image that differs from the
        // default; edited differs again at byte 101. Each source of an image is therefore told
        // apart by its bytes.
        KeyImage fileImage = MakeDefaultBuffer(50, 1);
        fileImage[100] ^= 0x01;
        SetBufferCRC(fileImage);
        const QString file = WriteBytes(dir_, "other.key", Bytes(fileImage));
        // Only the name is set in the state; no file is written at this path.
        const QString before = QDir(dir_.path()).filePath(QStringLiteral("before.key"));
        KeyImage edited = fileImage;
        edited[101] ^= 0x01;
        SetBufferCRC(edited);
        struct Row {
            const char* path;
            std::function<void(Shell&)> act;
            KeyImage image;  // all zero: the default image
            QString fileName;
            bool modified;
        };
        // The last two rows differ only in sameFile's argument: both keep the old file name, and
        // with true the new image counts as modified.
        const std::vector<Row> rows{
            {"File > New",
             [](Shell& s) { s.window->mnuFileNew_Click(); },
             {},
             kUnsavedFileName,
             false},
            {"File > Open",
             [&](Shell& s) {
                 s.dialogs.answerFile(file);
                 s.window->mnuFileOpen_Click();
             },
             fileImage, file, false},
            {"a recent or dropped file", [&](Shell& s) { OpenKeyFileAt(*s.window, file); },
             fileImage, file, false},
            {"an image from the history", [&](Shell& s) { OpenImageAsNew(*s.window, edited); },
             edited, kUnsavedFileName, false},
            {"a key read",
             [&](Shell& s) { s.window->replaceImage(edited, ImageOrigin::sameFile()); }, edited,
             before, false},
            {"the setup wizard's result",
             [&](Shell& s) { s.window->replaceImage(edited, ImageOrigin::sameFile(true)); }, edited,
             before, true},
        };
        // A new Shell per row, starting from a named, checked, unmodified image, so one row's
        // result can never carry into the next.
        for (const Row& row : rows) {
            Shell shell(50);
            shell.state.setKeyFileName(before);
            shell.state.setParameterCheckDone(true);
            QCOMPARE(shell.window->windowTitle(), Caption(before));
            FakeForm* form = OpenFakeForm(*shell.window, QStringLiteral("frmVtr2LOS"));
            row.act(shell);
            // The row's name goes into each QVERIFY2 message, so a failure says which way of
            // replacing the image broke.
            const QByteArray what = row.path;
            const KeyImage expected =
                row.image == KeyImage{} ? shell.state.DefaultBuffer() : row.image;
            QVERIFY2(shell.state.KeyBuffer() == expected, what);
            QVERIFY2(shell.state.KeyFileName() == row.fileName, what);
            QVERIFY2(shell.window->windowTitle() == Caption(row.fileName), what);
            QVERIFY2(shell.state.BufferModified() == row.modified, what);
            QVERIFY2(!shell.state.ParameterCheckDone(), what);
            QVERIFY2(form->refreshed == 1, what);
            // Nothing is modified and the form is opened without true, so no replacement should
            // ask anything.
            QVERIFY2(shell.dialogs.messages().empty(), what);
        }
    }

    // An empty file name is the scripted cancel. The check flag is still cleared, but the image
    // and caption stay.
    void cancelledOpenOnlyClearsTheCheckFlag() {
        Shell shell(50);
        shell.state.setParameterCheckDone(true);
        const KeyImage before = shell.state.KeyBuffer();
        shell.dialogs.answerFile(QString());
        shell.window->mnuFileOpen_Click();
        QVERIFY(!shell.state.ParameterCheckDone());
        QVERIFY(shell.state.KeyBuffer() == before);
        QCOMPARE(shell.window->windowTitle(), kUnsavedCaption);
    }

    // Each row gives the file's bytes, the title and text of the refusal, and the icon as an int,
    // compared against int(asked[1].icon).
    void refusedFilesChangeNothing_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("directory");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");  // "%1" is the path
        QTest::addColumn<int>("icon");

        KeyImage bad = MakeDefaultBuffer(50, 1);
        // All bits of one byte are flipped without resetting the check value, so the stored check
        // no longer matches the data.
        bad[100] ^= 0xFF;
        QTest::newRow("wrong check value")
            << Bytes(bad) << false << "File Read Error"
            << "Read File Data Error: Invalid Data Check Value" << int(MessageIcon::Exclamation);
        // One byte short of a whole image; longerFileIsReadFromItsFirst512Bytes shows that extra
        // bytes are fine, so only a short file is refused.
        QTest::newRow("511 bytes")
            << Bytes(MakeDefaultBuffer(50, 1)).left(511) << false << "Corvane"
            << "Invalid File Format(2): %1" << int(MessageIcon::None);
        QTest::newRow("empty") << QByteArray() << false << "Corvane"
                               << "Invalid File Format(2): %1" << int(MessageIcon::None);
        // This row's path names a file that is never created, so opening fails before any read;
        // its content column is unused.
        QTest::newRow("cannot open") << QByteArray() << true << "Corvane"
                                     << "Can't open file: %1" << int(MessageIcon::None);
    }
    // First a real file is opened and then edited, so the refusal can be shown to keep a named
    // caption, the file name and the modified flag.
    void refusedFilesChangeNothing() {
        QFETCH(QByteArray, content);
        QFETCH(bool, directory);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(int, icon);
        Shell shell(50);
        // A file opened earlier, so the caption has a path to keep.
        const QString first = WriteBytes(dir_, "first.key", Bytes(MakeDefaultBuffer(50, 1)));
        shell.dialogs.answerFile(first);
        shell.window->mnuFileOpen_Click();
        EditImage(shell.state);
        const KeyImage before = shell.state.KeyBuffer();
        const QString caption = shell.window->windowTitle();
        FakeForm* form = OpenFakeForm(*shell.window, QStringLiteral("frmVtr2LOS"));

        QString path;
        if (directory) {
            path = QDir(dir_.path()).filePath(QStringLiteral("nothere.key"));
        } else {
            path = WriteBytes(dir_, "refused.key", content);
        }
        shell.dialogs.clear();
        // The edit makes Open ask only the buffer question, answered Yes; then the path is given
        // and Ok dismisses the refusal, making two messages in all.
        shell.dialogs.answer(DialogAnswer::Yes).answerFile(path).answer(DialogAnswer::Ok);
        shell.window->mnuFileOpen_Click();

        const auto asked = shell.dialogs.messages();
        QCOMPARE(asked.size(), std::size_t{2});
        QCOMPARE(asked[1].title, title);
        // Only texts with "%1" get the path, so the check-value message is compared as it stands.
        QCOMPARE(asked[1].text, text.contains(QStringLiteral("%1")) ? text.arg(path) : text);
        QCOMPARE(int(asked[1].icon), icon);
        QVERIFY(shell.state.KeyBuffer() == before);
        QCOMPARE(shell.window->windowTitle(), caption);
        QCOMPARE(shell.state.KeyFileName(), first);
        QVERIFY(shell.state.BufferModified());
        QCOMPARE(form->refreshed, 0);
    }

    // 100 bytes after the image are ignored: no message is shown, and the buffer is exactly the
    // image written.
    void longerFileIsReadFromItsFirst512Bytes() {
        Shell shell(40);
        const KeyImage image = MakeDefaultBuffer(40, 1);
        const QString path = WriteBytes(dir_, "long.key", Bytes(image) + QByteArray(100, 'x'));
        shell.dialogs.answerFile(path);
        shell.window->mnuFileOpen_Click();
        QCOMPARE(shell.dialogs.messages().size(), std::size_t{0});
        QVERIFY(shell.state.KeyBuffer() == image);
    }

    // The file was made with other arguments than the Shell's. Two Critical notices, each answered
    // Ok, name the parenthesised values; the image is still taken and the caption names the file.
    void foreignFileIsTakenWithFormatAndModelMessages() {
        Shell shell(8, 1);
        const KeyImage vtr = MakeDefaultBuffer(40, 1);
        const QString path = WriteBytes(dir_, "vtr.key", Bytes(vtr));
        shell.dialogs.answerFile(path).answer(DialogAnswer::Ok).answer(DialogAnswer::Ok);
        shell.window->mnuFileOpen_Click();
        const auto asked = shell.dialogs.messages();
        QCOMPARE(asked.size(), std::size_t{2});
        QCOMPARE(asked[0].icon, MessageIcon::Critical);
        QVERIFY2(asked[0].text.contains(QStringLiteral("(1)")) &&
                     asked[0].text.contains(QStringLiteral("(129)")),
                 qPrintable(asked[0].text));
        QCOMPARE(asked[1].icon, MessageIcon::Critical);
        QVERIFY2(asked[1].text.contains(QStringLiteral("(0)")) &&
                     asked[1].text.contains(QStringLiteral("(8)")),
                 qPrintable(asked[1].text));
        QVERIFY(shell.state.KeyBuffer() == vtr);
        QCOMPARE(shell.window->windowTitle(), Caption(path));
    }

    // An image without a file makes Save ask for a name through a Save request that confirms
    // overwrites and adds "key"; afterwards the caption and name follow the chosen path.
    void saveOfAnUnsavedImageAsksOnceThenWritesInPlace() {
        Shell shell(50);
        EditImage(shell.state);
        const QString path = QDir(dir_.path()).filePath(QStringLiteral("saved.key"));
        shell.dialogs.answerFile(path);
        shell.window->mnuFileKeySave_Click();
        QCOMPARE(shell.dialogs.calls().size(), std::size_t{1});
        const FileRequest& req = shell.dialogs.calls()[0].file;
        QCOMPARE(req.kind, FileRequest::Kind::Save);
        QCOMPARE(req.title, QStringLiteral("Save Key As"));
        QCOMPARE(req.fileName, QStringLiteral("*.key"));
        QCOMPARE(req.filter, QStringLiteral("Key Files (*.key)|*.key|All Files (*)|*"));
        QCOMPARE(req.defaultSuffix, QStringLiteral("key"));
        QVERIFY(req.confirmOverwrite);
        QCOMPARE(shell.window->windowTitle(), Caption(path));
        QCOMPARE(shell.state.KeyFileName(), path);
        QVERIFY(!shell.state.BufferModified());

        // With a name now set, a second Save writes in place: the count of dialog calls stays one,
        // and the file holds the current buffer.
        EditImage(shell.state);
        shell.window->mnuFileKeySave_Click();
        QCOMPARE(shell.dialogs.calls().size(), std::size_t{1});
        QVERIFY(!shell.state.BufferModified());
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), Bytes(shell.state.KeyBuffer()));

        // What was saved opens again without any message.
        shell.dialogs.answerFile(path);
        // The saved buffer is unmodified and its check value is valid, so reopening it asks
        // nothing and shows nothing.
        shell.window->mnuFileOpen_Click();
        QCOMPARE(shell.dialogs.messages().size(), std::size_t{0});
        QVERIFY(!shell.state.BufferModified());
    }

    // Even with a file name already set, the toolbar button named "Save" runs Save As: a second
    // file request is made, and the image moves to the new name on disk.
    void toolbarSaveAlwaysAsksForAName() {
        Shell shell(50);
        const QString path = QDir(dir_.path()).filePath(QStringLiteral("named.key"));
        shell.dialogs.answerFile(path);
        shell.window->mnuFileKeySaveAs_Click();
        QCOMPARE(shell.state.KeyFileName(), path);

        const QString other = QDir(dir_.path()).filePath(QStringLiteral("other.key"));
        shell.dialogs.answerFile(other);
        auto* button = shell.window->findChild<QToolButton*>(QStringLiteral("Save"));
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(shell.dialogs.calls().size(), std::size_t{2});
        QCOMPARE(shell.dialogs.calls()[1].kind, ScriptedDialogs::Call::Kind::File);
        QCOMPARE(shell.state.KeyFileName(), other);
        QVERIFY(QFileInfo::exists(other));
    }

    // A cancelled Save As keeps the edits, the unsaved name and its caption, and shows no message.
    void cancelledSaveAsChangesNothing() {
        Shell shell(50);
        EditImage(shell.state);
        shell.dialogs.answerFile(QString());
        shell.window->mnuFileKeySaveAs_Click();
        QVERIFY(shell.state.BufferModified());
        QCOMPARE(shell.state.KeyFileName(), kUnsavedFileName);
        QCOMPARE(shell.window->windowTitle(), kUnsavedCaption);
        QCOMPARE(shell.dialogs.messages().size(), std::size_t{0});
    }

    // A private temporary folder keeps the final listing free of files from other tests.
    void failedSaveKeepsStateAndTheOldFile() {
        Shell shell(50);
        QTemporaryDir dir;
        const QString path = QDir(dir.path()).filePath(QStringLiteral("kept.key"));
        shell.dialogs.answerFile(path);
        shell.window->mnuFileKeySaveAs_Click();
        const QByteArray saved = Bytes(shell.state.KeyBuffer());

        // A folder in the way of the file: the write cannot succeed.
        const QString blocked = QDir(dir.path()).filePath(QStringLiteral("folder.key"));
        // A directory at the chosen path makes the write fail with the system's "Is a directory"
        // text.
        QVERIFY(QDir().mkpath(blocked));
        EditImage(shell.state);
        shell.dialogs.answerFile(blocked).answer(DialogAnswer::Ok);
        shell.window->mnuFileKeySaveAs_Click();
        const auto asked = shell.dialogs.messages();
        QCOMPARE(asked.size(), std::size_t{1});
        QCOMPARE(asked[0].title, QStringLiteral("Corvane"));
        QCOMPARE(asked[0].icon, MessageIcon::Exclamation);
        // The path, then the system's words.
        QCOMPARE(asked[0].text, blocked + QStringLiteral(": Is a directory"));
        // The failed Save As leaves the earlier path, the caption and the modified flag as they
        // were.
        QCOMPARE(shell.state.KeyFileName(), path);
        QVERIFY(shell.state.BufferModified());
        QCOMPARE(shell.window->windowTitle(), Caption(path));

        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The file saved before still holds the first bytes.
        QCOMPARE(f.readAll(), saved);
        // No temporary files are left beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("kept.key")});
    }

    // Where the dialogs start: the folder of the image's file, else the folder last answered
    // in (kept in the settings), else the system's choice; Save As presets the file's name.
    void fileDialogsStartWhereTheUserWorks() {
        // The cancelled answers at 449 and 455 still record a request, so each one shows where
        // that dialog would have started.
        Shell shell(50);
        QTemporaryDir first;
        QTemporaryDir second;
        const QString path = QDir(first.path()).filePath(QStringLiteral("cabinet.key"));

        shell.dialogs.answerFile(path);
        shell.window->mnuFileKeySaveAs_Click();
        FileRequest req = shell.dialogs.calls().back().file;
        // The settings are fresh and the image has no file, so no folder is suggested and the
        // system chooses.
        QCOMPARE(req.directory, QString());  // nothing used yet
        QCOMPARE(req.fileName, QStringLiteral("*.key"));
        // A successful save stores its folder under "Settings/LastFolder".
        QCOMPARE(settings_->value(QStringLiteral("Settings/LastFolder")), first.path());

        shell.dialogs.answerFile(QString());
        shell.window->mnuFileKeySaveAs_Click();
        req = shell.dialogs.calls().back().file;
        QCOMPARE(req.directory, first.path());
        // Save As presets the current file's own name, while Open keeps "*.key".
        QCOMPARE(req.fileName, QStringLiteral("cabinet.key"));

        shell.dialogs.answerFile(QString());
        shell.window->mnuFileOpen_Click();
        req = shell.dialogs.calls().back().file;
        QCOMPARE(req.kind, FileRequest::Kind::Open);
        QCOMPARE(req.directory, first.path());
        QCOMPARE(req.fileName, QStringLiteral("*.key"));

        // A new image has no file: the last folder answered in, from the settings.
        settings_->set(QStringLiteral("Settings/LastFolder"), second.path());
        // New drops the file name, so the next dialog falls back to the folder in the settings.
        shell.window->mnuFileNew_Click();
        shell.dialogs.answerFile(QString());
        shell.window->mnuFileKeySaveAs_Click();
        req = shell.dialogs.calls().back().file;
        QCOMPARE(req.directory, second.path());
        QCOMPARE(req.fileName, QStringLiteral("*.key"));
        // A folder that has gone is no place to start.
        settings_->set(QStringLiteral("Settings/LastFolder"), second.path() + "/gone");
        shell.dialogs.answerFile(QString());
        shell.window->mnuFileOpen_Click();
        QCOMPARE(shell.dialogs.calls().back().file.directory, QString());
    }

    // A save that is refused leaves no trace: the folder is kept only once a file is written
    // there, and no dialog starts among the kernel's files, however it got into the settings.
    void aRefusedSaveLeavesNoTrace() {
        Shell shell(50);
        // The Ok answer is queued before the click because the refusal comes after the file
        // request.
        shell.dialogs.answerFile(QStringLiteral("/proc/cabinet.key"));
        shell.dialogs.answer(DialogAnswer::Ok);  // the system's refusal
        shell.window->mnuFileKeySaveAs_Click();
        QVERIFY(shell.dialogs.messages().back().text.startsWith("/proc/cabinet.key"));
        // Nothing was written, so no folder is remembered and the image stays unsaved.
        QVERIFY(!settings_->contains(QStringLiteral("Settings/LastFolder")));
        QCOMPARE(shell.state.KeyFileName(), kUnsavedFileName);

        // A file written: its folder is kept.
        QTemporaryDir dir;
        const QString written = QDir(dir.path()).filePath(QStringLiteral("kept.key"));
        shell.dialogs.answerFile(written);
        shell.window->mnuFileKeySaveAs_Click();
        QCOMPARE(settings_->value(QStringLiteral("Settings/LastFolder")), dir.path());

        // Each stored folder is a kernel or device folder, or a link into one; New clears the file
        // name first, so Open has only the setting to start from.
        for (const char* folder : {"/proc", "/proc/self", "/sys/kernel", "/dev", "/dev/fd"}) {
            settings_->set(QStringLiteral("Settings/LastFolder"), QString::fromLatin1(folder));
            shell.window->mnuFileNew_Click();
            shell.dialogs.answerFile(QString());
            shell.window->mnuFileOpen_Click();
            QVERIFY2(shell.dialogs.calls().back().file.directory.isEmpty(), folder);
        }
        // Nor in the folder of an image's file that lies there.
        shell.state.setKeyFileName(QStringLiteral("/proc/version"));
        shell.dialogs.answerFile(QString());
        shell.window->mnuFileKeySaveAs_Click();
        QVERIFY(shell.dialogs.calls().back().file.directory.isEmpty());
    }

    void systemFolders_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("system");
        // Matches cover a folder and anything below it, with or without a trailing slash, and a
        // link resolved into /proc; a name that only shares a prefix, the root and an empty string
        // are not system folders.
        QTest::newRow("/proc") << "/proc" << true;
        QTest::newRow("below /proc") << "/proc/1/fd" << true;
        QTest::newRow("/sys") << "/sys" << true;
        QTest::newRow("/dev") << "/dev/" << true;
        QTest::newRow("/dev/shm") << "/dev/shm" << true;
        QTest::newRow("a link into /proc") << "/dev/fd" << true;
        QTest::newRow("a name that only begins so") << "/process" << false;
        QTest::newRow("/devices") << "/devices" << false;
        QTest::newRow("root") << "/" << false;
        QTest::newRow("/tmp") << "/tmp" << false;
        QTest::newRow("none") << "" << false;
    }
    void systemFolders() {
        QFETCH(QString, folder);
        QFETCH(bool, system);
        QCOMPARE(IsSystemFolder(folder), system);
    }

    // The real dialog never starts among the kernel's files, even when asked to.
    void theDesktopDialogStartsElsewhere() {
        // OnNextModal hands the next modal widget to the callback. The callback ignores anything
        // that is not a file dialog, notes the folder shown and rejects, so fileName returns an
        // empty string.
        DesktopDialogs desktop;
        FileRequest request;
        request.kind = FileRequest::Kind::Open;
        request.title = QStringLiteral("Open");
        request.filter = QStringLiteral("Data Key Files (*.key)|*.key");
        request.directory = QStringLiteral("/proc");
        QString shown;
        OnNextModal([&shown](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (!dialog) return;
            shown = dialog->directory().absolutePath();
            static_cast<QDialog*>(dialog)->reject();
        });
        QCOMPARE(desktop.fileName(request), QString());
        // /proc is requested but the home folder is shown.
        QCOMPARE(shown, QDir::homePath());
    }

    // The dialog names a file's type from its name alone: telling it from the contents means
    // reading the file, which blocks for ever on a pipe or on some of the kernel's files.
    void theDesktopDialogNeverLooksIntoFiles() {
        QTemporaryDir dir;
        // A file without a suffix, holding bytes that content sniffing would take for a document
        // type.
        const QString pdf = dir.filePath(QStringLiteral("notes"));
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n");
        file.close();
        DesktopDialogs desktop;
        FileRequest request;
        request.kind = FileRequest::Kind::Open;
        request.title = QStringLiteral("Open");
        request.filter = QStringLiteral("Data Key Files (*.key)|*.key");
        request.directory = dir.path();
        QStringList types;
        OnNextModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (!dialog) return;
            // cabinet.key is never created, so its type can only come from its name; the file
            // written above must come out as plain "File".
            for (const QString& name : {QStringLiteral("notes"), QStringLiteral("cabinet.key")})
                types << dialog->iconProvider()->type(QFileInfo(dir.filePath(name)));
            types << dialog->iconProvider()->type(QFileInfo(dir.path()));
            static_cast<QDialog*>(dialog)->reject();
        });
        QCOMPARE(desktop.fileName(request), QString());
        QCOMPARE(types, (QStringList{QStringLiteral("File"), QStringLiteral("KEY File"),
                                     QStringLiteral("Folder")}));
    }

    // The real save dialog adds ".key" to a typed name without a suffix while the key filter
    // is chosen, and leaves the name alone under "All Files".
    void saveDialogAddsTheKeySuffix_data() {
        QTest::addColumn<int>("filterIndex");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("key filter") << 0 << "cabinet"
                                    << "cabinet.key";
        QTest::newRow("key filter, own suffix") << 0 << "cabinet.bin"
                                                << "cabinet.bin";
        QTest::newRow("all files") << 1 << "cabinet"
                                   << "cabinet";
    }
    void saveDialogAddsTheKeySuffix() {
        QFETCH(int, filterIndex);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        DesktopDialogs desktop;
        FileRequest request;
        request.kind = FileRequest::Kind::Save;
        request.title = QStringLiteral("Save Key As");
        request.fileName = QStringLiteral("*.key");
        // The "*.*" pattern for All Files differs from the program's own "*"; the test depends
        // only on which filter is chosen by its index.
        request.filter = QStringLiteral("Key Files (*.key)|*.key|All Files (*.*)|*.*");
        request.directory = dir.path();
        request.defaultSuffix = QStringLiteral("key");
        OnNextModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (!dialog) return;
            const QStringList filters = dialog->nameFilters();
            dialog->selectNameFilter(filters.value(filterIndex));
            // Chosen the way a user chooses it, so the dialog hears of it.
            emit dialog->filterSelected(filters.value(filterIndex));
            // An accept the dialog refuses is tried again until the dialog goes, and given up
            // on (failing the test, not hanging it) after a few seconds.
            auto* retry = new QTimer(dialog);
            // The lambda is copied into connect and also called directly; the shared counter makes
            // every copy count the same tries.
            auto tries = std::make_shared<int>(0);
            auto attempt = [dialog, typed, retry, tries] {
                if (!dialog->isVisible()) {
                    retry->stop();
                    return;
                }
                // 100 tries every 50 ms is about five seconds. After that the dialog is rejected,
                // fileName returns an empty string, and the comparison below fails.
                if (++*tries > 100) {
                    retry->stop();
                    static_cast<QDialog*>(dialog)->reject();
                    return;
                }
                // Typed into the name box itself: selectFile() leaves the box alone while it
                // has the focus, which it may or may not have yet.
                if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
                    name->setText(typed);
                } else {
                    dialog->selectFile(typed);
                }
                // accept is called through QDialog*, where it is public. If the dialog refuses, it
                // stays visible and the next timeout tries again.
                static_cast<QDialog*>(dialog)->accept();
            };
            // The dialog is the context object, so the timeout stops being handled once the dialog
            // is destroyed.
            QObject::connect(retry, &QTimer::timeout, dialog, attempt);
            retry->start(50);
            attempt();
        });
        const QString chosen = desktop.fileName(request);
        QCOMPARE(QFileInfo(chosen).fileName(), expected);
        // The chosen file must lie in the folder requested, compared through absolute paths.
        QCOMPARE(QFileInfo(chosen).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
    }

    // A writable key file in a folder that takes no new files is saved in place.
    void saveInAReadOnlyFolder() {
        Shell shell(50);
        QTemporaryDir dir;
        const QString path = QDir(dir.path()).filePath(QStringLiteral("locked.key"));
        // The file is written before its name is set in the state and before the permissions
        // change; EditImage then makes the save needed.
        QVERIFY(WriteKeyFile(shell.dialogs, shell.state.KeyBuffer(), path));
        EditImage(shell.state);
        shell.state.setKeyFileName(path);

        // Read and search only: no user can create a file in the folder, while the key file itself
        // is writable by all.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther |
                                              QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther |
                                        QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup);
        {
            // The superuser may create files in any folder: the save runs as another user.
            AsUnprivilegedUser user(dir.path());
            shell.window->mnuFileKeySave_Click();
        }
        // Write is given back to the owner so the temporary folder can be removed at the end.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(shell.dialogs.messages().size(), std::size_t{0});
        QVERIFY(!shell.state.BufferModified());
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), Bytes(shell.state.KeyBuffer()));
        // Only the key file is listed: no new file appeared in the folder.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files),
                 QStringList{QStringLiteral("locked.key")});
    }

    // A key file that cannot be written is refused in the system's words, with its path.
    void saveOverAReadOnlyFile() {
        Shell shell(50);
        QTemporaryDir dir;
        const QString path = QDir(dir.path()).filePath(QStringLiteral("kept.key"));
        QVERIFY(WriteKeyFile(shell.dialogs, shell.state.DefaultBuffer(), path));
        EditImage(shell.state);
        shell.state.setKeyFileName(path);
        // The file is read-only for all, while the folder is open to writing by others. The
        // refusal must therefore come from the file's own mode, and the old bytes must survive.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadOther | QFile::ReadGroup);
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                              QFile::ReadOther | QFile::WriteOther |
                                              QFile::ExeOther);
        // Ok is queued for the refusal that the save is expected to show.
        shell.dialogs.answer(DialogAnswer::Ok);
        {
            AsUnprivilegedUser user(dir.path());
            shell.window->mnuFileKeySave_Click();
        }
        const auto asked = shell.dialogs.messages();
        QCOMPARE(asked.size(), std::size_t{1});
        QCOMPARE(asked[0].title, QStringLiteral("Corvane"));
        QCOMPARE(asked[0].text, path + QStringLiteral(": Permission denied"));
        // The failed save leaves the edits marked as not written.
        QVERIFY(shell.state.BufferModified());
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), Bytes(shell.state.DefaultBuffer()));
    }

    // Open refuses what is not a regular file before reading from it: a pipe would wait for
    // a writer for ever. The image, caption and forms stay as they were.
    void openRefusesWhatIsNoFile_data() { AddNotAFileRows(); }
    void openRefusesWhatIsNoFile() {
        QFETCH(QString, kind);
        Shell shell(50);
        const QString first = WriteBytes(dir_, "first.key", Bytes(MakeDefaultBuffer(50, 1)));
        shell.dialogs.answerFile(first);
        shell.window->mnuFileOpen_Click();
        EditImage(shell.state);
        const KeyImage before = shell.state.KeyBuffer();
        const QString caption = shell.window->windowTitle();
        FakeForm* form = OpenFakeForm(*shell.window, QStringLiteral("frmVtr2LOS"));

        // MakeNotAFile returns an empty path when it cannot make that kind of entry, which the
        // next line turns into a failure.
        const QString path = MakeNotAFile(kind, dir_.path());
        QVERIFY(!path.isEmpty());
        shell.dialogs.clear();
        // As in refusedFilesChangeNothing: Yes to the buffer question, the path, and then Ok for
        // the refusal.
        shell.dialogs.answer(DialogAnswer::Yes).answerFile(path).answer(DialogAnswer::Ok);
        shell.window->mnuFileOpen_Click();

        const auto asked = shell.dialogs.messages();
        QCOMPARE(asked.size(), std::size_t{2});
        QCOMPARE(asked[1].title, QStringLiteral("Corvane"));
        // The refusal names the path and then the kind of entry it found.
        QCOMPARE(asked[1].text, QStringLiteral("Can't open file: ") + path +
                                    QStringLiteral("\r\n\r\nThis is a ") + kind +
                                    QStringLiteral(", not a key file."));
        QVERIFY(shell.state.KeyBuffer() == before);
        QCOMPARE(shell.window->windowTitle(), caption);
        QCOMPARE(shell.state.KeyFileName(), first);
        QCOMPARE(form->refreshed, 0);
    }

    void desktopDialogsReadTheProgramsTexts() {
        // The description of each pair is kept when it already holds its pattern; "Text|*.txt"
        // gets its pattern added, giving "Text (*.txt)".
        QCOMPARE(QtFileFilter(QStringLiteral("Data Key Files (*.key)|*.key|All Files (*.*)|*.*")),
                 QStringLiteral("Data Key Files (*.key);;All Files (*.*)"));
        QCOMPARE(QtFileFilter(QStringLiteral("Text|*.txt")), QStringLiteral("Text (*.txt)"));
        // "\r\n" and a lone "\r" each become one "\n": "a\r\nb\r\rc" gives "a\nb\n\nc".
        QCOMPARE(DisplayText(QStringLiteral("a\r\nb\r\rc")), QStringLiteral("a\nb\n\nc"));
    }

  private:
    // Created in init and reset in cleanup, so it exists only while a test runs.
    std::unique_ptr<IsolatedSettings> settings_;
    // Lives as long as the test object, so files written here by one test stay for later ones;
    // those tests write their own files again before use.
    QTemporaryDir dir_;
};

// Builds the application object and runs every private slot of KeyFilesTest, with init and cleanup
// around each.
QTEST_MAIN(KeyFilesTest)
#include "key_files_test.moc"
