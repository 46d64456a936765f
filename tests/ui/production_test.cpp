// SPDX-License-Identifier: GPL-3.0-or-later
// Production mode against the device simulator: keys in a row, Exit at each stage, the bytes
// each key gets, and the presence poll of the main window kept quiet meanwhile.
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

#include "app/ui/main_window.h"
#include "app/ui/settings.h"
#include "keyimage/defaults.h"
#include "link/ui/key_link.h"
#include "link/ui/production_window.h"
#include "params/unit_data.h"
#include "production_scenario.h"
#include "reports/parameter_check.h"
#include "sim_process.h"
#include "simulated_tool.h"
#include "tests/support/check_rule_cases.h"
#include "ui_test_support.h"

using namespace corvane;
using namespace corvane::test;

namespace {

struct Observed {
    bool doneLit = false;
    QColor doneColour;
    bool exclamation = false;
    QString text;
    QString sound;
    QString programmed;
    QString failed;
    QString reason;
};

// The simulator holds a key unlike the image production writes.
struct Bench : SimulatedTool {
    bool connect(const QStringList& simArgs) {
        return SimulatedTool::connect(simArgs, PatternImage(1));
    }
};

Observed Observe(const ProductionWindow& w) {
    Observed o;
    o.doneLit = w.lamp(ProductionWindow::kDone)->lit();
    o.doneColour = w.lamp(ProductionWindow::kDone)->colour();
    o.exclamation = w.findChild<QLabel*>("imgExclamation")->isVisible();
    o.text = w.findChild<QLabel*>("lblInsertKey")->text();
    o.sound = w.lastSoundFile();
    o.programmed = w.findChild<QLabel*>("lblProgrammed")->text();
    o.failed = w.findChild<QLabel*>("lblFailed")->text();
    o.reason = w.findChild<QLabel*>("lblLastFailure")->text();
    return o;
}

QString Text(const ProductionWindow& w) {
    return w.findChild<QLabel*>("lblInsertKey")->text();
}

}  // namespace

class ProductionTest : public QObject {
    Q_OBJECT
  private slots:
    void init() { settings_ = std::make_unique<IsolatedSettings>(); }
    void cleanup() { settings_.reset(); }

