// SPDX-License-Identifier: GPL-3.0-or-later
// The programmer in the window program: opening its port, the key commands of the Datakey menu
// and the presence poll, all against the device simulator over a real pseudo-terminal.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

#include "app/ui/main_window.h"
#include "app/ui/settings.h"
#include "app/ui/startup.h"
#include "keyimage/defaults.h"
#include "link/ports.h"
#include "link/tool_protocol.h"
#include "link/ui/key_link.h"
#include "reports/key_diff.h"
#include "reports/ui/compare_commands.h"
#include "reports/ui/report_window.h"
#include "sim_process.h"
#include "simulated_tool.h"
#include "ui_test_support.h"

using namespace corvane;
using namespace corvane::test;

namespace {

// Writes one settings value and calls sync() straight away, so the value is stored before the test
// goes on to open a port or show a dialog that reads the settings on its own. For example,
// SetSetting("port/path9", path) decides which device number 9 opens.
void SetSetting(const QString& key, const QString& value) {
    auto settings = OpenSettings();
    settings->setValue(key, value);
    settings->sync();
}

// A Vtr2 key that passes the identification checks, different from the default image.
KeyImage Vtr2Key(std::uint8_t seed) {
    // Bytes 10 and 11 are set from the seed, and the stored byte wraps modulo 256. Seed 5 gives 5
    // and 15, and seed 100 gives 100 and 44, since 300 − 256 = 44. Different seeds therefore give
    // different images. The check value is recomputed afterwards, because the edits would
    // otherwise leave an image whose CRC no longer matches its contents.
    KeyImage key = MakeDefaultBuffer(50, 1);
    key[10] = seed;
    key[11] = static_cast<std::uint8_t>(seed * 3);
    SetBufferCRC(key);
    return key;
}

// Tallies a marker in the simulator's log, such as "read #" or "status #", which tells how many
// exchanges of that kind reached the wire. The markers used here cannot overlap themselves, so the
// count equals the number of log entries.
int Count(const QString& log, const QString& what) {
    return log.count(what);
}

using Bench = SimulatedTool;

}  // namespace

// Qt Test runs each private slot as one test, calling init before it and cleanup after it. Each
// test builds its own Bench, so windows, ports and simulator processes do not outlive the test
// that made them.
class KeyOperationsTest : public QObject {
    Q_OBJECT
  private slots:
    // A new IsolatedSettings object exists for the span of every test function, so port paths and
    // port numbers written with SetSetting in one test are gone before the next test begins.
    void init() { settings_ = std::make_unique<IsolatedSettings>(); }
    void cleanup() { settings_.reset(); }

    void openingAPortShowsTheOutcome() {
        Bench b;
        // The Datakey menu starts disabled and is enabled only once a port has answered. Exactly
        // one port window is recorded for the single open.
        QVERIFY(!b.window().action("mnuDatakey")->isEnabled());
        QVERIFY(b.connect());
        QCOMPARE(b.portWindows.seen.size(), 1);
        const auto& seen = b.portWindows.seen[0];
        QCOMPARE(seen.caption, QStringLiteral("Searching for Data Key Programmer"));
        QCOMPARE(seen.status, QStringLiteral("Found Data Key Programmer on Comm Port 7"));
        QCOMPARE(seen.button, QStringLiteral("OK"));
        QVERIFY(seen.checkMark && !seen.exclamation);
        // Status panel 4 carries the port. Its number, 7, is the same one named in the port
        // window's status line.
        QCOMPARE(b.panel(4), QStringLiteral("Port = 7"));
        QVERIFY(b.window().action("mnuDatakey")->isEnabled());
        QVERIFY(b.shell.state.ProgrammerConnected);
    }

    void theUsbToolsOwnPortIsNamedSo() {
        Bench b;
        // When the port is opened as the USB tool's own port, both the port window and the panel
        // add "USB" before the port wording. The port number stays 7.
        QVERIFY(b.connect({}, PatternImage(5), /*asUsbTool=*/true));
        QCOMPARE(b.portWindows.seen[0].status,
                 QStringLiteral("Found Data Key Programmer on USB Comm Port 7"));
        QCOMPARE(b.panel(4), QStringLiteral("USB Port = 7"));
    }

    void aToolThatDoesNotAnswer() {
        Bench b;
        // Silencing status exchanges 1 and 2 leaves the open probe unanswered, so connect returns
        // false. It also shows the error form of the port window: the "- ERROR!" caption, the
        // "&Okay" button and the exclamation icon in place of the check mark.
        QVERIFY(!b.connect({"--silent", "status:1", "--silent", "status:2"}));
        const auto& seen = b.portWindows.seen[0];
        QCOMPARE(seen.caption, QStringLiteral("Searching for Data Key Programmer - ERROR!"));
        QCOMPARE(seen.status,
                 QStringLiteral("Cannot find the Data Key Programmer.\nPlease connect the Data Key "
                                "Programmer to a valid Comm port and try again."));
        QCOMPARE(seen.button, QStringLiteral("&Okay"));
        QVERIFY(seen.exclamation && !seen.checkMark);
        // With no tool found, the panel shows "?" in place of a number, and the key commands stay
        // unavailable.
        QCOMPARE(b.panel(4), QStringLiteral("Port = ?"));
        QVERIFY(!b.window().action("mnuDatakey")->isEnabled());
        // The port stays open: that is what Reconnect is for.
        QVERIFY(b.link->tool().isPortOpen());
        auto* portMenu = b.window().findChild<QMenu*>("mnuPortMenu");
        // The Reconnect action is checked only after aboutToShow has been emitted by hand, just as
        // it would be when the Port menu drops down.
        emit portMenu->aboutToShow();
        QVERIFY(b.window().action("mnuPortReconnect")->isEnabled());
    }

