// SPDX-License-Identifier: GPL-3.0-or-later
// The start-up sequence through a real start: command line, settings, target dialog, splash,
// the prepared main window and the first New.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/targets.h"
#include "app/ui/main_window.h"
#include "app/ui/startup.h"
#include "app/ui/target_dialog.h"
#include "app/ui/wait.h"
#include "keyimage/defaults.h"
#include "link/ui/key_link.h"
#include "ui_test_support.h"

using namespace corvane;
using namespace corvane::test;

namespace {

// Holds everything RunStartup works on, and counts how often the target dialog is run and what it
// had preselected.
struct Started {
    PortWindowAcknowledger portWindows;
    AppState state;
    ScriptedDialogs dialogs;
    std::unique_ptr<MainWindow> window;
    int targetDialogShown = 0;
    // This stays -1 unless the target dialog is run.
    int targetDialogPreselected = -1;

    // choice < 0: the target dialog is closed without OK.
    void start(const QString& commandLine, int choice = -1) {
        StartupOptions options;
        // A 1 ms splash keeps each start short.
        options.splashMs = 1;
        // Replaces the interactive dialog. It records the preselected index, then either returns
        // false without OK, or picks choice, clicks OK and returns whether the dialog was
        // confirmed.
        options.runTargetDialog = [this, choice](TargetDialog& dialog) {
            ++targetDialogShown;
            auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("cmbTarget"));
            targetDialogPreselected = combo->currentIndex();
            if (choice < 0) return false;
            combo->setCurrentIndex(choice);
            QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("cmdOK")),
                              Qt::LeftButton);
            return dialog.confirmed();
        };
        // The same timing values as kSimTiming: the real response time-out and no port-open delay.
        options.configureLink = [](KeyLink& link) { link.tool().setTiming({20, 1000, 0}); };
        window = RunStartup(commandLine, state, dialogs, options);
    }
    ~Started() {
        state.setBufferModified(false);
        // The buffer is marked unmodified before the window is destroyed.
        window.reset();
    }
    // Panel 3 shows the target and panel 4 shows the port, as the tests read them.
    QString panel(int n) const { return window->statusPanel(n)->text(); }
};

}  // namespace

class StartupTest : public QObject {
    Q_OBJECT
  private slots:
    void init() { settings_ = std::make_unique<IsolatedSettings>(); }
    void cleanup() { settings_.reset(); }

