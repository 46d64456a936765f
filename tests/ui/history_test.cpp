// SPDX-License-Identifier: GPL-3.0-or-later
// The key history of the window program: every key operation against the device simulator
// leaves its row with the image it moved, production runs are batches, a history that cannot
// be written stops nothing, the window program and corvane-cli write at once, and the history
// window filters, opens, compares, saves and exports rows.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <SQLiteCpp/Database.h>

#include <functional>
#include <optional>

#include "app/ui/main_window.h"
#include "app/ui/settings.h"
#include "history/history_store.h"
#include "history/ui/history_model.h"
#include "history/ui/history_settings.h"
#include "history/ui/history_window.h"
#include "history/ui/key_history.h"
#include "keyimage/defaults.h"
#include "link/ui/key_link.h"
#include "link/ui/production_window.h"
#include "reports/ui/compare_commands.h"
#include "reports/ui/report_window.h"
#include "sim_process.h"
#include "simulated_tool.h"
#include "ui_test_support.h"

using namespace corvane;
using namespace corvane::test;

namespace {

KeyImage Vtr2Key(std::uint8_t seed) {
    KeyImage key = MakeDefaultBuffer(50, 1);
    key[245] = 'A';  // the monitor ID "A<seed>"
    key[246] = static_cast<std::uint8_t>('0' + seed % 10);
    key[10] = seed;
    SetBufferCRC(key);
    return key;
}

// A main window with its key operations and history, and a simulated tool on port 7.
struct Bench : SimulatedTool {
    // The history in a file of the bench's own, or in the file given.
    Bench() : SimulatedTool(50, History::OwnFile) {}
    explicit Bench(const QString& history) : SimulatedTool(50, history) {}

    KeyHistory& history() { return *FindKeyHistory(*shell.window); }
    HistoryStore& store() { return *history().recorder().store(); }
    std::vector<HistoryEntry> rows() { return store().list({}, 1000, std::nullopt, true); }
    // File > History....
    HistoryWindow* historyWindow() {
        trigger("mnuFileHistory");
        return qobject_cast<HistoryWindow*>(shell.window->findChildWindow("frmHistory"));
    }
};

// n reads a second apart, oldest first, each shaped further by shape(i, entry).
std::vector<HistoryEntry> ReadsASecondApart(
    int n, const std::function<void(int, HistoryEntry&)>& shape = {}) {
    std::vector<HistoryEntry> rows;
    for (int i = 0; i < n; ++i) {
        HistoryEntry e;
        e.timeUtcMs = 1797156755000 + std::int64_t{i} * 1000;
        e.ok = true;
        e.resultText = "Data Key Read Completed";
        if (shape) shape(i, e);
        rows.push_back(e);
    }
    return rows;
}

// A history file that is no database.
QString CorruptHistoryFile(const QTemporaryDir& dir) {
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(QByteArray(4096, 'x'));
    return path;
}

}  // namespace

class HistoryTest : public QObject {
    Q_OBJECT
  private slots:
    void init() { settings_ = std::make_unique<IsolatedSettings>(); }
    void cleanup() { settings_.reset(); }

