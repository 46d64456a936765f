// SPDX-License-Identifier: GPL-3.0-or-later
// The practice programmer: the simulator started by the program on a port number of its own,
// the key operations and production mode over it, its faults, its cable and its end.
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include "app/ui/main_window.h"
#include "app/ui/settings.h"
#include "keyimage/defaults.h"
#include "link/ports.h"
#include "link/ui/key_link.h"
#include "link/ui/practice_window.h"
#include "link/ui/production_window.h"
#include "production_scenario.h"
#include "sim_process.h"
#include "simulated_tool.h"
#include "ui_test_support.h"

using namespace corvane;
using namespace corvane::test;

namespace {

// kill with signal 0 sends nothing and only probes the process; ESRCH means no such process
// exists. The pid > 0 guard keeps 0 or a negative number, which kill takes as a process group,
// from ever counting as gone.
bool ProcessGone(qint64 pid) {
    return pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// A shown main window with its key operations; the practice programmer not yet started. The
// program starts its simulator itself, so the bench's own stays off. The history stays where
// the settings say (each case has a data folder of its own): the settings file then holds only
// what the practice stored, which is to be nothing.
struct Bench : SimulatedTool {
    // This is found once at construction from the link. It stays the same object across stops and
    // restarts, which the cases that start twice on one Bench rely on.
    PracticeProgrammer* practice;

    // Model 50 by default, whose practice key is the Vtr2 file read by ReadKeyFile's default.
    explicit Bench(int model = 50)
        : SimulatedTool(model, History::SettingsDefault), practice(FindPracticeProgrammer(*link)) {}
    // Triggering the menu item runs the whole start. It is true only when the simulator runs and
    // its window exists, so a failed start comes back as false with its dialogs already recorded.
    bool start() {
        window().findChild<QAction*>("mnuPortPractice")->trigger();
        return practice->running() && practice->window();
    }
    QPushButton* button(const char* name) {
        return practice->window()->findChild<QPushButton*>(QString::fromLatin1(name));
    }
    // Returns the text of the newest message box; at least one must have been shown.
    QString lastMessage() { return dialogs().messages().back().text; }
};

// Reads the practice key file kept for a family. Vtr2 matches Bench's default model.
KeyImage ReadKeyFile(Family family = Family::Vtr2) {
    return ReadImageFile(PracticeProgrammer::KeyPath(family).toStdString());
}

}  // namespace

class PracticeTest : public QObject {
    Q_OBJECT
  private slots:
    // Runs before each case: the settings are isolated, and XDG_DATA_HOME points at a fresh
    // temporary folder. Each case therefore starts with no practice key, and key paths fall under
    // that folder.
    void init() {
        settings_ = std::make_unique<IsolatedSettings>();
        data_ = std::make_unique<QTemporaryDir>();
        qputenv("XDG_DATA_HOME", data_->path().toUtf8());
    }
    // Settings are dropped before the data folder; the temporary folder is removed along with any
    // key files made in it.
    void cleanup() {
        settings_.reset();
        data_.reset();
    }