    void aPortThatDoesNotOpen_data() {
        // The %1 in the first row is filled with the absent device's path. The second row has no
        // placeholder and is compared as written.
        QTest::addColumn<bool>("usbToolsPort");
        QTest::addColumn<QString>("status");
        QTest::newRow("another port")
            << false
            << "Please select a valid COM port and try again.\n%1: No such file or directory";
        QTest::newRow("the tool's own") << true << "USB Corvane Programmer is not plugged in.";
    }
    void aPortThatDoesNotOpen() {
        QFETCH(bool, usbToolsPort);
        QFETCH(QString, status);
        Bench b;
        // The lookup is made to report the tool on port 9, and GetUsbPort records that result.
        // Opening port 9 then fails as the tool's own port, which gives the "not plugged in"
        // wording in place of the system error.
        if (usbToolsPort) {
            b.link->setUsbLookup([] {
                UsbPortLookup found;
                found.found = true;
                found.portNumber = 9;
                return found;
            });
            b.link->GetUsbPort();
        }
        // Port 9 is mapped to a file that does not exist inside the test directory, so the open is
        // certain to fail.
        SetSetting("port/path9", b.dir.filePath("absent"));
        int n = 9;
        // OpenPort takes the port number by reference and returns 1 here for a failed open. Only
        // one port window appears, captioned "Open Port Error".
        QCOMPARE(b.link->OpenPort(n), 1);
        QCOMPARE(b.portWindows.seen.size(), 1);
        QCOMPARE(b.portWindows.seen[0].caption, QStringLiteral("Open Port Error"));
        QCOMPARE(b.portWindows.seen[0].status,
                 status.contains("%1") ? status.arg(b.dir.filePath("absent")) : status);
        QVERIFY(b.portWindows.seen[0].exclamation);
        QVERIFY(!b.window().action("mnuDatakey")->isEnabled());
    }

    // A port that another program holds names that program, from the lock file serial-port
    // programs leave; without one, or for a device that is not there, the system's words stay.
    void aPortThatDoesNotOpenSaysWhy() {
        Bench b;
        QVERIFY(b.startSim({}));
        // canonicalFilePath resolves the link path to the real device, so the lock file can be
        // named after the pseudo-terminal itself.
        const QString device = QFileInfo(b.linkPath).canonicalFilePath();
        QVERIFY(device.startsWith("/dev/pts/"));
        QProcess other;
        other.start("sleep", {"600"});
        QVERIFY(other.waitForStarted());
        // "/dev/pts/" is nine characters long, so mid(9) keeps only the terminal number. For
        // /dev/pts/4, the lock is the file LCK..pts_4 in the temporary directory.
        const QString lock = QDir::tempPath() + "/LCK..pts_" + device.mid(9);
        // The guard removes the lock and ends the sleep process even when a QVERIFY below returns
        // early. This way no stray lock or process outlives the test.
        const auto cleanup = qScopeGuard([&] {
            QFile::remove(lock);
            other.kill();
            other.waitForFinished();
        });
        QFile file(lock);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The lock holds the holder's process id, then the program name "sleep", each on its own
        // line, followed by an empty line.
        file.write(QByteArray::number(other.processId()) + "\nsleep\n\n");
        file.close();
        const QString held = QStringLiteral("in use by sleep, process %1").arg(other.processId());
        // "in use by " is ten characters long, so mid(10) leaves "sleep, process N". PortHolder
        // returns that phrase without the prefix, and PortOpenFailureReason adds the prefix when a
        // locking error names a live holder.
        QCOMPARE(PortHolder(b.linkPath), held.mid(10));
        QCOMPARE(PortOpenFailureReason(b.linkPath, "Permission error while locking the device"),
                 held);
        // For a device that does not exist, the system's own text is returned unchanged, because
        // no lock file names a holder.
        QCOMPARE(PortOpenFailureReason(b.dir.filePath("absent"), "No such file or directory"),
                 QStringLiteral("No such file or directory"));
        // A holder that has ended holds nothing.
        other.kill();
        other.waitForFinished();
        // Once the process has ended, its lock no longer names "sleep" as the holder, even though
        // the lock file is still there.
        QVERIFY(!PortHolder(b.linkPath).startsWith("sleep"));
    }

    void theSearchFindsTheToolBehindAnOpenPort() {
        Bench b;
        // Port 1 opens but stays silent, port 2 does not exist, port 3 is the tool.
        SimProcess silent;
        QVERIFY(silent.start({"--silent", "status:1", "--silent", "status:2"}));
        SetSetting("port/path1", QString::fromStdString(silent.path()));
        SetSetting("port/path2", b.dir.filePath("absent"));
        WriteImageFile(b.keyFile, PatternImage(1));
        QVERIFY(b.startSim({}));
        SetSetting("port/path3", b.linkPath);
        // n = -1 asks OpenPort to search. It returns 0 for a success and writes the port it found
        // back into n, which is port 3 here. last() is used because the search may record more
        // than one port window.
        int n = -1;
        QCOMPARE(b.link->OpenPort(n), 0);
        QCOMPARE(n, 3);
        QCOMPARE(b.portWindows.seen.last().status,
                 QStringLiteral("Found Data Key Programmer on Comm Port 3"));
        QCOMPARE(b.panel(4), QStringLiteral("Port = 3"));
    }

    void readReplacesTheImageOnlyWhenComplete() {
        Bench b;
        const KeyImage key = Vtr2Key(5);
        // A whole read takes 16 read exchanges, so the second read starts at exchange 17. Its
        // blocks run 17, 18, 19, 20, which makes 20 its fourth block and 21 that block's retry.
        // The first read is untouched.
        QVERIFY(b.connect({"--silent", "read:20", "--silent", "read:21"}, key));
        // The first read is whole: the image becomes the key's.
        b.dialogs().answer(DialogAnswer::Ok);
        b.trigger("mnuDatakeyRead");
        QCOMPARE(b.shell.state.KeyBuffer(), key);
        QCOMPARE(b.dialogs().messages().back().text, QStringLiteral("Data Key Read Completed"));
        QCOMPARE(b.panel(2), QStringLiteral("Status = Data Key Read Completed"));
        // A successful read clears the parameter-check flag, so a later write runs the check again
        // on the new image.
        QVERIFY(!b.shell.state.ParameterCheckDone());

        // The second fails at its fourth block (20 and 21 are its two attempts): nothing of it
        // reaches the image under edit.
        KeyImage edited = b.shell.state.KeyBuffer();
        // Flipping byte 100 and recomputing the CRC gives an edited image that is still valid but
        // differs from the key. This makes it visible whether the failed read overwrites it.
        edited[100] ^= 0xFF;
        SetBufferCRC(edited);
        b.shell.state.setKeyBuffer(edited);
        // The flag is set first so the test can show that a failed read clears it too.
        b.shell.state.setParameterCheckDone(true);
        b.dialogs().answer(DialogAnswer::Ok);
        b.trigger("mnuDatakeyRead");
        QCOMPARE(b.dialogs().messages().back().text,
                 QStringLiteral("Data Key Read Error: Command Response Invalid"));
        QCOMPARE(b.shell.state.KeyBuffer(), edited);
        // After a failed read, status panel 2 is left empty rather than showing the completed
        // text.
        QCOMPARE(b.panel(2), QString());
        QVERIFY(!b.shell.state.ParameterCheckDone());
    }