    void eachOperationLeavesItsRow() {
        const KeyImage key = Vtr2Key(5);
        KeyImage badCheck = key;
        badCheck[300] ^= 0x40;
        struct Case {
            const char* name;
            QStringList simArgs;
            KeyImage key;
            std::function<void(Bench&)> act;
            HistoryOperation operation;
            bool ok;
            QString text;
            // The image the row must hold; nullopt for none.
            std::function<std::optional<KeyImage>(Bench&)> image;
        };
        auto theKey = [key](Bench&) { return std::optional<KeyImage>(key); };
        auto whatTheSimHolds = [](Bench& b) {
            return std::optional<KeyImage>(ReadImageFile(b.keyFile));
        };
        const auto read = [](Bench& b) {
            b.shell.dialogs.answer(DialogAnswer::Ok);
            b.trigger("mnuDatakeyRead");
        };
        const auto write = [](Bench& b) {
            b.shell.state.setParameterCheckDone(true);
            b.shell.dialogs.answer(DialogAnswer::Ok);
            b.trigger("mnuDatakeyWrite");
        };
        const Case cases[] = {
            {"read",
             {},
             key,
             read,
             HistoryOperation::Read,
             true,
             "Data Key Read Completed",
             theKey},
            {"read failing part-way",
             {"--silent", "read:4", "--silent", "read:5"},
             key,
             read,
             HistoryOperation::Read,
             false,
             "Data Key Read Error: ",
             [](Bench&) { return std::optional<KeyImage>(); }},
            {"read with a wrong check value",
             {},
             badCheck,
             read,
             HistoryOperation::Read,
             false,
             "Data Key Read Error: Invalid Data Check Value",
             [badCheck](Bench&) { return std::optional<KeyImage>(badCheck); }},
            {"write",
             {},
             PatternImage(3),
             write,
             HistoryOperation::Write,
             true,
             "Data Key Write Completed",
             whatTheSimHolds},
            {"write failing part-way",
             {"--silent", "write:5", "--silent", "write:6"},
             PatternImage(3),
             write,
             HistoryOperation::Write,
             false,
             "Data Key Write Error: ",
             // The stamped image that was sent, not the key's half-written bytes.
             [](Bench& b) { return std::optional<KeyImage>(b.shell.state.KeyBuffer()); }},
            {"verify, same",
             {},
             key,
             [key](Bench& b) {
                 b.shell.state.setKeyBuffer(key);
                 b.shell.dialogs.answer(DialogAnswer::Ok);
                 b.trigger("mnuDatakeyVerify");
             },
             HistoryOperation::Verify,
             true,
             "Data Key is the same as the buffer",
             theKey},
            {"verify, different",
             {},
             key,
             [key](Bench& b) {
                 KeyImage other = key;
                 other[20] ^= 1;
                 SetBufferCRC(other);
                 b.shell.state.setKeyBuffer(other);
                 b.shell.dialogs.answer(DialogAnswer::Ok);
                 b.trigger("mnuDatakeyVerify");
             },
             HistoryOperation::Verify,
             false,
             "Data Key is different than the buffer",
             theKey},
            {"compare",
             {},
             key,
             [](Bench& b) { b.trigger("mnuDatakeyCompare"); },
             HistoryOperation::Compare,
             true,
             "Data Key Read Completed",
             theKey},
            {"compare failing part-way",
             {"--silent", "read:4", "--silent", "read:5"},
             key,
             [](Bench& b) {
                 b.shell.dialogs.answer(DialogAnswer::Ok);
                 b.trigger("mnuDatakeyCompare");
             },
             HistoryOperation::Compare,
             false,
             "Data Key Read Error: ",
             [](Bench&) { return std::optional<KeyImage>(); }},
        };
        for (const Case& c : cases) {
            Bench b;
            QVERIFY2(b.connect(c.simArgs, c.key), c.name);
            b.shell.state.setKeyFileName(QStringLiteral("/keys/elm.key"));
            c.act(b);
            const auto rows = b.rows();
            QVERIFY2(rows.size() == 1, c.name);
            const HistoryEntry& r = rows[0];
            QVERIFY2(r.operation == c.operation, c.name);
            QVERIFY2(r.ok == c.ok, c.name);
            QVERIFY2(QString::fromStdString(r.resultText).startsWith(c.text),
                     qPrintable(QString::fromLatin1(c.name) + ": " +
                                QString::fromStdString(r.resultText)));
            QVERIFY2(r.image == c.image(b), c.name);
            QCOMPARE(r.targetModel, 50);
            QCOMPARE(QString::fromStdString(r.port), b.linkPath);
            QCOMPARE(r.firmware, std::string("12 rev 3.4"));
            QCOMPARE(r.keyFile, std::string("/keys/elm.key"));
            if (r.image && r.image == key) QCOMPARE(r.monitorId, std::string("A5"));
            QCOMPARE(b.shell.dialogs.pending(), std::size_t(0));
        }
    }