    void commandLine_data() {
        QTest::addColumn<QString>("args");
        // A stored entry is split at its first '='.
        QTest::addColumn<QStringList>("stored");    // settings before the start, "key=value"
        QTest::addColumn<QStringList>("messages");  // "title|text" in order
        QTest::addColumn<int>("model");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("chMax");
        QTest::addColumn<bool>("phasePed");
        QTest::addColumn<int>("port");
        QTest::addColumn<QStringList>("after");  // settings after the start, "key=value"
        QTest::addColumn<QString>("targetPanel");

        const QStringList vtr2{QStringLiteral("target/model=50"), QStringLiteral("target/type=1")};
        // Even with a blank after the '=', VTR-316 is found, giving model 40, type 1, and both are
        // written to the settings.
        QTest::newRow("target with blanks")
            << "/TARGET= VTR-316" << QStringList() << QStringList() << 40 << 1 << 32 << false << 0
            << QStringList{"target/model=40", "target/type=1"} << "Target = VTR-316";
        // An abbreviated option name and a lower-case value give model 8 with the 7740RPN(ip)
        // name.
        QTest::newRow("7740voriz")
            << "/targ=7740voriz" << QStringList() << QStringList() << 8 << 1 << 32 << false << 0
            << QStringList{"target/model=8", "target/type=1"} << "Target = 7740RPN(ip)";
        // An unknown target raises one critical message and keeps the stored pair 45/57.
        QTest::newRow("unknown target falls back to the settings")
            << "/target=vtr-999" << QStringList{"target/model=45", "target/type=57"}
            << QStringList{"Corvane|Target Error\r\n\r\nPlease select a valid target model."} << 45
            << 57 << 32 << false << 0 << QStringList{"target/model=45", "target/type=57"}
            << "Target = VTR-24VDC";
        // The messages come in the order the options are given. ChMax=30 is refused, so the
        // running value stays 32, yet 30 is still written to target/ch_max.
        QTest::newRow("messages in the order of the options")
            << "/targ=vtr-999 /chma=30" << vtr2
            << QStringList{"Corvane|Target Error\r\n\r\nPlease select a valid target model.",
                           "Command Line Error|VTR-3316 Maximum Channel Count (ChMax=30) is not "
                           "supported in this version."}
            << 50 << 1 << 32 << false << 0 << QStringList{"target/ch_max=30", "target/model=50"}
            << "Target = VTR-3316";
        QTest::newRow("chmax 28") << "/chmax=28" << vtr2 << QStringList() << 50 << 1 << 28 << false
                                  << 0 << QStringList{"target/ch_max=28"} << "Target = VTR-3316";
        QTest::newRow("chma 30 refused")
            << "/chma=30" << vtr2
            << QStringList{"Command Line Error|VTR-3316 Maximum Channel Count (ChMax=30) is not "
                           "supported in this version."}
            << 50 << 1 << 32 << false << 0 << QStringList{"target/ch_max=30"}
            << "Target = VTR-3316";
        QTest::newRow("display PhPed")
            << "/display=PhPed" << vtr2 << QStringList() << 50 << 1 << 32 << true << 0
            << QStringList{"display/ch_mode=phped"} << "Target = VTR-3316";
        // A stored "PhPed" does not switch phase-pedestal labels on, because only the exact value
        // written by the option, "phped", does.
        QTest::newRow("stored mixed-case PhPed is not phped")
            << "" << (vtr2 + QStringList{"display/ch_mode=PhPed"}) << QStringList() << 50 << 1 << 32
            << false << 0 << QStringList{"display/ch_mode=PhPed"} << "Target = VTR-3316";
        // The option sets the running port to 3 but leaves the stored 5 untouched.
        QTest::newRow("comm 3 wins over the setting")
            << "/comm=3" << (vtr2 + QStringList{"port/portnum=5"}) << QStringList() << 50 << 1 << 32
            << false << 3 << QStringList{"port/portnum=5"} << "Target = VTR-3316";
        // A value that is not a number gives port 0. The empty after list means the settings go
        // unchecked.
        QTest::newRow("comm x is no port")
            << "/comm=x" << (vtr2 + QStringList{"port/portnum=5"}) << QStringList() << 50 << 1 << 32
            << false << 0 << QStringList() << "Target = VTR-3316";
        QTest::newRow("port from the settings")
            << "" << (vtr2 + QStringList{"port/portnum=4"}) << QStringList() << 50 << 1 << 32
            << false << 4 << QStringList() << "Target = VTR-3316";
        // A non-numeric stored type gives type 1 while the stored "x1" stays as it was.
        QTest::newRow("stored type not a number")
            << "" << QStringList{"target/model=51", "target/type=x1"} << QStringList() << 51 << 1
            << 32 << false << 0 << QStringList{"target/type=x1"} << "Target = VTRip-3316";
        // Model 7 with type 9 matches no name, so panel 3 ends with an empty name.
        QTest::newRow("model 7 variant 9 has no name")
            << "" << QStringList{"target/model=7", "target/type=9"} << QStringList() << 7 << 9 << 32
            << false << 0 << QStringList() << "Target = ";
    }
    void commandLine() {
        QFETCH(QString, args);
        QFETCH(QStringList, stored);
        QFETCH(QStringList, messages);
        QFETCH(int, model);
        QFETCH(int, type);
        QFETCH(int, chMax);
        QFETCH(bool, phasePed);
        QFETCH(int, port);
        QFETCH(QStringList, after);
        QFETCH(QString, targetPanel);
        // section('=', 1) keeps everything after the first '=', so a value may itself contain '='.
        for (const QString& kv : stored) settings_->set(kv.section('=', 0, 0), kv.section('=', 1));

        Started s;
        // One Ok is queued per expected message, so every critical box gets its answer.
        for (int i = 0; i < messages.size(); ++i) s.dialogs.answer(DialogAnswer::Ok);
        s.start(args);

        const auto asked = s.dialogs.messages();
        QCOMPARE(int(asked.size()), messages.size());
        for (int i = 0; i < messages.size(); ++i) {
            // Each message is compared as "title|text", matching the row format.
            QCOMPARE(asked[i].title + QLatin1Char('|') + asked[i].text, messages[i]);
            QCOMPARE(asked[i].icon, MessageIcon::Critical);
        }
        // Every row has a target from the settings or the command line, so the dialog is never
        // run.
        QCOMPARE(s.targetDialogShown, 0);
        QCOMPARE(int(s.state.options.TargetModel), model);
        QCOMPARE(int(s.state.options.TargetType), type);
        QCOMPARE(int(s.state.options.ChMax), chMax);
        QCOMPARE(s.state.options.PhasePedLabels, phasePed);
        QCOMPARE(int(s.state.options.PortNumber), port);
        for (const QString& kv : after) {
            QCOMPARE(settings_->value(kv.section('=', 0, 0)), kv.section('=', 1));
        }
        QCOMPARE(s.panel(3), targetPanel);
        // No tool is connected during start-up, so the port shows "?".
        QCOMPARE(s.panel(4), QStringLiteral("Port = ?"));
        QVERIFY(!s.state.ProgrammerConnected);
    }