    void readAsksBeforeDroppingChanges() {
        Bench b;
        QVERIFY(b.connect());
        OpenFakeForm(b.window(), "frmDirty", /*dirty=*/true);
        b.shell.state.setBufferModified(true);
        const KeyImage before = b.shell.state.KeyBuffer();
        // Answers are used in the order the questions come. Yes goes to the open form's question
        // and No to the buffer question. After the No, the read is abandoned before anything is
        // sent, so the log holds no "read #" entry.
        b.dialogs().answer(DialogAnswer::Yes).answer(DialogAnswer::No);
        b.trigger("mnuDatakeyRead");
        const auto messages = b.dialogs().messages();
        QCOMPARE(messages.size(), std::size_t(2));
        QCOMPARE(messages[0].text, QStringLiteral("Form parameters have been modified.\r\nReading "
                                                  "the data key will cause changes to be lost."
                                                  "\r\n\r\nContinue reading key?"));
        QCOMPARE(messages[1].text,
                 QStringLiteral("The Data Key buffer contents have been modified but not written "
                                "to a key.\r\nReading the data key will cause changes to be lost."
                                "\r\n\r\nContinue reading key?"));
        QCOMPARE(messages[1].title, b.window().windowTitle());
        // The buffer question defaults to No, so pressing Enter keeps the unsaved changes.
        QCOMPARE(messages[1].defaultButton, DialogAnswer::No);
        QCOMPARE(b.shell.state.KeyBuffer(), before);
        QCOMPARE(Count(b.sim.stop(), "read #"), 0);
    }

    void writeRunsTheCheckUnlessItRan() {
        Bench b;
        QVERIFY(b.connect());
        // A fresh Vtr2 image fails its own check: the write asks, and No writes nothing.
        b.dialogs().answer(DialogAnswer::No);
        b.trigger("mnuDatakeyWrite");
        auto messages = b.dialogs().messages();
        QCOMPARE(messages.size(), std::size_t(1));
        QCOMPARE(messages[0].title, QStringLiteral("Parameter Check Errors"));
        QVERIFY(messages[0].text.startsWith(
            "The Parameter Check indicates potential problems.\r\nWarnings = "));
        QVERIFY(messages[0].text.endsWith("\r\n\r\nContinue with the Data Key Write Operation?"));
        QCOMPARE(messages[0].buttons, DialogButtons::YesNo);
        QCOMPARE(messages[0].defaultButton, DialogAnswer::No);
        QCOMPARE(messages[0].icon, MessageIcon::None);
        QCOMPARE(ReadImageFile(b.keyFile), PatternImage(5));
        // The report of what the check found stays open in the check log.
        QWidget* log = b.window().findChildWindow("frmLog");
        QVERIFY(log);
        QCOMPARE(log->windowTitle(), QStringLiteral("Parameter Check  (unsaved)"));
        QVERIFY(!b.shell.state.ParameterCheckDone());

        // After the Parameter Check command the same write asks nothing and writes the image,
        // stamped and with its check value.
        b.dialogs().clear();
        // Setting the flag by hand lets the write skip the check. The only dialog left is the
        // completion message, for which Ok is queued.
        b.shell.state.setParameterCheckDone(true);
        b.shell.state.setBufferModified(true);
        b.dialogs().answer(DialogAnswer::Ok);
        b.trigger("mnuDatakeyWrite");
        messages = b.dialogs().messages();
        QCOMPARE(messages.size(), std::size_t(1));
        QCOMPARE(messages[0].text, QStringLiteral("Data Key Write Completed"));
        QCOMPARE(b.panel(2), QStringLiteral("Status = Data Key Write Completed"));
        QVERIFY(!b.shell.state.BufferModified());
        // The image that was written carries a valid check value, and the simulated key's file now
        // holds exactly the buffer.
        QVERIFY(CheckBufferCRC(b.shell.state.KeyBuffer()));
        QCOMPARE(ReadImageFile(b.keyFile), b.shell.state.KeyBuffer());
    }

    // The event loop runs between the blocks of a write, and File > New, File > Open and a
    // form's save stay available meanwhile: the key still gets the image that was checked
    // and stamped, whole, and the image under edit counts as written only if it still is it.
    void aWriteSendsTheImageItStartedWith_data() {
        // modifiedAfter is true only for the form row. In that row the buffer was changed by an
        // edit rather than replaced by New or Open, so it is still unsaved.
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("modifiedAfter");
        QTest::newRow("File > New") << "new" << false;
        QTest::newRow("File > Open") << "open" << false;
        QTest::newRow("a form saved") << "form" << true;
    }
    void aWriteSendsTheImageItStartedWith() {
        QFETCH(QString, change);
        QFETCH(bool, modifiedAfter);
        Bench b;
        // Block 2's first attempt goes unanswered: a second passes before it is sent again.
        QVERIFY(b.connect({"--silent", "write:3"}, PatternImage(5)));
        b.shell.state.setKeyBuffer(Vtr2Key(4));
        b.shell.state.setBufferModified(true);
        b.shell.state.setParameterCheckDone(true);
        const QString other = b.dir.filePath("other.key");
        WriteImageFile(other.toStdString(), Vtr2Key(9));

        // Answers are queued in the order they will be asked. New asks to drop the changes, and
        // Open asks the same and then asks for a file. The last Ok closes the completion message.
        if (change == "new") b.dialogs().answer(DialogAnswer::Yes);  // drop the changes
        if (change == "open") b.dialogs().answer(DialogAnswer::Yes).answerFile(other);
        b.dialogs().answer(DialogAnswer::Ok);  // "Data Key Write Completed"
        KeyImage sent{};
        bool changed = false;
        // duringTransfer runs the lambda while the write is under way, and it sets changed so the
        // test can prove the lambda ran. sent captures the buffer before the lambda changes it,
        // which is the image the write began with.
        b.duringTransfer(&changed, [&] {
            sent = b.shell.state.KeyBuffer();
            if (change == "new") b.trigger("mnuFileNew");
            if (change == "open") b.trigger("mnuFileOpen");
            if (change == "form") {
                const std::uint8_t edit[] = {0x77, 0x66};
                // A form save writes two bytes at offset 100 into the buffer that is being edited.
                b.shell.state.saveFormBytes(100, edit);
            }
        });
        b.trigger("mnuDatakeyWrite");
        QVERIFY(changed);
        // Nothing left pending shows that every queued answer was used, so no expected question
        // was skipped.
        QCOMPARE(b.dialogs().pending(), std::size_t(0));
        QCOMPARE(b.dialogs().messages().back().text, QStringLiteral("Data Key Write Completed"));

        const KeyImage key = ReadImageFile(b.keyFile);
        // The key holds the image captured at the start, with a valid CRC, even though the buffer
        // now holds something else.
        QCOMPARE(key, sent);
        QVERIFY(CheckBufferCRC(key));
        QVERIFY(b.shell.state.KeyBuffer() != sent);
        QCOMPARE(b.shell.state.BufferModified(), modifiedAfter);
        // 17 write exchanges: the write went on after the silenced exchange and finished in full.
        QCOMPARE(Count(b.sim.stop(), "write #"), 17);
    }