    void startsOnAPortOfItsOwnWithANewKey() {
        Bench b;
        // No key may exist beforehand, so the start itself has to make one.
        QVERIFY(!QFile::exists(PracticeProgrammer::KeyPath(Family::Vtr2)));
        QVERIFY(b.start());
        // The key is made from the target's default image.
        QCOMPARE(ReadKeyFile(), b.shell.state.DefaultBuffer());
        QCOMPARE(b.portWindows.seen.size(), 1);
        QCOMPARE(b.portWindows.seen[0].status,
                 QStringLiteral("Found Data Key Programmer on Practice Programmer"));
        QCOMPARE(b.panel(4), QStringLiteral("Port = Practice Programmer"));
        QVERIFY(b.shell.state.ProgrammerConnected);
        QVERIFY(b.window().action("mnuDatakey")->isEnabled());
        // The number leads to the simulator for this run only: nothing is stored.
        QCOMPARE(b.link->practicePort(), 17);
        QVERIFY(b.link->portPath(17).startsWith("/dev/pts/"));
        QCOMPARE(PortPath(17), DefaultPortPath(17));
        QFile ini(settings_->iniPath());
        QVERIFY(!ini.open(QIODevice::ReadOnly) || !ini.readAll().contains("path"));

        PracticeWindow* w = b.practice->window();
        QCOMPARE(w->objectName(), QStringLiteral("frmPractice"));
        QCOMPARE(w->windowTitle(), QStringLiteral("Practice Programmer"));
        QVERIFY(w->isVisible());
        QVERIFY(w->windowFlags().testFlag(Qt::Tool));
        QStringList names;
        for (QPushButton* button : w->findChildren<QPushButton*>()) {
            // Each button's accessible name is its caption without the & mnemonic marker. There
            // are seven buttons, and their names must all differ.
            QCOMPARE(button->accessibleName(), QString(button->text()).remove('&'));
            names << button->accessibleName();
        }
        QCOMPARE(names.size(), 7);
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
        QCOMPARE(w->findChild<QLabel*>("lblKey")->text(),
                 QStringLiteral("The practice key is in the programmer."));

        // Asked again, it brings the same window forward and starts nothing more.
        const qint64 pid = b.practice->processId();
        // A second trigger must bring up the same window: same process id, no new port window.
        b.window().findChild<QAction*>("mnuPortPractice")->trigger();
        QCOMPARE(b.practice->processId(), pid);
        QCOMPARE(b.portWindows.seen.size(), 1);
    }

    void readsWritesAndVerifiesTheKey() {
        // A practice key from an earlier run is kept.
        KeyImage key = MakeDefaultBuffer(50, 1);
        // Byte 10 is changed and the check value recomputed, so a read of this key can be told
        // apart from a fresh default key.
        key[10] = 0x42;
        SetBufferCRC(key);
        QDir().mkpath(QFileInfo(PracticeProgrammer::KeyPath(Family::Vtr2)).absolutePath());
        WriteImageFile(PracticeProgrammer::KeyPath(Family::Vtr2).toStdString(), key);
        Bench b;
        QVERIFY(b.start());

        // Each operation ends in a message box; Ok is queued before the trigger so the box answers
        // itself.
        b.dialogs().answer(DialogAnswer::Ok);
        b.trigger("mnuDatakeyRead");
        QCOMPARE(b.lastMessage(), QStringLiteral("Data Key Read Completed"));
        QCOMPARE(b.shell.state.KeyBuffer(), key);

        KeyImage edited = key;
        edited[11] = 0x17;
        b.shell.state.setKeyBuffer(edited);
        // The buffer is marked checked before the write, and only byte 11 differs from the key on
        // file.
        b.shell.state.setParameterCheckDone(true);
        b.dialogs().answer(DialogAnswer::Ok);
        b.trigger("mnuDatakeyWrite");
        QCOMPARE(b.lastMessage(), QStringLiteral("Data Key Write Completed"));
        // The written bytes reached the practice key file itself.
        QCOMPARE(ReadKeyFile(), b.shell.state.KeyBuffer());
        QCOMPARE(ReadKeyFile()[11], std::uint8_t(0x17));

        b.dialogs().answer(DialogAnswer::Ok);
        b.trigger("mnuDatakeyVerify");
        QCOMPARE(b.lastMessage(), QStringLiteral("Data Key is the same as the buffer"));
    }