    void aProductionRunIsOneBatch() {
        Bench b;
        QVERIFY(b.connect({"--no-key", "--silent", "write:21", "--silent", "write:22"},
                          PatternImage(1)));
        KeyImage image = Vtr2Key(7);
        image[100] = 0x5A;  // production computes the check value afresh
        b.shell.state.setKeyBuffer(image);
        SetBufferCRC(image);
        for (int run = 1; run <= 2; ++run) {
            ProductionWindow w(*b.link, b.shell.window.get());
            w.show();
            int step = 0;
            QTimer driver;
            // Three keys in the first run (the second fails), one in the second.
            const int keys = run == 1 ? 3 : 1;
            QObject::connect(&driver, &QTimer::timeout, [&] {
                const bool done = w.lamp(ProductionWindow::kDone)->lit();
                const bool waiting =
                    !done && w.findChild<QLabel*>("lblInsertKey")->text() ==
                                 QStringLiteral("Insert the DataKey to be programmed.");
                if (step == 2 * keys && waiting) {
                    ++step;
                    w.cmdControl_Click();
                } else if (step % 2 == 0 && step < 2 * keys && waiting) {
                    ++step;
                    b.sim.control("insert", "inserted");
                } else if (step % 2 == 1 && done) {
                    ++step;
                    b.sim.control("remove", "removed");
                }
            });
            driver.start(20);
            b.shell.dialogs.answer(DialogAnswer::Yes);
            w.cmdControl_Click();
            QCOMPARE(step, 2 * keys + 1);
        }
        HistoryFilter production;
        production.operations = {HistoryOperation::ProductionWrite};
        auto rows = b.store().list(production, 100, std::nullopt, true);
        std::reverse(rows.begin(), rows.end());
        QCOMPARE(rows.size(), std::size_t(4));
        const std::int64_t first = rows[0].runNumber;
        QVERIFY(first > 0);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(rows[i].runNumber, first);
            QCOMPARE(rows[i].runPlace, i + 1);
            QCOMPARE(*rows[i].image, image);
        }
        QVERIFY(rows[0].ok && !rows[1].ok && rows[2].ok);
        QCOMPARE(rows[3].runNumber, first + 1);
        QCOMPARE(rows[3].runPlace, 1);
        HistoryFilter batch;
        batch.runNumber = first;
        QCOMPARE(b.store().count(batch).value_or(0), 3);
    }

    void aHistoryThatCannotBeWrittenStopsNothing() {
        QTemporaryDir dir;
        Bench b(CorruptHistoryFile(dir));
        const KeyImage key = Vtr2Key(2);
        QVERIFY(b.connect({}, key));
        for (int i = 0; i < 2; ++i) {
            // The first read queues two answers: one for its completion message and one for the
            // history failure warning. The second read queues only one, since the failure is to be
            // told a single time.
            b.shell.dialogs.answer(DialogAnswer::Ok);
            if (i == 0) b.shell.dialogs.answer(DialogAnswer::Ok);
            b.trigger("mnuDatakeyRead");
            QCOMPARE(b.shell.state.KeyBuffer(), key);
            QTRY_COMPARE_WITH_TIMEOUT(b.shell.dialogs.pending(), std::size_t(0), kWindowWaitMs);
        }
        // A second report of the failure would be queued by now.
        QVERIFY(ProcessPostedEvents());
        const auto messages = b.shell.dialogs.messages();
        QCOMPARE(messages.size(), std::size_t(3));
        QCOMPARE(messages[0].text, QStringLiteral("Data Key Read Completed"));
        QVERIFY(messages[1].text.startsWith(
            QStringLiteral("The key history could not be written:\r\n")));
        QCOMPARE(messages[1].icon, MessageIcon::Exclamation);
        QCOMPARE(messages[2].text, QStringLiteral("Data Key Read Completed"));
    }

    void theWindowProgramAndTheCommandLineWriteAtOnce() {
        Bench b;
        const KeyImage key = Vtr2Key(4);
        QVERIFY(b.connect({}, key));
        SimProcess other;
        QTemporaryDir dir;
        const QString otherKey = dir.filePath(QStringLiteral("other.bin"));
        WriteImageFile(otherKey.toStdString(), PatternImage(9));
        QVERIFY(other.start({"--key", otherKey}));
        // corvane-cli reads its key over and over while the window program reads its own.
        constexpr int kCliReads = 6;
        QProcess cli;
        cli.setProgram(QStringLiteral("/bin/sh"));
        cli.setArguments({QStringLiteral("-c"),
                          QStringLiteral("for i in 1 2 3 4 5 6; do \"$0\" read -o \"$1\" "
                                         "--device \"$2\" --open-delay 0 --history \"$3\" || "
                                         "exit 1; done"),
                          QStringLiteral(CORVANE_CLI_PATH), dir.filePath(QStringLiteral("out.key")),
                          QString::fromStdString(other.path()), b.historyFile});
        cli.start();
        QVERIFY(cli.waitForStarted());
        int reads = 0;
        while (cli.state() != QProcess::NotRunning || reads < 3) {
            b.shell.dialogs.answer(DialogAnswer::Ok);
            b.trigger("mnuDatakeyRead");
            ++reads;
            QCoreApplication::processEvents();
        }
        QCOMPARE(cli.exitCode(), 0);
        QVERIFY2(cli.readAllStandardError().isEmpty(), "corvane-cli warned");
        HistoryFilter reads_;
        reads_.operations = {HistoryOperation::Read};
        QCOMPARE(b.store().count(reads_).value_or(0), reads + kCliReads);
        for (const HistoryEntry& e : b.rows()) {
            QVERIFY(e.ok);
            QVERIFY(e.image == key || e.image == PatternImage(9));
        }
        for (const MessageRequest& m : b.shell.dialogs.messages())
            QCOMPARE(m.text, QStringLiteral("Data Key Read Completed"));
    }

    void theWindowFiltersOpensComparesSavesAndExports() {
        Bench b;
        std::vector<HistoryEntry> rows;
        for (int i = 0; i < 600; ++i) {
            HistoryEntry e;
            e.operation = i % 2 ? HistoryOperation::Write : HistoryOperation::Read;
            e.timeUtcMs = 1797156755000 + i * 1000;
            e.ok = true;
            e.targetModel = 50;
            e.targetType = 1;
            e.resultText = "Data Key Write Completed";
            e.keyFile = i == 123 ? "/keys/Elm Street.key" : "/keys/k.key";
            e.image = Vtr2Key(static_cast<std::uint8_t>(i % 10));
            DescribeHistoryImage(e);
            rows.push_back(e);
        }
        QVERIFY(b.store().addMany(rows));
        auto* w = b.historyWindow();
        QVERIFY(w);
        // The first page at once, newest first; every row once they are counted.
        QVERIFY(w->model()->rowCount() >= HistoryModel::kPageRows);
        QCOMPARE(w->model()->entry(0)->id, rows.back().id);
        QTRY_COMPARE_WITH_TIMEOUT(w->findChild<QLabel*>("lblCount")->text(),
                                  QStringLiteral("600 operations"), kWindowWaitMs);
        QCOMPARE(w->model()->rowCount(), 600);

        auto* search = w->findChild<QLineEdit*>("txtSearch");
        QTest::keyClicks(search, QStringLiteral("elm st"));
        QTRY_COMPARE_WITH_TIMEOUT(w->model()->rowCount(), 1, kWindowWaitMs);
        QCOMPARE(w->model()->entry(0)->id, rows[123].id);
        w->view()->setCurrentIndex(w->model()->index(0, 0));
        const KeyImage image = *rows[123].image;

        // Open as a new image, after the question about the modified buffer.
        b.shell.state.setBufferModified(true);
        b.shell.dialogs.answer(DialogAnswer::Yes);
        w->findChild<QPushButton*>("cmdOpen")->click();
        QCOMPARE(b.shell.dialogs.messages().back().text,
                 QStringLiteral("The Data Key buffer contents have been modified but not written "
                                "to a key.\r\nOpening a new file will cause changes to be lost."
                                "\r\n\r\nContinue opening file?"));
        QCOMPARE(b.shell.state.KeyBuffer(), image);
        QCOMPARE(b.shell.state.KeyFileName(), kUnsavedFileName);
        QVERIFY(!b.shell.state.BufferModified());
        QVERIFY(b.shell.window->statusBar()->currentMessage().startsWith(
            QStringLiteral("Opened History #%1").arg(rows[123].id)));

        // Compare with the buffer: the same image, no differences.
        KeyImage edited = image;
        edited[20] ^= 1;
        b.shell.state.setKeyBuffer(edited);
        w->findChild<QPushButton*>("cmdCompare")->click();
        auto* report =
            qobject_cast<ReportWindow*>(b.shell.window->findChildWindow(kCompareWindowName));
        QVERIFY(report);
        QVERIFY(report->reportText().contains(QStringLiteral("History #%1").arg(rows[123].id)));

        // Save as a key file.
        const QString saved = b.dir.filePath(QStringLiteral("saved.key"));
        b.shell.dialogs.answerFile(saved);
        w->findChild<QPushButton*>("cmdSaveKey")->click();
        QCOMPARE(ReadImageFile(saved.toStdString()), image);

        // Export what the filter shows: reads only.
        search->clear();
        auto* operation = w->findChild<QComboBox*>("cmbOperation");
        operation->setCurrentIndex(2);  // write, which takes production writes in
        QVERIFY((w->model()->filter().operations ==
                 std::vector{HistoryOperation::Write, HistoryOperation::ProductionWrite}));
        operation->setCurrentIndex(1);  // read
        QVERIFY(w->model()->filter().operations == std::vector{HistoryOperation::Read});
        const QString csv = b.dir.filePath(QStringLiteral("export.csv"));
        b.shell.dialogs.answerFile(csv);
        w->findChild<QPushButton*>("cmdExport")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!w->isBusy(), kWindowWaitMs);
        QFile exported(csv);
        QVERIFY(exported.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = exported.readAll().split('\n');
        QCOMPARE(lines.size(), 1 + 300 + 1);  // header, rows, and the empty piece after the last
        QVERIFY(lines[0].startsWith("id,time,operation"));
        QVERIFY(lines[1].contains(",read,"));

        // Clear asks first; No keeps everything.
        b.shell.dialogs.answer(DialogAnswer::No);
        w->findChild<QPushButton*>("cmdClear")->click();
        QCOMPARE(b.store().count({}).value_or(0), 600);
        QVERIFY(b.shell.dialogs.messages().back().text.startsWith(
            QStringLiteral("The history holds 600 key operations.")));
        b.shell.dialogs.answer(DialogAnswer::Yes);
        w->findChild<QPushButton*>("cmdClear")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!w->isBusy(), kWindowWaitMs);
        QCOMPARE(b.store().count({}).value_or(-1), 0);
        QCOMPARE(w->model()->rowCount(), 0);
    }

    // The retention deletes nothing until the user has read how many rows go and said yes;
    // rows other programs record show without a filter change, and the chosen row stays.
    void retentionAsksAndOtherProgramsRowsShow() {
        Bench b;
        std::vector<HistoryEntry> rows = ReadsASecondApart(1500);
        QVERIFY(b.store().addMany(rows));
        auto* w = b.historyWindow();
        QVERIFY(w);
        QTRY_COMPARE_WITH_TIMEOUT(w->findChild<QLabel*>("lblCount")->text(),
                                  QLocale().toString(1500) + QStringLiteral(" operations"),
                                  kWindowWaitMs);
        auto* keep = w->findChild<QComboBox*>("cmbKeep");
        auto* count = w->findChild<QSpinBox*>("spnKeep");

        // Picking "Keep the last rows:" with its preset of 365 asks first; No changes nothing.
        b.shell.dialogs.answer(DialogAnswer::No);
        keep->setCurrentIndex(2);
        QCOMPARE(b.shell.dialogs.messages().back().text,
                 QStringLiteral("Keeping the last 365 rows deletes %1 of the %2 key operations "
                                "in the history, for good.\r\n\r\nDelete them?")
                     .arg(QLocale().toString(1135), QLocale().toString(1500)));
        QCOMPARE(b.store().count({}).value_or(0), 1500);
        QCOMPARE(keep->currentIndex(), 0);
        QCOMPARE(ReadHistorySettings().retention.rows, 0);

        // A number that deletes nothing is kept without a question.
        const std::size_t asked = b.shell.dialogs.messages().size();
        count->setValue(5000);
        keep->setCurrentIndex(2);
        QCOMPARE(ReadHistorySettings().retention.rows, 5000);
        QCOMPARE(b.shell.dialogs.messages().size(), asked);

        // Yes deletes them.
        b.shell.dialogs.answer(DialogAnswer::Yes);
        count->setValue(1000);
        emit count->editingFinished();
        QTRY_VERIFY_WITH_TIMEOUT(!w->isBusy(), kWindowWaitMs);
        QCOMPARE(ReadHistorySettings().retention.rows, 1000);
        QCOMPARE(b.store().count({}).value_or(0), 1000);

        // A row another program records shows at the top; the chosen row stays chosen.
        w->view()->setCurrentIndex(w->model()->index(3, 1));
        const std::int64_t chosen = w->model()->entry(3)->id;
        {
            HistoryStore other;
            QVERIFY(other.open(b.historyFile.toStdString()));
            HistoryEntry e;
            e.timeUtcMs = 1797156755000 + 2000 * 1000;
            e.resultText = "from corvane-cli";
            QVERIFY(other.add(e));
        }
        QTRY_COMPARE_WITH_TIMEOUT(w->model()->entry(0)->resultText, std::string("from corvane-cli"),
                                  kWindowWaitMs);
        QCOMPARE(w->model()->entry(w->view()->currentIndex().row())->id, chosen);
    }

    // Export, clear and prune run on a thread of their own: the window's event loop turns
    // meanwhile, the buttons that would start another job wait, a key operation's row goes in
    // between, the export file appears whole or not at all, and closing the window mid-job is
    // safe.
    void longWorkLeavesTheWindowResponsive() {
        Bench b;
        constexpr int kRows = 20000;
        std::vector<HistoryEntry> rows = ReadsASecondApart(kRows, [](int i, HistoryEntry& e) {
            e.image = Vtr2Key(static_cast<std::uint8_t>(i % 10));
        });
        QVERIFY(b.store().addMany(rows));
        auto* w = b.historyWindow();
        QVERIFY(w);
        auto* exportButton = w->findChild<QPushButton*>("cmdExport");
        auto* clearButton = w->findChild<QPushButton*>("cmdClear");
        auto* job = w->findChild<QLabel*>("lblJob");
        w->findChild<QCheckBox*>("chkExportImages")->setChecked(true);

        // The export: the click returns at once; a timer fires while the rows are read.
        const QString csv = b.dir.filePath(QStringLiteral("all.csv"));
        b.shell.dialogs.answerFile(csv);
        exportButton->click();
        QVERIFY(w->isBusy());
        QVERIFY(!exportButton->isEnabled() && !clearButton->isEnabled());
        QCOMPARE(job->text(), QStringLiteral("Exporting the history..."));
        bool turnedWhileBusy = false;
        QTimer::singleShot(0, w, [&] { turnedWhileBusy = w->isBusy(); });
        QTRY_VERIFY_WITH_TIMEOUT(!w->isBusy(), kLongJobWaitMs);
        QVERIFY(turnedWhileBusy);
        QVERIFY(exportButton->isEnabled() && clearButton->isEnabled());
        QVERIFY(job->text().startsWith(
            QStringLiteral("Exported %1 operations").arg(QLocale().toString(kRows))));
        QFile exported(csv);
        QVERIFY(exported.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = exported.readAll().split('\n');
        QCOMPARE(lines.size(), 1 + kRows + 1);
        QVERIFY(lines[kRows].contains(",read,"));

        // Clear while another program records: both go on, neither fails.
        HistoryStore other;
        QVERIFY(other.open(b.historyFile.toStdString()));
        int added = 0;
        bool addFailed = false;
        QTimer adder;
        QObject::connect(&adder, &QTimer::timeout, [&] {
            HistoryEntry e;
            e.timeUtcMs = 1797156755000 + (kRows + added) * 1000;
            e.resultText = "from corvane-cli";
            if (other.add(e))
                ++added;
            else
                addFailed = true;
        });
        const std::size_t told = b.shell.dialogs.messages().size();
        b.shell.dialogs.answer(DialogAnswer::Yes);
        clearButton->click();
        QVERIFY(w->isBusy());
        adder.start(1);
        QTRY_VERIFY_WITH_TIMEOUT(!w->isBusy(), kLongJobWaitMs);
        adder.stop();
        QVERIFY(!addFailed);
        QVERIFY(job->text().startsWith(QStringLiteral("Cleared ")));
        // The question alone; no failure was told.
        QCOMPARE(b.shell.dialogs.messages().size(), told + 1);
        QVERIFY(b.store().count({}).value_or(-1) <= added);

        // Closing the window mid-export cancels it: no file, no crash.
        std::vector<HistoryEntry> more(rows.begin(), rows.end());
        for (HistoryEntry& e : more) e.id = 0, e.uid.clear();
        QVERIFY(b.store().addMany(more));
        w->applyFilter();
        const QString cancelled = b.dir.filePath(QStringLiteral("cancelled.csv"));
        b.shell.dialogs.answerFile(cancelled);
        exportButton->click();
        QVERIFY(w->isBusy());
        delete w;
        QCoreApplication::processEvents();
        QVERIFY(!QFile::exists(cancelled));
    }

    // The model has every row the filter finds once they are counted: Ctrl+End reaches the
    // oldest row in one keypress, and a row deep in the history is the one at its place, for
    // every filter and whichever end its page is read from.
    void ctrlEndReachesTheLastRowAtOnce() {
        Bench b;
        constexpr int kRows = 30000;
        std::vector<HistoryEntry> rows = ReadsASecondApart(kRows, [](int i, HistoryEntry& e) {
            e.operation = i % 2 ? HistoryOperation::Write : HistoryOperation::Read;
            e.keyFile = i % 100 == 7 ? "/keys/Seventh.key" : "/keys/k.key";
        });
        QVERIFY(b.store().addMany(rows));
        auto* w = b.historyWindow();
        QVERIFY(w);
        auto* label = w->findChild<QLabel*>("lblCount");
        // The rows each filter finds, oldest first.
        struct Case {
            const char* name;
            int operation;  // cmbOperation's item
            QString text;
            std::vector<std::int64_t> ids;
        };
        std::vector<Case> cases = {{"everything", 0, {}, {}},
                                   {"writes", 2, {}, {}},
                                   {"a text in few rows", 0, QStringLiteral("seventh"), {}}};
        for (int i = 0; i < kRows; ++i) {
            cases[0].ids.push_back(rows[i].id);
            if (i % 2) cases[1].ids.push_back(rows[i].id);
            if (i % 100 == 7) cases[2].ids.push_back(rows[i].id);
        }
        for (const Case& c : cases) {
            w->findChild<QComboBox*>("cmbOperation")->setCurrentIndex(c.operation);
            w->findChild<QLineEdit*>("txtSearch")->setText(c.text);
            w->applyFilter();
            const int n = static_cast<int>(c.ids.size());
            QTRY_COMPARE_WITH_TIMEOUT(label->text(),
                                      QLocale().toString(n) + QStringLiteral(" operations"),
                                      kWindowWaitMs);
            QCOMPARE(w->model()->rowCount(), n);
            w->view()->setFocus();
            w->view()->setCurrentIndex(w->model()->index(0, 0));
            QTest::keyClick(w->view(), Qt::Key_End, Qt::ControlModifier);
            QCOMPARE(w->view()->currentIndex().row(), n - 1);
            QCOMPARE(w->currentEntry()->id, c.ids.front());
            // Rows from pages read from either end, in the order the view asks for them.
            for (const int row : {n / 2, n / 2 + 1, n / 2 - 1, n - 2, (n - 1) / 256 * 256, 1}) {
                QVERIFY2(w->model()->entry(row) != nullptr, c.name);
                QVERIFY2(w->model()->entry(row)->id == c.ids[static_cast<std::size_t>(n - 1 - row)],
                         qPrintable(QStringLiteral("%1, row %2").arg(c.name).arg(row)));
            }
            QTest::keyClick(w->view(), Qt::Key_Home, Qt::ControlModifier);
            QCOMPARE(w->currentEntry()->id, c.ids.back());
        }
    }

    // Every column shows in the window's first width, the column of monitor names bears the
    // caption the target's unit data form gives it, and a history that cannot be opened says
    // why in full.
    void theWindowShowsEveryColumnAndItsCaptions() {
        {
            Bench b;
            b.shell.window->resize(1600, 900);
            auto* w = b.historyWindow();
            QVERIFY(w);
            QTRY_VERIFY_WITH_TIMEOUT(w->view()->viewport()->width() > 0, kWindowWaitMs);
            QTRY_COMPARE_WITH_TIMEOUT(w->view()->horizontalScrollBar()->maximum(), 0,
                                      kWindowWaitMs);
            QVERIFY(w->view()->horizontalHeader()->sectionSize(HistoryModel::kColumnCount - 1) >=
                    w->lastColumnWidth());
            const struct {
                int model;
                const char* caption;
            } targets[] = {{50, "User ID"}, {40, "User ID"}, {8, "Monitor Name"}};
            for (const auto& t : targets) {
                b.shell.state.options.TargetModel = static_cast<std::int16_t>(t.model);
                w->applyFilter();
                QCOMPARE(w->model()->headerData(HistoryModel::kMonitorName, Qt::Horizontal),
                         QVariant(QString::fromLatin1(t.caption)));
            }
        }
        QTemporaryDir dir;
        Bench b(CorruptHistoryFile(dir));
        auto* w = b.historyWindow();
        QVERIFY(w);
        auto* label = w->findChild<QLabel*>("lblCount");
        QVERIFY(label->text().startsWith(QStringLiteral("History not available: ")));
        QVERIFY(label->wordWrap());
        QTRY_VERIFY_WITH_TIMEOUT(
            label->width() > 0 && label->height() >= label->heightForWidth(label->width()),
            kWindowWaitMs);
    }

    // A production run whose number the history cannot give (another program holds it past the
    // busy time-out) has no number, never a made-up one; the next run gets a real one.
    void aRunNumberTheHistoryCannotGiveIsNone() {
        Bench b;
        QVERIFY(b.history().recorder().store() != nullptr);
        SQLite::Database other(b.historyFile.toStdString(), SQLite::OPEN_READWRITE);
        other.exec("BEGIN EXCLUSIVE");
        QCOMPARE(b.link->nextProductionRun(), 0);
        QVERIFY(b.store().wasBusy());
        other.exec("COMMIT");
        QVERIFY(b.link->nextProductionRun() > 0);
    }

  private:
    std::unique_ptr<IsolatedSettings> settings_;
};

QTEST_MAIN(HistoryTest)
#include "history_test.moc"