    // A verify compares the key with the image it was asked about, not with one that replaced
    // it while the key was being read.
    void aVerifyComparesWithTheImageItStartedWith() {
        Bench b;
        const KeyImage key = Vtr2Key(3);
        // Silencing read exchange 3 stretches the verify's read, which gives File > New time to
        // replace the buffer meanwhile.
        QVERIFY(b.connect({"--silent", "read:3"}, key));
        b.shell.state.setKeyBuffer(key);
        b.dialogs().answer(DialogAnswer::Ok);
        bool changed = false;
        // The buffer was set but never marked modified, so New asks nothing and the single Ok goes
        // to the verify result.
        b.duringTransfer(&changed, [&] { b.trigger("mnuFileNew"); });
        b.trigger("mnuDatakeyVerify");
        QVERIFY(changed);
        QCOMPARE(b.dialogs().messages().back().text,
                 QStringLiteral("Data Key is the same as the buffer"));
        // After New the buffer is the default image, yet the verify still reported a match,
        // because it compared the key with the image it started with.
        QCOMPARE(b.shell.state.KeyBuffer(), b.shell.state.DefaultBuffer());
    }

    // Changes made to the image while a key is read are asked about before the key's contents
    // replace them, as changes made before the read are; an image opened from its file
    // meanwhile has nothing to lose.
    void aReadAsksBeforeDroppingChangesMadeDuringIt_data() {
        QTest::addColumn<QString>("change");
        // A value of -1 means the test expects no question after the read, so no answer is queued
        // for one.
        QTest::addColumn<int>("answer");  // to the question after the read; -1: none asked
        QTest::addColumn<bool>("replaced");
        QTest::newRow("form saved, replace") << "form" << int(DialogAnswer::Yes) << true;
        QTest::newRow("form saved, keep") << "form" << int(DialogAnswer::No) << false;
        QTest::newRow("file opened") << "open" << -1 << true;
    }
    void aReadAsksBeforeDroppingChangesMadeDuringIt() {
        QFETCH(QString, change);
        QFETCH(int, answer);
        QFETCH(bool, replaced);
        Bench b;
        const KeyImage key = Vtr2Key(3);
        QVERIFY(b.connect({"--silent", "read:3"}, key));
        const QString other = b.dir.filePath("other.key");
        WriteImageFile(other.toStdString(), Vtr2Key(9));
        // Queue order follows the dialogs: the file name for Open, then the answer about changes,
        // then Ok for the completion message when the key's contents are used.
        if (change == "open") b.dialogs().answerFile(other);
        if (answer >= 0) b.dialogs().answer(DialogAnswer(answer));
        if (replaced) b.dialogs().answer(DialogAnswer::Ok);  // "Data Key Read Completed"
        KeyImage edited{};
        bool changed = false;
        b.duringTransfer(&changed, [&] {
            if (change == "open") b.trigger("mnuFileOpen");
            if (change == "form") {
                const std::uint8_t edit[] = {0x77, 0x66};
                b.shell.state.saveFormBytes(100, edit);
            }
            // edited is captured after the change, so it is the buffer the read would otherwise
            // replace.
            edited = b.shell.state.KeyBuffer();
        });
        b.trigger("mnuDatakeyRead");
        QVERIFY(changed);
        QCOMPARE(b.dialogs().pending(), std::size_t(0));
        const auto asked = b.dialogs().messages();
        const bool question = std::any_of(asked.begin(), asked.end(), [](const auto& m) {
            return m.text.startsWith(QStringLiteral("The Data Key buffer contents have been"));
        });
        QCOMPARE(question, answer >= 0);
        // The buffer is the key's image only when the read was allowed to replace it. With No, the
        // form's edit survives.
        QCOMPARE(b.shell.state.KeyBuffer(), replaced ? key : edited);
        // A read leaves the flag as it found it.
        QCOMPARE(b.shell.state.BufferModified(), change == "form");
        QCOMPARE(b.panel(2), QStringLiteral("Status = Data Key Read Completed"));
    }

    // A read refused because no key is in the tool leaves the key's state in the status panel,
    // and the poll goes on from there.
    void aReadWithoutAKeyShowsTheKeysState() {
        Bench b;
        // The simulator runs with no key inserted, so the read is refused.
        QVERIFY(b.connect({"--no-key"}));
        b.dialogs().answer(DialogAnswer::Ok);
        b.trigger("mnuDatakeyRead");
        QCOMPARE(b.dialogs().messages().back().text,
                 QStringLiteral("Data Key Read Error: Data Key Not Present"));
        QCOMPARE(b.panel(2), QStringLiteral("Status = Data Key Not Present"));
        // The link records that no key is present, and the presence timer keeps running. Inserting
        // a key through the simulator's control then shows up in panel 2 on a later poll.
        QVERIFY(!b.link->KeyPresent());
        QVERIFY(b.window().keyPresentTimer()->isActive());
        QVERIFY(b.sim.control("insert", "inserted"));
        QTRY_COMPARE_WITH_TIMEOUT(b.panel(2), QStringLiteral("Status = Data Key Present"),
                                  kWindowWaitMs);
    }