    void eachFaultFailsTheNextOperationOnly_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("success");
        const QString read = "Data Key Read Completed";
        const QString write = "Data Key Write Completed";
        // Each row gives the fault button, the label text it arms, the command, the error message
        // expected, and the message when the command is repeated.
        QTest::newRow("silent read") << "cmdFailSilent"
                                     << "no answer"
                                     << "mnuDatakeyRead"
                                     << "Data Key Read Error: Command Response Invalid" << read;
        QTest::newRow("silent write") << "cmdFailSilent"
                                      << "no answer"
                                      << "mnuDatakeyWrite"
                                      << "Data Key Write Error: Command Response Invalid" << write;
        QTest::newRow("bad check value read")
            << "cmdFailCrc"
            << "bad check value"
            << "mnuDatakeyRead"
            << "Data Key Read Error: Command Response Invalid" << read;
        // Verify reads the key first, so a bad check value fails it with the read error.
        QTest::newRow("bad check value verify") << "cmdFailCrc"
                                                << "bad check value"
                                                << "mnuDatakeyVerify"
                                                << "Data Key Read Error: Command Response Invalid"
                                                << "Data Key is the same as the buffer";
        QTest::newRow("key error read") << "cmdFailKeyError"
                                        << "key error"
                                        << "mnuDatakeyRead"
                                        << "Data Key Read Error: Command Read Failure" << read;
        QTest::newRow("key error write") << "cmdFailKeyError"
                                         << "key error"
                                         << "mnuDatakeyWrite"
                                         << "Data Key Write Error: Command Write Failure" << write;
    }
    void eachFaultFailsTheNextOperationOnly() {
        QFETCH(QString, button);
        QFETCH(QString, fault);
        QFETCH(QString, command);
        QFETCH(QString, failure);
        QFETCH(QString, success);
        Bench b;
        QVERIFY(b.start());
        // The buffer is set to the default and marked checked, so read, write and verify all work
        // on a valid buffer.
        b.shell.state.setKeyBuffer(b.shell.state.DefaultBuffer());
        b.shell.state.setParameterCheckDone(true);
        auto* lblFault = b.practice->window()->findChild<QLabel*>("lblFault");
        QCOMPARE(lblFault->text(), QStringLiteral("Next read or write answer: normal"));

        // The fault is set in the simulator process, so the label changes only once its answer
        // arrives; hence the timed wait.
        b.button(button.toLatin1())->click();
        QTRY_COMPARE_WITH_TIMEOUT(lblFault->text(), "Next read or write answer: " + fault,
                                  kWindowWaitMs);
        // A presence poll is no read or write: the fault waits for one.
        b.link->tmrKeyPresent_Timer();
        QCOMPARE(b.panel(2), QStringLiteral("Status = Data Key Present"));

        b.dialogs().answer(DialogAnswer::Ok);
        b.window().action(command)->trigger();
        // The armed fault hits this command, and the label returns to normal once the fault is
        // used.
        QCOMPARE(b.lastMessage(), failure);
        QTRY_COMPARE_WITH_TIMEOUT(
            lblFault->text(), QStringLiteral("Next read or write answer: normal"), kWindowWaitMs);
        // Used up: the same command works again.
        b.shell.state.setParameterCheckDone(true);
        b.dialogs().answer(DialogAnswer::Ok);
        b.window().action(command)->trigger();
        QCOMPARE(b.lastMessage(), success);
    }

    void insertAndRemoveShowInTheStatusPanel() {
        Bench b;
        QVERIFY(b.start());
        auto* lblKey = b.practice->window()->findChild<QLabel*>("lblKey");
        // While the key is in, only removing it is offered.
        QVERIFY(!b.button("cmdInsertKey")->isEnabled());
        b.button("cmdRemoveKey")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!b.practice->keyInserted(), kWindowWaitMs);
        QCOMPARE(lblKey->text(), QStringLiteral("The practice key is out of the programmer."));
        QVERIFY(b.button("cmdInsertKey")->isEnabled());
        QVERIFY(!b.button("cmdRemoveKey")->isEnabled());
        // The status panel changes only on a presence poll, so the timer slot is called by hand.
        b.link->tmrKeyPresent_Timer();
        QCOMPARE(b.panel(2), QStringLiteral("Status = Data Key Not Present"));
        b.dialogs().answer(DialogAnswer::Ok);
        b.trigger("mnuDatakeyRead");
        QCOMPARE(b.lastMessage(), QStringLiteral("Data Key Read Error: Data Key Not Present"));