    void opensIdleAndExitBeforeBeginCloses() {
        Bench b;
        QVERIFY(b.connect({}));
        b.shell.window->keyPresentTimer()->start();
        ProductionWindow w(*b.link, b.shell.window.get());
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("Production Mode"));
        QCOMPARE(Text(w), QStringLiteral("Press Begin when ready to start."));
        QVERIFY(w.lamp(ProductionWindow::kReady)->lit());
        QVERIFY(!w.lamp(ProductionWindow::kWriting)->lit());
        QVERIFY(!w.lamp(ProductionWindow::kDone)->lit());
        QCOMPARE(w.lamp(ProductionWindow::kDone)->colour(), QColor(220, 30, 30));
        QVERIFY(!w.findChild<QLabel*>("imgExclamation")->isVisible());
        QCOMPARE(w.findChild<QPushButton*>("cmdControl")->text(), QStringLiteral("&Begin"));
        // Only the window's own loop polls while it is open.
        QVERIFY(!b.shell.window->keyPresentTimer()->isActive());
        QTest::keyClick(&w, Qt::Key_Escape);
        QVERIFY(!w.isVisible());
        QCOMPARE(QString(b.sim.stop()).count("write #"), 0);
    }

    void threeKeysWithAFailureInTheMiddle() {
        Bench b;
        // The second key's fifth block gets no answer to either attempt (writes 21 and 22).
        QVERIFY(b.connect({"--no-key", "--silent", "write:21", "--silent", "write:22"}));
        KeyImage image = MakeDefaultBuffer(50, 1);
        image[100] = 0x5A;  // a stale check value: production computes it afresh
        b.shell.state.setKeyBuffer(image);
        KeyImage expected = image;
        SetBufferCRC(expected);

        ProductionWindow w(*b.link, b.shell.window.get());
        w.show();
        QList<Observed> outcomes;
        bool freshStart = false;
        QString reasonWhileWaiting;
        auto written = [&w] { return w.lamp(ProductionWindow::kDone)->lit(); };
        auto waiting = [&w] {
            return !w.lamp(ProductionWindow::kDone)->lit() &&
                   Text(w) == QStringLiteral("Insert the DataKey to be programmed.");
        };
        Scenario scenario;
        for (int key = 0; key < 3; ++key) {
            scenario.then(waiting, [&b, &w, &freshStart, &reasonWhileWaiting, key] {
                if (key == 2) {
                    freshStart = !w.lamp(ProductionWindow::kDone)->lit() &&
                                 !w.findChild<QLabel*>("imgExclamation")->isVisible() &&
                                 w.lamp(ProductionWindow::kReady)->lit();
                    reasonWhileWaiting = w.findChild<QLabel*>("lblLastFailure")->text();
                }
                b.sim.control("insert", "inserted");
            });
            scenario.then(written, [&b, &w, &outcomes] {
                outcomes << Observe(w);
                b.sim.control("remove", "removed");
            });
        }
        scenario.then(waiting, [&w] { w.cmdControl_Click(); });
        scenario.start(w);
        b.shell.dialogs.answer(DialogAnswer::Yes);
        w.cmdControl_Click();  // Begin: returns when the loop has ended
        QVERIFY2(scenario.finished(), QByteArray::number(qulonglong(scenario.reached())));
        QVERIFY(!w.isVisible());

        QCOMPARE(outcomes.size(), 3);
        QCOMPARE(outcomes[0].text, QStringLiteral("DataKey programmed correctly."));
        QCOMPARE(outcomes[0].doneColour, QColor(0, 170, 60));
        QCOMPARE(outcomes[0].sound, QStringLiteral("DING.WAV"));
        QVERIFY(!outcomes[0].exclamation);
        QCOMPARE(outcomes[1].text, QStringLiteral("DataKey did NOT program correctly."));
        QCOMPARE(outcomes[1].doneColour, QColor(220, 30, 30));
        QCOMPARE(outcomes[1].sound, QStringLiteral("DONG.WAV"));
        QVERIFY(outcomes[1].exclamation);
        QVERIFY(freshStart);
        QCOMPARE(outcomes[2].text, QStringLiteral("DataKey programmed correctly."));
        QVERIFY(!outcomes[2].exclamation);
        // The counts tell the keys apart where the lamps cannot.
        const QStringList programmed{outcomes[0].programmed, outcomes[1].programmed,
                                     outcomes[2].programmed};
        const QStringList failed{outcomes[0].failed, outcomes[1].failed, outcomes[2].failed};
        QCOMPARE(programmed,
                 (QStringList{"Keys programmed: 1", "Keys programmed: 1", "Keys programmed: 2"}));
        QCOMPARE(failed, (QStringList{"Keys failed: 0", "Keys failed: 1", "Keys failed: 1"}));
        QCOMPARE(w.programmedCount(), 2);
        QCOMPARE(w.failedCount(), 1);
        // Why the failed key failed stays readable after it is pulled, until the next write.
        QCOMPARE(outcomes[0].reason, QString());
        QCOMPARE(outcomes[1].reason, QStringLiteral("Last key failed: Command Response Invalid"));
        QCOMPARE(reasonWhileWaiting, outcomes[1].reason);
        QCOMPARE(outcomes[2].reason, QString());
        QCOMPARE(w.lastFailure(), QString());
        // A screen reader hears the words shown.
        QVERIFY(w.findChild<QLabel*>("lblProgrammed")->accessibleName().isEmpty());
        QVERIFY(w.findChild<QLabel*>("lblFailed")->accessibleName().isEmpty());
        // Exactly the image, its check value fresh, its identification as it stood.
        QCOMPARE(ReadImageFile(b.keyFile), expected);
        QCOMPARE(b.shell.state.KeyBuffer(), expected);
    }

    void exitDuringAWriteLetsItFinish() {
        Bench b;
        QVERIFY(b.connect({}));  // a key is in the tool from the start
        b.shell.state.setKeyBuffer(MakeDefaultBuffer(50, 1));
        ProductionWindow w(*b.link, b.shell.window.get());
        // No sound files at all: the outcome is still shown and the loop goes on.
        w.setSoundFolder(b.dir.filePath("no-sounds-here"));
        w.show();
        Scenario scenario;
        scenario.then([&w] { return w.blinking(ProductionWindow::kWriting); },
                      [&w] { w.cmdControl_Click(); });
        scenario.start(w);
        b.shell.dialogs.answer(DialogAnswer::Yes);
        w.cmdControl_Click();
        QVERIFY(scenario.finished());
        QVERIFY(!w.isVisible());
        QCOMPARE(Text(w), QStringLiteral("DataKey programmed correctly."));
        // The key already inserted was written after the first poll, whole.
        QCOMPARE(ReadImageFile(b.keyFile), b.shell.state.KeyBuffer());
        const QString log = b.sim.stop();
        QCOMPARE(log.count("write #"), 16);
    }

    // Whatever happens to the image under edit while keys are programmed, every key of the run
    // gets the image as it stood at Begin; the main window's close waits for the run to end.
    void aRunKeepsToItsImageAndTheMainWindowWaits() {
        Bench b;
        QVERIFY(b.connect({"--no-key"}));
        const KeyImage image = MakeDefaultBuffer(50, 1);
        b.shell.state.setKeyBuffer(image);
        bool mainStayed = false;
        {
            ProductionWindow w(*b.link, b.shell.window.get());
            w.show();
            Scenario scenario;
            scenario
                .then([&w] { return w.loopActive(); },
                      [&b] {
                          b.shell.state.setKeyBuffer(PatternImage(3));
                          b.shell.window->close();
                          b.sim.control("insert", "inserted");
                      })
                .then([&w] { return w.lamp(ProductionWindow::kDone)->lit(); },
                      [&b, &w, &mainStayed] {
                          mainStayed = b.shell.window->isVisible();
                          w.cmdControl_Click();
                      });
            scenario.start(w);
            b.shell.dialogs.answer(DialogAnswer::Yes);
            w.cmdControl_Click();
            QVERIFY(scenario.finished());
        }
        QVERIFY(mainStayed);
        KeyImage expected = image;
        SetBufferCRC(expected);
        QCOMPARE(ReadImageFile(b.keyFile), expected);
        QTRY_VERIFY_WITH_TIMEOUT(!b.shell.window->isVisible(), kWindowWaitMs);
    }

    void titleBarCloseEndsTheLoopAndThePollComesBack() {
        Bench b;
        QVERIFY(b.connect({"--no-key"}));
        b.shell.window->keyPresentTimer()->start();
        {
            ProductionWindow w(*b.link, b.shell.window.get());
            w.show();
            Scenario scenario;
            scenario.then([&w] { return w.loopActive(); }, [&w] { w.close(); });
            scenario.start(w);
            b.shell.dialogs.answer(DialogAnswer::Yes);
            w.cmdControl_Click();
            QVERIFY(scenario.finished());
            QVERIFY(!w.loopActive());
            QVERIFY(!w.isVisible());
            QVERIFY(!b.shell.window->keyPresentTimer()->isActive());
        }
        QVERIFY(b.shell.window->keyPresentTimer()->isActive());
    }

    // Before a run the window says which image every key gets, and Begin asks once when that
    // image fails its check or is kept in no key file; No goes back without writing a key.
    void showsTheImageAndAsksOnceBeforeARun() {
        Bench b;
        QVERIFY(b.connect({"--no-key"}));
        KeyImage image = MakeDefaultBuffer(50, 1);
        SetBufferCRC(image);
        b.shell.state.setKeyBuffer(image);
        b.shell.state.setKeyFileName(kUnsavedFileName);
        const ParameterCheckResult check = CheckParameters(image, {50, false, {}, {}});
        QVERIFY(check.errors > 1);
        ProductionWindow w(*b.link, b.shell.window.get());
        w.show();
        auto line = [&w](const char* name) { return w.findChild<QLabel*>(name)->text(); };
        QCOMPARE(line("lblImageFile"), QStringLiteral("Key file: Unsaved image"));
        QCOMPARE(line("lblImageTarget"), QStringLiteral("Target: VTR-3316"));
        const QString counts = QStringLiteral("%1 errors, %2 warning%3")
                                   .arg(check.errors)
                                   .arg(check.warnings)
                                   .arg(check.warnings == 1 ? "" : "s");
        QCOMPARE(line("lblImageCheck"), QStringLiteral("Parameter check: ") + counts);
        // Every line fits the window.
        for (const char* name : {"lblImageFile", "lblImageTarget", "lblImageMonitor"}) {
            const QLabel* label = w.findChild<QLabel*>(name);
            QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->width());
        }

        b.shell.dialogs.answer(DialogAnswer::No);
        w.cmdControl_Click();
        const std::vector<MessageRequest> asked = b.shell.dialogs.messages();
        QCOMPARE(asked.size(), std::size_t(1));
        QCOMPARE(asked[0].title, QStringLiteral("Production Mode"));
        QCOMPARE(asked[0].text,
                 QStringLiteral("The parameter check finds %1 errors in this image.\r\n"
                                "The image has changes not saved to a key file.\r\n\r\n"
                                "Write every key of this run with it?")
                     .arg(check.errors));
        QCOMPARE(asked[0].defaultButton, DialogAnswer::No);
        QVERIFY(!w.isVisible());
        QVERIFY(!w.running());
        QCOMPARE(QString(b.sim.stop()).count("write #"), 0);
    }

    // An image that passes its check and is kept in a key file is written without a question;
    // the window names the file and the monitor the keys are for.
    void aCheckedSavedImageRunsWithoutAQuestion() {
        Bench b;
        QVERIFY(b.connect({"--no-key"}));
        KeyImage image = testing::check_cases::CleanVtr2();
        Vtr2UnitData unit = DecodeVtr2UnitData(image);
        unit.monitorId = "CAB-17";
        unit.userId = "<b>Main & 5th</b>";
        EncodeVtr2UnitData(unit, image);
        SetBufferCRC(image);
        b.shell.state.setKeyBuffer(image);
        b.shell.state.setKeyFileName(b.dir.filePath(QStringLiteral("main-5th.key")));
        b.shell.state.setBufferModified(false);
        ProductionWindow w(*b.link, b.shell.window.get());
        w.show();
        auto line = [&w](const char* name) { return w.findChild<QLabel*>(name); };
        QCOMPARE(line("lblImageFile")->text(), QStringLiteral("Key file: main-5th.key"));
        QCOMPARE(line("lblImageMonitor")->text(),
                 QStringLiteral("Monitor ID: CAB-17   Name: <b>Main & 5th</b>"));
        QCOMPARE(line("lblImageMonitor")->textFormat(), Qt::PlainText);
        QCOMPARE(line("lblImageCheck")->text(), QStringLiteral("Parameter check: no findings"));

        Scenario scenario;
        scenario
            .then([&w] { return w.loopActive(); }, [&b] { b.sim.control("insert", "inserted"); })
            .then([&w] { return w.lamp(ProductionWindow::kDone)->lit(); },
                  [&w] { w.cmdControl_Click(); });
        scenario.start(w);
        w.cmdControl_Click();
        QVERIFY(scenario.finished());
        QVERIFY(b.shell.dialogs.calls().empty());
        QCOMPARE(ReadImageFile(b.keyFile), image);
    }

  private:
    std::unique_ptr<IsolatedSettings> settings_;
};

QTEST_MAIN(ProductionTest)
#include "production_test.moc"