    // Closing the main window during a transfer would close the port under it: the window
    // closes once the operation has finished, and the port with it.
    void closingDuringAnOperationWaitsForIt_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("read") << "read";
        QTest::newRow("write") << "write";
    }
    void closingDuringAnOperationWaitsForIt() {
        QFETCH(QString, kind);
        Bench b;
        const KeyImage key = Vtr2Key(6);
        // Silencing exchange 3 of the chosen kind slows the transfer, so that Exit is triggered
        // while it is still running.
        QVERIFY(b.connect({"--silent", kind + ":3"}, key));
        b.shell.state.setKeyBuffer(Vtr2Key(7));
        b.shell.state.setParameterCheckDone(true);
        b.dialogs().answer(DialogAnswer::Ok);
        bool closeAsked = false;
        bool stayedOpen = false;
        b.duringTransfer(&closeAsked, [&] {
            b.trigger("mnuFileExit");
            // At the moment Exit is chosen, the window is still visible and the port still open,
            // so the transfer is not cut off.
            stayedOpen = b.window().isVisible() && b.link->portOpen();
        });
        b.trigger(kind == "read" ? "mnuDatakeyRead" : "mnuDatakeyWrite");
        QVERIFY(closeAsked);
        QVERIFY(stayedOpen);
        // The window hides only after the operation has ended, and the port is closed by then. The
        // completion message was still shown.
        QTRY_VERIFY_WITH_TIMEOUT(!b.window().isVisible(), kWindowWaitMs);
        QVERIFY(!b.link->portOpen());
        const QString completed =
            kind == "read" ? "Data Key Read Completed" : "Data Key Write Completed";
        QCOMPARE(b.dialogs().messages().back().text, completed);
        if (kind == "read") {
            QCOMPARE(b.shell.state.KeyBuffer(), key);
        } else {
            QCOMPARE(ReadImageFile(b.keyFile), b.shell.state.KeyBuffer());
        }
        // 17 exchanges, as in the write test above: the transfer ran to its end despite the close
        // request.
        QCOMPARE(Count(b.sim.stop(), kind + " #"), 17);
    }

    void verifyComparesAllBytes() {
        Bench b;
        const KeyImage key = PatternImage(8);
        QVERIFY(b.connect({}, key));
        b.shell.state.setKeyBuffer(key);
        // Two Oks are queued, one for each verify's result message.
        b.dialogs().answer(DialogAnswer::Ok).answer(DialogAnswer::Ok);
        b.trigger("mnuDatakeyVerify");
        KeyImage stale = key;
        // The test expects the verify to compare every byte. Flipping just the last one must
        // therefore still report a difference.
        stale[511] ^= 0x01;  // only the buffer's check value differs
        b.shell.state.setKeyBuffer(stale);
        b.trigger("mnuDatakeyVerify");
        const auto messages = b.dialogs().messages();
        QCOMPARE(messages[0].text, QStringLiteral("Data Key is the same as the buffer"));
        QCOMPARE(messages[1].text, QStringLiteral("Data Key is different than the buffer"));
        QCOMPARE(b.panel(2), QStringLiteral("Status = Data Key Verify Completed"));
        // A verify never changes the buffer, even when it finds a difference.
        QCOMPARE(b.shell.state.KeyBuffer(), stale);
    }

    void compareReadsIntoAScratchImage() {
        Bench b;
        const KeyImage key = Vtr2Key(9);
        // As in the read test, exchanges 20 and 21 are the second compare's fourth block and its
        // retry. The first compare reads all 16 blocks.
        QVERIFY(b.connect({"--silent", "read:20", "--silent", "read:21"}, key));
        KeyImage edited = MakeDefaultBuffer(50, 1);
        edited[100] = 0x5A;
        SetBufferCRC(edited);
        b.shell.state.setKeyBuffer(edited);
        b.shell.state.setBufferModified(true);
        // Unsaved edits are no reason to ask: nothing of the image under edit changes.
        b.trigger("mnuDatakeyCompare");
        // No dialog of any kind is shown. The key is read into a separate image, and the buffer
        // together with its modified flag are left as they were.
        QCOMPARE(b.dialogs().calls().size(), std::size_t(0));
        QCOMPARE(b.shell.state.KeyBuffer(), edited);
        QVERIFY(b.shell.state.BufferModified());
        QCOMPARE(b.panel(2), QStringLiteral("Status = Data Key Read Completed"));
        auto* report = qobject_cast<ReportWindow*>(b.window().findChildWindow(kCompareWindowName));
        QVERIFY(report);
        QCOMPARE(report->windowTitle(), QStringLiteral("Key Differences  (unsaved)"));
        // The expected text is built with the same report function the window uses. The buffer
        // comes first and the key second, with the family taken as Vtr2.
        const QString expected = QString::fromStdString(KeyDifferenceReport(
            edited, key, Family::Vtr2, "Data Key Buffer (Unsaved)", "Data Key"));
        QCOMPARE(report->reportText(), expected);

        // A read that fails (its fourth block, twice) says so and shows nothing new.
        b.dialogs().answer(DialogAnswer::Ok);
        // The report text is replaced with a marker so the test can see whether the failed compare
        // writes anything into the window.
        report->setReportText(QStringLiteral("kept"));
        b.trigger("mnuDatakeyCompare");
        QCOMPARE(b.dialogs().messages().back().text,
                 QStringLiteral("Data Key Read Error: Command Response Invalid"));
        QCOMPARE(report->reportText(), QStringLiteral("kept"));
        QCOMPARE(b.shell.state.KeyBuffer(), edited);
    }

    void requestsDuringATransferAreQueuedOrDropped() {
        Bench b;
        QVERIFY(b.connect({}, Vtr2Key(2)));
        b.shell.state.setParameterCheckDone(true);
        // Read chosen again while the read runs, and presence ticks during the read: one read,
        // no poll on the wire in between.
        int ticks = 0;
        QTimer during;
        // Every 30 ms the timer asks for another read and fires the presence timer by hand. Both
        // happen while the first read holds the link.
        QObject::connect(&during, &QTimer::timeout, [&] {
            ++ticks;
            b.link->RequestKeyOperation(KeyLink::kRead);
            b.link->tmrKeyPresent_Timer();
        });
        during.start(30);
        b.dialogs().answer(DialogAnswer::Ok);
        b.trigger("mnuDatakeyRead");
        during.stop();
        QVERIFY(ticks > 0);
        const QString log = b.sim.stop();
        // 16 read exchanges make exactly one read, so the repeated requests did not start a second
        // read.
        QCOMPARE(Count(log, "read #"), 16);
        // The open probe and each read's own presence check, nothing from the timer.
        QCOMPARE(Count(log, "status #"), 2);
    }

    void noPollWhileAMenuIsDropped() {
        Bench b;
        QVERIFY(b.connect());
        // The menu is dropped with popup and waited for, because it appears asynchronously.
        auto* menu = b.window().findChild<QMenu*>("mnuDatakey");
        menu->popup(b.window().mapToGlobal(QPoint(10, 10)));
        QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), kWindowWaitMs);
        // The first poll comes while the menu is showing and sends nothing. The second, after the
        // menu closes, sends one status exchange. Together with the open probe that makes 2, and
        // the panel shows the key as present.
        b.link->tmrKeyPresent_Timer();
        menu->close();
        b.link->tmrKeyPresent_Timer();
        QCOMPARE(b.panel(2), QStringLiteral("Status = Data Key Present"));
        QCOMPARE(Count(b.sim.stop(), "status #"), 2);
    }

    void unpluggedWhileIdleAsksOnceAndRetryReconnects() {
        Bench b;
        QVERIFY(b.connect({}, PatternImage(5), /*asUsbTool=*/true));
        // Retry is queued before the unplug, and the second simulator reopens the same link path.
        // Retry therefore finds the tool again.
        b.dialogs().answer(DialogAnswer::Retry);
        QVERIFY(b.sim.control("unplug", "unplugged"));
        // Plugged back in before the user answers.
        SimProcess again;
        QVERIFY(again.start({"--key", QString::fromStdString(b.keyFile), "--link", b.linkPath}));
        // The loss is reported with a single critical Retry/Cancel message, and the test waits
        // until the message appears.
        QTRY_COMPARE_WITH_TIMEOUT(b.dialogs().messages().size(), std::size_t(1), kWindowWaitMs);
        const MessageRequest m = b.dialogs().messages()[0];
        QCOMPARE(m.title, QStringLiteral("USB Connection Error"));
        QCOMPARE(m.text, QStringLiteral("The USB cable is not connected to the Corvane "
                                        "Programming Tool. Please check and reconnect the unit."));
        QCOMPARE(m.icon, MessageIcon::Critical);
        QCOMPARE(m.buttons, DialogButtons::RetryCancel);
        // After Retry, the connection flag, the enabled menu and panel 4 all show the tool again,
        // still as the USB port 7.
        QTRY_VERIFY_WITH_TIMEOUT(b.shell.state.ProgrammerConnected, kWindowWaitMs);
        QVERIFY(b.window().action("mnuDatakey")->isEnabled());
        QCOMPARE(b.panel(4), QStringLiteral("USB Port = 7"));
        // The reopened tool answers the poll.
        b.link->tmrKeyPresent_Timer();
        QCOMPARE(b.panel(2), QStringLiteral("Status = Data Key Present"));
        // A second report of the loss would be queued by now.
        QVERIFY(ProcessPostedEvents());
        QCOMPARE(b.dialogs().messages().size(), std::size_t(1));
    }

    void unpluggedDuringAWrite() {
        Bench b;
        // The simulator unplugs itself at write exchange 5. The first Ok answers the write error
        // and Cancel answers the USB message, in the order they appear.
        QVERIFY(b.connect({"--unplug-at", "write:5"}, PatternImage(5), /*asUsbTool=*/true));
        b.shell.state.setParameterCheckDone(true);
        b.dialogs().answer(DialogAnswer::Ok).answer(DialogAnswer::Cancel);
        b.trigger("mnuDatakeyWrite");
        QTRY_COMPARE_WITH_TIMEOUT(b.dialogs().messages().size(), std::size_t(2), kWindowWaitMs);
        const auto messages = b.dialogs().messages();
        QCOMPARE(messages[0].text,
                 QStringLiteral("Data Key Write Error: No Communications with Programmer"));
        QCOMPARE(messages[1].title, QStringLiteral("USB Connection Error"));
        // After Cancel, the programmer counts as disconnected and the key commands are disabled.
        QVERIFY(!b.shell.state.ProgrammerConnected);
        QVERIFY(!b.window().action("mnuDatakey")->isEnabled());
        // Polls from now on say so and send nothing.
        b.link->tmrKeyPresent_Timer();
        // Polls after the loss report that the tool is not connected, and they raise no new USB
        // message.
        QCOMPARE(b.panel(2), QStringLiteral("Status = Corvane Programming Tool Not Connected"));
        QVERIFY(ProcessPostedEvents());
        QCOMPARE(b.dialogs().messages().size(), std::size_t(2));
    }

    void startUpOpensThePortItIsGiven() {
        PortWindowAcknowledger portWindows;
        SimProcess sim;
        QVERIFY(sim.start({}));
        // Port 7 is mapped to the simulator, while port 3 is stored as the chosen port. The
        // /comm=7 option on the command line wins over the stored number.
        SetSetting("port/path7", QString::fromStdString(sim.path()));
        SetSetting("port/portnum", "3");
        AppState state;
        ScriptedDialogs dialogs;
        StartupOptions options;
        options.splashMs = 1;
        // The simulator's timing is applied to the link before startup opens the port.
        options.configureLink = [](KeyLink& link) { link.tool().setTiming(kSimTiming); };
        std::unique_ptr<MainWindow> window =
            RunStartup(QStringLiteral("/targ=vtr3316 /comm=7"), state, dialogs, options);
        QVERIFY(window);
        QCOMPARE(portWindows.seen.size(), 1);
        QVERIFY(portWindows.seen[0].checkMark);
        // A successful startup leaves one successful port window, panel 4 showing port 7, the key
        // menu enabled and the presence timer running.
        QCOMPARE(window->statusPanel(4)->text(), QStringLiteral("Port = 7"));
        QVERIFY(window->action("mnuDatakey")->isEnabled());
        QVERIFY(window->keyPresentTimer()->isActive());
        window.reset();
    }

    void startUpWithoutItsReaderEnds() {
        PortWindowAcknowledger portWindows;
        QTemporaryDir dir;
        // Port 5 points at a device that does not exist. With /dk in the options, startup gives up
        // and returns no window, after a single port-search error window.
        SetSetting("port/path5", dir.filePath("absent"));
        AppState state;
        ScriptedDialogs dialogs;
        StartupOptions options;
        options.splashMs = 1;
        std::unique_ptr<MainWindow> window =
            RunStartup(QStringLiteral("/targ=vtr3316 /dk /comm=5"), state, dialogs, options);
        QVERIFY(!window);
        QCOMPARE(portWindows.seen.size(), 1);
        QCOMPARE(portWindows.seen[0].caption,
                 QStringLiteral("Searching for Data Key Programmer - ERROR!"));
    }

    void portSettingsDialog() {
        Bench b;
        WriteImageFile(b.keyFile, PatternImage(1));
        QVERIFY(b.startSim({}));
        // The lookup reports that no tool was found, so Search USB produces the not-found message
        // below.
        b.link->setUsbLookup([] {
            UsbPortLookup none;
            none.error = kUsbNotFound;
            return none;
        });
        b.link->mnuPortSettings_Click();
        auto* box = b.window().findChild<QDialog*>("frmCommBox");
        QVERIFY(box);
        QCOMPARE(box->windowTitle(), QStringLiteral("Data Key Programmer Comm Port"));
        auto* port = box->findChild<QComboBox*>("cmbPort");
        // The list offers 16 port numbers, each written with a leading space, so the first entry
        // is " 1".
        QCOMPARE(port->count(), 16);
        QCOMPARE(port->itemText(0), QStringLiteral(" 1"));
        auto click = [box](const char* name) {
            box->findChild<QPushButton*>(QString::fromLatin1(name))->click();
        };

        // On Linux there is no driver to install: the message says what was looked for and
        // what to check.
        b.dialogs().answer(DialogAnswer::Ok);
        click("cmdUSB");
        QCOMPARE(b.dialogs().messages().back().title, QStringLiteral("USB Search"));
        QCOMPARE(b.dialogs().messages().back().text,
                 QStringLiteral("The Corvane Programming Tool was not found: no serial device "
                                "with its USB identifiers (10c4:849c) is connected.\r\n\r\n"
                                "Please check:\r\n"
                                "- the tool's USB cable, at both ends;\r\n"
                                "- that you may use the tool's serial device (usually as a member "
                                "of the dialout group);\r\n"
                                "- the udev rule for the tool: Corvane's package installs an "
                                "example, 60-corvane-tool.rules, in share/doc/corvane/examples."));
        QCOMPARE(b.dialogs().messages().back().icon, MessageIcon::Critical);

        // Text that is not a number is rejected before any port is tried, so no port window is
        // recorded.
        port->setEditText("abc");
        b.dialogs().answer(DialogAnswer::Ok);
        click("cmdOK");
        QCOMPARE(b.dialogs().messages().back().title, QStringLiteral("COM Port Number Error"));
        QCOMPARE(b.dialogs().messages().back().text,
                 QStringLiteral("Port Number must be a valid number"));
        QCOMPARE(b.dialogs().messages().back().icon, MessageIcon::Critical);
        QVERIFY(b.portWindows.seen.isEmpty());

        // A port where nothing answers is not stored; the dialog stays.
        SetSetting("port/path9", b.dir.filePath("absent"));
        port->setEditText(" 9");
        click("cmdOK");
        QCOMPARE(b.portWindows.seen.size(), 1);
        QVERIFY(b.window().findChild<QDialog*>("frmCommBox"));
        QVERIFY(!OpenSettings()->contains("port/portnum"));

        // Port 7 answers. Its number is stored, the programmer counts as connected and the dialog
        // closes. Closing may happen later, so the test waits for it.
        port->setEditText(" 7");
        click("cmdOK");
        QCOMPARE(b.portWindows.seen.size(), 2);
        QCOMPARE(OpenSettings()->value("port/portnum").toString(), QStringLiteral("7"));
        QTRY_VERIFY_WITH_TIMEOUT(!b.window().findChild<QDialog*>("frmCommBox"), kWindowWaitMs);
        QVERIFY(b.shell.state.ProgrammerConnected);

        // A port the list does not start at (the practice programmer's number is beyond ten)
        // leaves the stored port chosen, not the first entry.
        SetSetting("port/path12", b.dir.filePath("absent"));
        int twelve = 12;
        b.link->OpenPort(twelve);
        QCOMPARE(b.link->portNumber(), 12);
        b.link->mnuPortSettings_Click();
        box = b.window().findChild<QDialog*>("frmCommBox");
        QVERIFY(box);
        QCOMPARE(box->findChild<QComboBox*>("cmbPort")->currentText(), QStringLiteral(" 7"));
        box->reject();
    }

    // The settings show which device each number opens and the serial devices the system
    // has; the device picked or typed becomes the number's mapping once the tool answers there.
    void portSettingsMapNumbersToDevices() {
        Bench b;
        WriteImageFile(b.keyFile, PatternImage(1));
        QVERIFY(b.startSim({}));
        // The stubbed device list supplies three devices, one of which has no USB identifiers.
        b.link->setSerialDeviceList([] {
            return std::vector<SerialDeviceEntry>{
                {"ttyUSB0", "/dev/ttyUSB0", 0x0403, 0x6001, "FT232R USB UART"},
                {"ttyACM0", "/dev/ttyACM0", 0x10C4, 0x849C, "Programming tool"},
                {"ttyS0", "/dev/ttyS0", std::nullopt, std::nullopt, ""}};
        });
        SetSetting("port/path2", "/dev/ttyS0");
        b.link->mnuPortSettings_Click();
        auto* box = b.window().findChild<QDialog*>("frmCommBox");
        QVERIFY(box);
        auto* port = box->findChild<QComboBox*>("cmbPort");
        auto* device = box->findChild<QLineEdit*>("txtDevice");
        auto* mapping = box->findChild<QLabel*>("lblMapping");
        auto* list = box->findChild<QTreeWidget*>("lstPorts");
        auto click = [box](const char* name) {
            box->findChild<QPushButton*>(QString::fromLatin1(name))->click();
        };

        // Each row has four columns: the path, the description, the identifiers as lower-case hex
        // with a tag when they are the tool's, and the port number that opens the device. ttyACM0
        // gets no number, because no number maps to it.
        QCOMPARE(list->topLevelItemCount(), 3);
        auto row = [list](int i) {
            QStringList texts;
            for (int c = 0; c < 4; ++c) texts << list->topLevelItem(i)->text(c);
            return texts;
        };
        QCOMPARE(row(0), (QStringList{"/dev/ttyUSB0", "FT232R USB UART", "0403:6001", "1"}));
        QCOMPARE(row(1), (QStringList{"/dev/ttyACM0", "Programming tool",
                                      "10c4:849c (programming tool)", ""}));
        QCOMPARE(row(2), (QStringList{"/dev/ttyS0", "", "", "2"}));

        // Each number shows the device it opens: the default, or the one set for it.
        QCOMPARE(port->currentText(), QStringLiteral(" 1"));
        QCOMPARE(device->text(), QStringLiteral("/dev/ttyUSB0"));
        QCOMPARE(mapping->text(),
                 QStringLiteral("Port 1 opens /dev/ttyUSB0, the default for its number."));
        // Index 1 is port 2, which was set to /dev/ttyS0. Index 6 is port 7, which opens the
        // simulator's link path.
        port->setCurrentIndex(1);
        QCOMPARE(device->text(), QStringLiteral("/dev/ttyS0"));
        QCOMPARE(mapping->text(), QStringLiteral("Port 2 opens /dev/ttyS0, as set before."));
        port->setCurrentIndex(6);
        QCOMPARE(device->text(), b.linkPath);
        // "-1" turns the device field off and describes the search of ports 1 to 4.
        port->setEditText("-1");
        QVERIFY(!device->isEnabled());
        QCOMPARE(mapping->text(), QStringLiteral("-1 searches ports 1 to 4 for the programmer."));

        // A device picked where nothing answers: the number keeps the device it had.
        port->setCurrentIndex(7);
        list->setCurrentItem(list->topLevelItem(1));
        QCOMPARE(device->text(), QStringLiteral("/dev/ttyACM0"));
        click("cmdOK");
        QCOMPARE(b.portWindows.seen.size(), 1);
        QCOMPARE(b.portWindows.seen[0].caption, QStringLiteral("Open Port Error"));
        QVERIFY(!OpenSettings()->contains("port/path8"));
        QCOMPARE(device->text(), QStringLiteral("/dev/ttyACM0"));

        // A path typed for a number where the tool answers becomes that number's device.
        b.dialogs().answer(DialogAnswer::Ok);
        // A relative path is rejected with a message before any port is opened, so the count of
        // port windows stays at one.
        device->setText("relative/tool");
        click("cmdOK");
        QCOMPARE(b.dialogs().messages().back().title, QStringLiteral("Device Path Error"));
        QCOMPARE(b.portWindows.seen.size(), 1);
        // Port 12 with the link path answers. Both the path for 12 and the chosen number 12 are
        // stored, and the dialog closes.
        port->setEditText(" 12");
        device->setText(b.linkPath);
        click("cmdOK");
        QCOMPARE(b.portWindows.seen.size(), 2);
        QCOMPARE(b.portWindows.seen[1].status,
                 QStringLiteral("Found Data Key Programmer on Comm Port 12"));
        QCOMPARE(OpenSettings()->value("port/path12").toString(), b.linkPath);
        QCOMPARE(OpenSettings()->value("port/portnum").toString(), QStringLiteral("12"));
        QTRY_VERIFY_WITH_TIMEOUT(!b.window().findChild<QDialog*>("frmCommBox"), kWindowWaitMs);
    }

    // "-1" is a number: a search of ports 1 to 4, and the port found is stored.
    void portSettingsSearch() {
        Bench b;
        WriteImageFile(b.keyFile, PatternImage(1));
        QVERIFY(b.startSim({}));
        QTemporaryDir dir;
        // Ports 1, 2 and 4 lead to a path that does not exist, and port 3 leads to the simulator.
        // The search therefore finds port 3, and both its number and its path are stored.
        for (int n : {1, 2, 4}) SetSetting(QStringLiteral("port/path%1").arg(n), dir.filePath("x"));
        SetSetting("port/path3", b.linkPath);
        b.link->mnuPortSettings_Click();
        auto* box = b.window().findChild<QDialog*>("frmCommBox");
        box->findChild<QComboBox*>("cmbPort")->setEditText("-1");
        box->findChild<QPushButton*>("cmdOK")->click();
        QCOMPARE(b.portWindows.seen.last().status,
                 QStringLiteral("Found Data Key Programmer on Comm Port 3"));
        QCOMPARE(OpenSettings()->value("port/portnum").toString(), QStringLiteral("3"));
        QCOMPARE(OpenSettings()->value("port/path3").toString(), b.linkPath);
    }

    // A message box leaves the focus in the main window; the dialog takes it back, so Escape
    // closes it. Search USB also offers the tool's device when no number opens it yet.
    void portSettingsKeepTheFocusAfterAMessage() {
        Bench b;
        b.window().activateWindow();
        // The lookup reports the tool's device without a port number, which makes Search USB offer
        // /dev/ttyACM3.
        b.link->setUsbLookup([] {
            UsbPortLookup present;
            present.error = kUsbNoPortNumber;
            present.systemLocation = "/dev/ttyACM3";
            return present;
        });
        b.link->mnuPortSettings_Click();
        auto* box = b.window().findChild<QDialog*>("frmCommBox");
        QVERIFY(box);
        box->activateWindow();
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), box, kWindowWaitMs);
        // What a message box does as it goes: activation returns to its parent.
        b.window().activateWindow();
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), &b.window(), kWindowWaitMs);
        b.dialogs().answer(DialogAnswer::Ok);
        box->findChild<QPushButton*>("cmdUSB")->click();
        QCOMPARE(b.dialogs().messages().back().text,
                 QStringLiteral("Found the Corvane Programming Tool (USB 10c4:849c) at "
                                "/dev/ttyACM3.\r\nNo port number opens it yet: press OK to open it "
                                "as port 1."));
        // Search USB puts the found device into the device field. The dialog is active again with
        // the focus on the port box, so Escape closes it.
        QCOMPARE(box->findChild<QLineEdit*>("txtDevice")->text(), QStringLiteral("/dev/ttyACM3"));
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), box, kWindowWaitMs);
        QCOMPARE(QApplication::focusWidget(), box->findChild<QComboBox*>("cmbPort"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!b.window().findChild<QDialog*>("frmCommBox"), kWindowWaitMs);
    }

    void firmwareComesFromThePoll() {
        Bench b;
        // The simulator reports firmware version 0x21 and revision 0x07. One poll is enough for
        // both values to reach the application state.
        QVERIFY(b.connect({"--firmware-version", "0x21", "--firmware-revision", "0x07"}));
        b.link->tmrKeyPresent_Timer();
        QCOMPARE(int(b.shell.state.FirmwareVersion), 0x21);
        QCOMPARE(int(b.shell.state.FirmwareRevision), 0x07);
    }

  private:
    // Holds the per-test settings; init replaces it and cleanup destroys it.
    std::unique_ptr<IsolatedSettings> settings_;
};

// QTEST_MAIN supplies main(). It creates the application object and runs every private slot in the
// order it is declared.
QTEST_MAIN(KeyOperationsTest)
#include "key_operations_test.moc"