        b.button("cmdInsertKey")->click();
        QTRY_VERIFY_WITH_TIMEOUT(b.practice->keyInserted(), kWindowWaitMs);
        b.link->tmrKeyPresent_Timer();
        QCOMPARE(b.panel(2), QStringLiteral("Status = Data Key Present"));
    }

    void unplugLosesTheToolAndPlugInBringsItBack() {
        Bench b;
        QVERIFY(b.start());
        b.button("cmdRemoveKey")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!b.practice->keyInserted(), kWindowWaitMs);
        // Retry before the cable is back: the tool's own port does not open.
        b.dialogs().answer(DialogAnswer::Retry);
        // Retry is queued before unplugging so the lost-tool box that follows is answered with it.
        b.button("cmdUnplug")->click();
        QTRY_VERIFY_WITH_TIMEOUT(b.practice->unplugged(), kWindowWaitMs);
        // The button turns into Plug In. Its caption keeps the & marker and its accessible name
        // drops it.
        QCOMPARE(b.button("cmdUnplug")->text(), QStringLiteral("&Plug In"));
        QCOMPARE(b.button("cmdUnplug")->accessibleName(), QStringLiteral("Plug In"));
        QVERIFY(!b.button("cmdInsertKey")->isEnabled() && !b.button("cmdFailSilent")->isEnabled());
        // The next poll finds the tool lost and shows the box. Retry then tries the port again and
        // fails, which is the second port window.
        b.link->tmrKeyPresent_Timer();
        QTRY_COMPARE_WITH_TIMEOUT(b.portWindows.seen.size(), 2, kWindowWaitMs);
        // The loss box is the first message of the case.
        const MessageRequest lost = b.dialogs().messages().at(0);
        QCOMPARE(lost.title, QStringLiteral("USB Connection Error"));
        QCOMPARE(lost.text, QStringLiteral("The USB cable is not connected to the Corvane "
                                           "Programming Tool. Please check and reconnect the "
                                           "unit."));
        QCOMPARE(lost.buttons, DialogButtons::RetryCancel);
        QCOMPARE(b.portWindows.seen[1].caption, QStringLiteral("Open Port Error"));
        QCOMPARE(b.portWindows.seen[1].status,
                 QStringLiteral("USB Corvane Programmer is not plugged in."));
        QVERIFY(!b.shell.state.ProgrammerConnected);
        QVERIFY(!b.window().action("mnuDatakey")->isEnabled());
        // A further poll now reports the tool as not connected.
        b.link->tmrKeyPresent_Timer();
        QCOMPARE(b.panel(2), QStringLiteral("Status = Corvane Programming Tool Not Connected"));

        // Plugged in again: the same key, still out, on the same number.
        b.button("cmdUnplug")->click();
        // Plugging in reconnects without a poll and adds a third port window. The key is still
        // out, and the single message shows the reconnect raised no box.
        QTRY_VERIFY_WITH_TIMEOUT(b.shell.state.ProgrammerConnected, kWindowWaitMs);
        QCOMPARE(b.portWindows.seen.size(), 3);
        QCOMPARE(b.panel(4), QStringLiteral("Port = Practice Programmer"));
        QCOMPARE(b.button("cmdUnplug")->text(), QStringLiteral("&Unplug"));
        b.link->tmrKeyPresent_Timer();
        QCOMPARE(b.panel(2), QStringLiteral("Status = Data Key Not Present"));
        QCOMPARE(b.dialogs().messages().size(), std::size_t(1));
    }

    void closingTheWindowOrTheProgramStopsTheSimulator() {
        Bench b;
        QVERIFY(b.start());
        const qint64 pid = b.practice->processId();
        QVERIFY(pid > 0);
        // Closing is asynchronous; the window pointer goes null once the practice has ended.
        b.practice->window()->close();
        QTRY_VERIFY_WITH_TIMEOUT(!b.practice->window(), kWindowWaitMs);
        QVERIFY(ProcessGone(pid));
        QCOMPARE(b.panel(4), QStringLiteral("Port = ?"));
        QVERIFY(!b.shell.state.ProgrammerConnected);
        // Practice port 0 and the default path for 17 show the run-only mapping is undone.
        QCOMPARE(b.link->practicePort(), 0);
        QCOMPARE(b.link->portPath(17), DefaultPortPath(17));
        // The simulator's end was not taken for a lost tool: the port was closed before it,
        // and a loss reported until then would be queued by now.
        QVERIFY(!b.link->tool().isPortOpen());
        QVERIFY(ProcessPostedEvents());
        QVERIFY(b.dialogs().messages().empty());

        // A second start on the same Bench spawns a new process. Closing the main window must end
        // that one too.
        QVERIFY(b.start());
        const qint64 again = b.practice->processId();
        QVERIFY(again > 0 && again != pid);
        QVERIFY(b.window().close());
        QVERIFY(ProcessGone(again));
    }

    void theEarlierPortComesBackWhenThePracticeEnds() {
        QTemporaryDir dir;
        const QString key = dir.filePath("tool.key");
        // A separate simulator with its own key file is reached through the port/path5 setting and
        // opened as port 5 before the practice starts.
        WriteImageFile(key.toStdString(), PatternImage(3));
        SimProcess tool;
        QVERIFY(tool.start({"--key", key}));
        OpenSettings()->setValue("port/path5", QString::fromStdString(tool.path()));
        Bench b;
        int five = 5;
        // OpenPort takes the number by reference; 0 is the success result here.
        QCOMPARE(b.link->OpenPort(five), 0);
        QCOMPARE(b.panel(4), QStringLiteral("Port = 5"));
        QVERIFY(b.start());
        // While the practice runs, the link is on the practice port, not 5.
        QVERIFY(b.link->portNumber() != 5);
        b.practice->window()->close();
        QTRY_VERIFY_WITH_TIMEOUT(!b.practice->window(), kWindowWaitMs);
        // Closing the practice reopens port 5 and reconnects, and the port settings box still
        // lists 5.
        QCOMPARE(b.link->portNumber(), 5);
        QCOMPARE(b.panel(4), QStringLiteral("Port = 5"));
        QVERIFY(b.shell.state.ProgrammerConnected);
        QVERIFY(b.link->tool().isPortOpen());
        b.link->mnuPortSettings_Click();
        auto* box = b.window().findChild<QDialog*>("frmCommBox");
        QVERIFY(box);
        // The combo box lists the number padded with a leading space.
        QCOMPARE(box->findChild<QComboBox*>("cmbPort")->currentText(), QStringLiteral(" 5"));
        box->reject();

        // With no port open before, none is opened after.
        b.link->closeDevice();
        const qsizetype windows = b.portWindows.seen.size();
        QVERIFY(b.start());
        b.practice->window()->close();
        QTRY_VERIFY_WITH_TIMEOUT(!b.practice->window(), kWindowWaitMs);
        QCOMPARE(b.portWindows.seen.size(), windows + 1);
        QVERIFY(!b.link->tool().isPortOpen());
    }

    void aSimulatorThatWillNotQuitIsKilled() {
        QTemporaryDir dir;
        const QString pidFile = dir.filePath("pid");
        const QString script = dir.filePath("stubborn");
        {
            QFile file(script);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Names a "terminal" that is no serial port, then ignores its input for ever.
            file.write(QStringLiteral("#!/bin/sh\necho $$ > '%1'\necho /dev/null\nexec sleep 600\n")
                           .arg(pidFile)
                           .toUtf8());
        }
        // Owner read, write and execute, so the script can be run as the simulator program.
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        Bench b;
        b.practice->setSimulatorProgram(script);
        // /dev/null is no serial port, so the start fails with a single Open Port Error window.
        QVERIFY(!b.start());
        QCOMPARE(b.portWindows.seen.size(), 1);
        QCOMPARE(b.portWindows.seen[0].caption, QStringLiteral("Open Port Error"));
        QFile pid(pidFile);
        QVERIFY(pid.open(QIODevice::ReadOnly));
        // The pid comes from the file the script wrote; its absence shows the sleeping process was
        // killed, not left running.
        QVERIFY(ProcessGone(pid.readAll().trimmed().toLongLong()));
        QVERIFY(!b.practice->running());
        QCOMPARE(b.link->practicePort(), 0);
    }

    void aSimulatorThatCannotStartSaysWhy() {
        // A folder where the practice key belongs: the simulator refuses it and ends.
        QVERIFY(QDir().mkpath(PracticeProgrammer::KeyPath(Family::Vtr2)));
        Bench b;
        // Ok is queued for the error box the failed start shows.
        b.dialogs().answer(DialogAnswer::Ok);
        QVERIFY(!b.start());
        const MessageRequest m = b.dialogs().messages().at(0);
        QCOMPARE(m.title, QStringLiteral("Practice Programmer"));
        // Only the start of the text is compared, because the rest is the simulator's own error.
        // QVERIFY2 prints the full text if the check fails.
        QVERIFY2(
            m.text.startsWith("The practice programmer could not be started: corvane-devsim: " +
                              PracticeProgrammer::KeyPath(Family::Vtr2)),
            qPrintable(m.text));
        // No port window appears, because the failure comes before any port is tried.
        QVERIFY(b.portWindows.seen.isEmpty());
        QVERIFY(!b.practice->running());
        QCOMPARE(b.link->practicePort(), 0);
    }

    void eachFamilyPractisesOnAKeyOfItsOwn() {
        // A trainee practises with one family, then switches: the other family's key is laid
        // out for it, so a read gives no format or application-area error.
        {
            // The inner scope ends the Vtr bench and its simulator before the Vtr2 one starts.
            Bench vtr(40);
            QVERIFY(vtr.start());
            QCOMPARE(ReadKeyFile(Family::Vtr), vtr.shell.state.DefaultBuffer());
            QVERIFY(vtr.practice->window()
                        ->findChild<QLabel*>("lblKeyFile")
                        ->text()
                        .endsWith(QStringLiteral("practice-vtr.key")));
        }
        // The Vtr run made no Vtr2 key.
        QVERIFY(!QFile::exists(PracticeProgrammer::KeyPath(Family::Vtr2)));
        Bench vtr2;
        QVERIFY(vtr2.start());
        QCOMPARE(ReadKeyFile(Family::Vtr2), vtr2.shell.state.DefaultBuffer());
        vtr2.dialogs().answer(DialogAnswer::Ok);
        vtr2.trigger("mnuDatakeyRead");
        // Exactly one message: the read raised no other box before its completion.
        QCOMPARE(vtr2.dialogs().messages().size(), std::size_t{1});
        QCOMPARE(vtr2.lastMessage(), QStringLiteral("Data Key Read Completed"));
        QCOMPARE(vtr2.shell.state.KeyBuffer(), vtr2.shell.state.DefaultBuffer());
        QVERIFY(PracticeProgrammer::KeyPath(Family::Rpn).endsWith("corvane/practice-rpn.key"));
    }

    void aDataFolderThatCannotBeMadeSaysWhy_data() {
        QTest::addColumn<bool>("fileInTheWay");
        QTest::addColumn<QString>("why");
        // A file named corvane where the folder must go makes the folder fail with "Not a
        // directory". A data folder without write permission makes it fail with "Permission
        // denied".
        QTest::newRow("a file where the folder belongs") << true << "Not a directory";
        QTest::newRow("a folder that may not be written") << false << "Permission denied";
    }
    void aDataFolderThatCannotBeMadeSaysWhy() {
        QFETCH(bool, fileInTheWay);
        QFETCH(QString, why);
        // This is the per-case folder set in init.
        const QString data = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
        if (fileInTheWay) {
            QFile file(data + "/corvane");
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else {
            // The superuser can write regardless of permissions, so that row cannot fail as
            // expected.
            if (geteuid() == 0) QSKIP("permissions do not bind the superuser");
            QVERIFY(QFile::setPermissions(data, QFile::ReadOwner | QFile::ExeOwner));
        }
        Bench b;
        b.dialogs().answer(DialogAnswer::Ok);
        QVERIFY(!b.start());
        // Write permission is restored before any check, since a failing check returns at once and
        // the temporary folder could not then be removed.
        QFile::setPermissions(data, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const MessageRequest m = b.dialogs().messages().at(0);
        QCOMPARE(m.title, QStringLiteral("Practice Programmer"));
        // The message names the folder that could not be made and the system's reason.
        QCOMPARE(m.text, "The practice key could not be made: " + data + "/corvane: " + why);
        QVERIFY(!b.practice->running());
    }

    void aMissingSimulatorIsNamed() {
        Bench b;
        b.practice->setSimulatorProgram("/nonexistent/bin/corvane-devsim");
        b.dialogs().answer(DialogAnswer::Ok);
        QVERIFY(!b.start());
        const MessageRequest m = b.dialogs().messages().at(0);
        QCOMPARE(m.title, QStringLiteral("Practice Programmer"));
        // The two lines of the message are joined with \r\n.
        QCOMPARE(m.text, QStringLiteral("The practice programmer could not be started: "
                                        "corvane-devsim was not found.\r\nLooked for: "
                                        "/nonexistent/bin/corvane-devsim"));
        QCOMPARE(m.icon, MessageIcon::Critical);
        QVERIFY(b.portWindows.seen.isEmpty());
        // "Port = ?" shows nothing was opened.
        QCOMPARE(b.panel(4), QStringLiteral("Port = ?"));
    }

    void ridesOnTheModalWindowThatWaits() {
        Bench b;
        QVERIFY(b.start());
        QWindow* practice = b.practice->window()->windowHandle();
        QWindow* main = b.window().windowHandle();
        // Outside production mode, the practice window's transient parent is the main window.
        QCOMPARE(practice->transientParent(), main);
        // While production mode waits for keys, the window belongs to it: neither blocked nor
        // stacked under it, so keys can go in and out.
        QWindow* seen = nullptr;
        bool removedMeanwhile = false;
        // The callback runs while production mode's modal window is up. The checks after the
        // trigger read what it recorded.
        OnNextModal([&](QWidget* modal) {
            // What it came to is checked below, after the modal window has gone.
            (void)QTest::qWaitFor(
                [&] { return practice->transientParent() == modal->windowHandle(); },
                kWindowWaitMs);
            seen = practice->transientParent();
            b.button("cmdRemoveKey")->click();
            removedMeanwhile =
                QTest::qWaitFor([&] { return !b.practice->keyInserted(); }, kWindowWaitMs);
            QTest::keyClick(modal, Qt::Key_Escape);  // Exit before Begin closes at once
        });
        b.trigger("mnuProductionMode");
        QVERIFY(seen && seen != main);
        QVERIFY(removedMeanwhile);
        QVERIFY(b.practice->window()->isVisible());
        // Activating the main window again hands the practice window back to it.
        b.window().activateWindow();
        QTRY_COMPARE_WITH_TIMEOUT(practice->transientParent(), main, kWindowWaitMs);
    }

    void productionModeWritesTwoKeys() {
        Bench b;
        QVERIFY(b.start());
        // With the key out first, production begins by waiting for one.
        b.button("cmdRemoveKey")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!b.practice->keyInserted(), kWindowWaitMs);
        KeyImage image = MakeDefaultBuffer(50, 1);
        // expected holds the same bytes with a recomputed check value, which is what each written
        // key must match.
        image[100] = 0x5A;  // a stale check value: production computes it afresh
        b.shell.state.setKeyBuffer(image);
        KeyImage expected = image;
        SetBufferCRC(expected);

        // The production window is built directly over the bench's link.
        ProductionWindow w(*b.link, b.shell.window.get());
        w.show();
        auto* text = w.findChild<QLabel*>("lblInsertKey");
        QStringList outcomes;
        auto waiting = [&] {
            return !w.lamp(ProductionWindow::kDone)->lit() &&
                   text->text() == QStringLiteral("Insert the DataKey to be programmed.");
        };
        // waiting: the Done lamp is off and the insert prompt shows. written: the Done lamp is
        // lit.
        auto written = [&] { return w.lamp(ProductionWindow::kDone)->lit(); };
        Scenario scenario;
        // Each round inserts at the prompt, waits for Done, records the text, and checks the key
        // file. It then removes the key so the next round waits again.
        for (int key = 0; key < 2; ++key) {
            scenario.then(waiting, [&] { b.button("cmdInsertKey")->click(); });
            scenario.then(written, [&] {
                outcomes << text->text();
                QCOMPARE(ReadKeyFile(), expected);
                b.button("cmdRemoveKey")->click();
            });
        }
        // After the second key, the control button is clicked at the prompt to end the loop.
        scenario.then(waiting, [&w] { w.cmdControl_Click(); });
        scenario.start(w);
        b.shell.dialogs.answer(DialogAnswer::Yes);
        w.cmdControl_Click();  // Begin: returns when the loop has ended
        // finished shows all five steps (two per key plus the stop) ran.
        QVERIFY(scenario.finished());
        QCOMPARE(outcomes,
                 QStringList({"DataKey programmed correctly.", "DataKey programmed correctly."}));
    }

  private:
    // Isolated settings, renewed for each case in init.
    std::unique_ptr<IsolatedSettings> settings_;
    // Temporary folder for XDG_DATA_HOME, renewed for each case in init.
    std::unique_ptr<QTemporaryDir> data_;
};

QTEST_MAIN(PracticeTest)
#include "practice_test.moc"