    void startEndsWithANewImageInTheShownWindow() {
        Started s;
        s.start(QStringLiteral("/target=vtrip-3316"));
        QVERIFY(s.window->isVisible());
        QCOMPARE(s.window->windowTitle(), QStringLiteral("Corvane   (Data Key Buffer = Unsaved)"));
        // /target=vtrip-3316 gives model 51, type 1, and the new image is the default for that
        // pair.
        QVERIFY(s.state.KeyBuffer() == MakeDefaultBuffer(51, 1));
        QVERIFY(s.state.KeyBuffer() == s.state.DefaultBuffer());
        QVERIFY(CheckBufferCRC(s.state.KeyBuffer()));
        QVERIFY(!s.state.BufferModified());
        QVERIFY(s.state.AppBufferValid());
        QVERIFY(s.dialogs.calls().empty());
        // The family's parameter forms are plugged in.
        QVERIFY(s.window->action(QStringLiteral("mnuParametersAll"))->isEnabled());
        QVERIFY(s.window->action(QStringLiteral("mnuParameters(0)"))->isEnabled());
        // The splash is gone.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            // A splash that still exists must at least be hidden.
            QVERIFY(w->objectName() != QLatin1String("frmSplash") || !w->isVisible());
        }
    }

    void prodAndDkChangeTheMenus() {
        {
            Started s;
            // /prod shows the special-functions item, and /dk hides the port menu and turns off
            // the programming tool.
            s.start(QStringLiteral("/target=vtr-316 /prod /dk"));
            QVERIFY(s.window->action(QStringLiteral("mnuParameters(10)"))->isVisible());
            QVERIFY(!s.window->action(QStringLiteral("mnuPort"))->isVisible());
            QVERIFY(s.state.options.SpecialFunctionsEnabled);
            QVERIFY(!s.state.options.UseProgrammingTool);
        }
        Started s;
        s.start(QStringLiteral("/target=vtr-316"));
        QVERIFY(!s.window->action(QStringLiteral("mnuParameters(10)"))->isVisible());
        QVERIFY(s.window->action(QStringLiteral("mnuPort"))->isVisible());
    }

    void firstStartAsksForTheTarget_data() {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<int>("choice");
        QTest::addColumn<int>("model");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("targetPanel");
        // With nothing stored the dialog is run, and choice 6 gives 50/1.
        QTest::newRow("nothing stored, VTR-3316")
            << QStringList() << 6 << 50 << 1 << "Target = VTR-3316";
        // A non-numeric stored model also runs the dialog, where choice 3 gives 45/57.
        QTest::newRow("stored model not a number")
            << QStringList{"target/model=forty"} << 3 << 45 << 57 << "Target = VTR-24VDC";
        // A stored model 0 counts as unset, and choice 5 (7740VORiz) gives 8/1.
        QTest::newRow("stored model 0") << QStringList{"target/model=0", "target/type=1"} << 5 << 8
                                        << 1 << "Target = 7740RPN(ip)";
        // A target option that matches nothing raises one error and then runs the dialog, where
        // choice 1 gives 46/1.
        QTest::newRow("unmatched option") << QStringList() << 1 << 46 << 1 << "Target = VTRip-316";
    }
    void firstStartAsksForTheTarget() {
        QFETCH(QStringList, stored);
        QFETCH(int, choice);
        QFETCH(int, model);
        QFETCH(int, type);
        QFETCH(QString, targetPanel);
        for (const QString& kv : stored) settings_->set(kv.section('=', 0, 0), kv.section('=', 1));
        Started s;
        // Only the row whose tag starts with "unmatched" passes a bad target, which needs a queued
        // Ok for its error message.
        const bool option = QString::fromLatin1(QTest::currentDataTag()).startsWith("unmatched");
        if (option) s.dialogs.answer(DialogAnswer::Ok);
        s.start(option ? QStringLiteral("/target=nothing") : QString(), choice);
        QCOMPARE(s.targetDialogShown, 1);
        // Every row starts from a model that preselects entry 0.
        QCOMPARE(s.targetDialogPreselected, 0);
        QCOMPARE(int(s.state.options.TargetModel), model);
        QCOMPARE(int(s.state.options.TargetType), type);
        // The chosen pair is written to the settings as numbers.
        QCOMPARE(settings_->value(QStringLiteral("target/model")), QString::number(model));
        QCOMPARE(settings_->value(QStringLiteral("target/type")), QString::number(type));
        QCOMPARE(s.panel(3), targetPanel);
    }

    void targetDialogClosedWithoutOk() {
        Started s;
        s.start(QString(), -1);
        QCOMPARE(s.targetDialogShown, 1);
        // With the dialog refused, the model stays 0 and nothing is stored.
        QCOMPARE(int(s.state.options.TargetModel), 0);
        QVERIFY(!settings_->contains(QStringLiteral("target/model")));
        QCOMPARE(s.panel(3), QStringLiteral("Target = "));
        // No family: no image is made, and no parameter menus.
        QVERIFY(s.state.KeyBuffer() == KeyImage{});
        QVERIFY(s.dialogs.messages().empty());
        // All kParameterItems parameter menus are hidden.
        for (int i = 0; i < MainWindow::kParameterItems; ++i) {
            QVERIFY(!s.window->action(QStringLiteral("mnuParameters(%1)").arg(i))->isVisible());
        }
        // Every command that makes, checks, saves or edits an image by the family's layout
        // says that there is none and offers the target dialog instead of working on nothing.
        const QString question = QStringLiteral(
            "No target monitor has been chosen, so the layout of the Data Key is not known."
            "\r\n\r\nChoose the target monitor now? It is used from the next start of "
            "Corvane.");
        for (const char* name :
             {"mnuFileNew", "mnuFileKeySave", "mnuFileKeySaveAs", "mnuSetupWizard",
              "mnuParameterCheck", "mnuFileDisplayBuffer", "mnuParameters(0)"}) {
            QAction* a = s.window->action(QString::fromLatin1(name));
            QVERIFY2(a, name);
            // The action is enabled by hand so that triggering it reaches its handler whatever
            // state the menus are in.
            a->setEnabled(true);
            // Clearing first makes the count of one call cover only this command.
            s.dialogs.clear();
            // No declines the offer, so no dialog or child window opens.
            s.dialogs.answer(DialogAnswer::No);
            a->trigger();
            const std::vector<MessageRequest> asked = s.dialogs.messages();
            QVERIFY2(asked.size() == 1, name);
            QCOMPARE(asked[0].text, question);
            QCOMPARE(s.dialogs.calls().size(), std::size_t(1));
            QVERIFY2(s.window->childWindows().isEmpty(), name);
            QVERIFY(s.state.KeyBuffer() == KeyImage{});
            QVERIFY(!s.state.ParameterCheckDone());
        }
        // Yes accepts the offer, and the dialog then appears through the event loop.
        s.dialogs.answer(DialogAnswer::Yes);
        s.window->action(QStringLiteral("mnuFileNew"))->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(s.window->findChild<TargetDialog*>() != nullptr, kWindowWaitMs);
        QVERIFY(s.window->findChild<TargetDialog*>()->isVisible());
        // The dialog is closed so that it does not outlive the test's window.
        s.window->findChild<TargetDialog*>()->close();
    }

    void targetDialogPreselects_data() {
        QTest::addColumn<int>("model");
        QTest::addColumn<int>("index");
        // Each pair is a model and the entry it preselects. Model 8 preselects 7740RPN at index 4,
        // not 7740VORiz at 5. Models without an entry of their own, such as 0, 7, 42 and 43, fall
        // back to index 0, as does model 40.
        const int table[][2] = {{46, 1}, {41, 2}, {45, 3}, {8, 4},  {50, 6}, {51, 7},
                                {0, 0},  {7, 0},  {40, 0}, {42, 0}, {43, 0}, {44, 0}};
        for (const auto& row : table) {
            QTest::addRow("model %d", row[0]) << row[0] << row[1];
        }
    }
    void targetDialogPreselects() {
        QFETCH(int, model);
        QFETCH(int, index);
        // The constructor's model alone decides the preselection.
        TargetDialog dialog(model);
        QCOMPARE(dialog.findChild<QComboBox*>(QStringLiteral("cmbTarget"))->currentIndex(), index);
    }

    void targetDialogStoresThePair_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("model");
        QTest::addColumn<int>("type");
        QTest::newRow("0") << 0 << "VTR-316" << 40 << 1;
        QTest::newRow("1") << 1 << "VTRip-316" << 46 << 1;
        QTest::newRow("2") << 2 << "VTR-220VAC" << 41 << 9;
        QTest::newRow("3") << 3 << "VTR-24VDC" << 45 << 57;
        QTest::newRow("4") << 4 << "7740RPN" << 8 << 1;
        QTest::newRow("5") << 5 << "7740VORiz" << 8 << 1;
        QTest::newRow("6") << 6 << "VTR-3316" << 50 << 1;
        QTest::newRow("7") << 7 << "VTRip-3316" << 51 << 1;
    }
    void targetDialogStoresThePair() {
        QFETCH(int, index);
        QFETCH(QString, entry);
        QFETCH(int, model);
        QFETCH(int, type);
        TargetDialog dialog(0);
        auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("cmbTarget"));
        // There are eight entries. Indices 4 and 5 both store 8/1.
        QCOMPARE(combo->count(), 8);
        QCOMPARE(combo->itemText(index), entry);
        combo->setCurrentIndex(index);
        // Clicking OK writes the pair to the settings straight away.
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
        QCOMPARE(settings_->value(QStringLiteral("target/model")), QString::number(model));
        QCOMPARE(settings_->value(QStringLiteral("target/type")), QString::number(type));
    }

    void targetDialogTextsAndPlace() {
        Shell shell(50);
        TargetDialog dialog(50, shell.window.get());
        auto text = [&](const char* name) {
            auto* label = dialog.findChild<QLabel*>(QString::fromLatin1(name));
            // A missing label yields "no <name>", so a failed compare names the label.
            return label ? label->text() : QStringLiteral("no ") + QLatin1String(name);
        };
        QCOMPARE(text("lblText(0)"), QStringLiteral("The default target monitor type needs to be "
                                                    "specified once following Corvane "
                                                    "installation."));
        QCOMPARE(text("Label2"), QStringLiteral("Target Monitor"));
        QCOMPARE(text("Label1"), QStringLiteral("The target can also be supplied or changed in a "
                                                "command line option using the format: "
                                                "/target=model"));
        QCOMPARE(text("Label4"), QStringLiteral("Changes to the Target Monitor setting will be "
                                                "applied the next time that the Corvane program "
                                                "is launched."));
        QVERIFY(dialog.findChild<QWidget*>(QStringLiteral("fraNotice"))
                    ->isAncestorOf(dialog.findChild<QLabel*>(QStringLiteral("Label4"))));
        auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("cmdOK"));
        QCOMPARE(ok->text(), QStringLiteral("&Ok"));
        QVERIFY(ok->isDefault());
        QVERIFY(!dialog.findChild<QComboBox*>(QStringLiteral("cmbTarget"))->isEditable());
        // No minimise or maximise buttons, and a fixed size.
        QVERIFY(!(dialog.windowFlags() & Qt::WindowMinMaxButtonsHint));
        QCOMPARE(dialog.minimumSize(), dialog.maximumSize());

        dialog.centreOver(shell.window.get());
        const QWidget& w = *shell.window;
        // The position is rounded from the exact centre. For example, a window at x 100 with width
        // 801 and a dialog of width 400 gives 100 + qRound(200.5) = 301.
        QCOMPARE(dialog.x(), w.x() + qRound((w.width() - dialog.width()) / 2.0));
        QCOMPARE(dialog.y(), w.y() + qRound((w.height() - dialog.height()) / 2.0));
    }

    void targetFromTheMenuChangesOnlyTheSettings() {
        Shell shell(43);
        // The running model is 43, which the dialog does not list, so entry 0 is preselected.
        shell.window->mnuTarget_Click();
        auto* dialog = shell.window->findChild<TargetDialog*>(QStringLiteral("frmConfigTarget"));
        QVERIFY(dialog);
        QVERIFY(!dialog->isModal());
        auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("cmbTarget"));
        QCOMPARE(combo->currentIndex(), 0);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Configure Target Monitor"));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
        // OK stores model 40 (VTR-316), while the running model and panel 3 keep the VTR-48H of
        // model 43.
        QCOMPARE(settings_->value(QStringLiteral("target/model")), QStringLiteral("40"));
        QCOMPARE(int(shell.state.options.TargetModel), 43);
        QCOMPARE(shell.window->statusPanel(3)->text(), QStringLiteral("Target = VTR-48H"));
    }

    void waitsKeepEventsFlowing() {
        bool fired = false;
        // The timer only fires if DelayMs keeps processing events during its 200 ms.
        QTimer::singleShot(5, [&] { fired = true; });
        DelayMs(200);
        QVERIFY(fired);
        bool flag = false;
        QTimer::singleShot(5, [&] { flag = true; });
        // WaitUntil returns true as soon as the flag is set, and false once 20 ms pass with the
        // condition never met.
        QVERIFY(WaitUntil([&] { return flag; }, 5000));
        QVERIFY(!WaitUntil([] { return false; }, 20));
    }

    void commandLineTextJoinsTheArguments() {
        // The arguments are joined with a single space, which is how the "target with blanks" row
        // gets its command line.
        QCOMPARE(CommandLineText({QStringLiteral("/TARGET="), QStringLiteral("VTR-316")}),
                 QStringLiteral("/TARGET= VTR-316"));
        // No arguments give an empty string.
        QCOMPARE(CommandLineText({}), QString());
    }

  private:
    std::unique_ptr<IsolatedSettings> settings_;
};

QTEST_MAIN(StartupTest)
#include "startup_test.moc"
