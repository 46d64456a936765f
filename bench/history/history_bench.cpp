// SPDX-License-Identifier: GPL-3.0-or-later
// The key history with 100,000 operations in it (HISTORY_BENCH_ROWS for another number), each
// figure printed against its limit:
//  - what recording one operation adds to it (one prepared insert in its own transaction);
//  - every row streamed oldest first as CSV and as JSON with images, as corvane-cli writes them;
//  - File > History... up to the window shown with its first rows;
//  - filtering as the user types: a text, an operation, a date range;
//  - Ctrl+End to the oldest row and a jump to the middle one.
// Runs under any Qt platform; scripts/bench uses the offscreen one.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/ui/main_window.h"
#include "app/ui/settings.h"
#include "history/history_store.h"
#include "history/ui/history_model.h"
#include "history/ui/history_window.h"
#include "history/ui/key_history.h"
#include "keyimage/defaults.h"
#include "params/unit_data.h"
#include "ui_test_support.h"

using namespace corvane;
using namespace corvane::test;

namespace {

int gOver = 0;

// HISTORY_BENCH_ROWS=1000000 measures the goals at a million rows (generating takes minutes).
int kRows = 100000;
constexpr double kRecordLimitMs = 5;
constexpr double kOpenLimitMs = 300;
constexpr double kFilterLimitMs = 100;
constexpr double kJumpLimitMs = 1000;
// corvane-cli history, --csv and --json: under 5 s at a million rows, so in proportion here.
constexpr double kStreamLimitMsPerMillion = 5000;

void Line(const std::string& what, double value, const char* unit, double limit) {
    const bool within = value <= limit;
    if (!within) ++gOver;
    std::printf("%-72s %9.2f %-3s limit %6.0f %-3s %s\n", what.c_str(), value, unit, limit, unit,
                within ? "within" : "OVER");
    std::fflush(stdout);
}

double Ms(const QElapsedTimer& clock) {
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

// A history of a technician's year: every family, reads, writes and production runs, texts
// that differ from key to key.
void Generate(const std::string& path) {
    HistoryStore store;
    if (!store.open(path)) {
        std::fprintf(stderr, "%s\n", store.lastError().c_str());
        std::exit(2);
    }
    const int models[] = {40, 50, 8};
    const std::int64_t start = 1765584000000;  // a year before the newest row
    std::vector<HistoryEntry> batch;
    for (int i = 0; i < kRows; ++i) {
        HistoryEntry e;
        e.operation = kHistoryOperations[i % 5];
        e.timeUtcMs = start + static_cast<std::int64_t>(i) * 315360;  // about a year in all
        e.targetModel = models[i % 3];
        e.targetType = 1;
        e.port = "/dev/ttyUSB0";
        e.firmware = "12 rev 3.4";
        e.ok = i % 7 != 0;
        e.resultCode = e.ok ? 0 : 7;
        e.resultText =
            e.ok ? "Data Key Write Completed" : "Data Key Write Error: Data Key Not Present";
        e.keyFile = "/home/tech/keys/intersection-" + std::to_string(i % 977) + ".key";
        KeyImage image = MakeDefaultBuffer(e.targetModel, 1);
        image[kOffsetCrcLow - 20] = static_cast<std::uint8_t>(i);
        SetBufferCRC(image);
        e.image = image;
        e.monitorId = "MON-" + std::to_string(i % 1999);
        e.monitorName = "Main St & " + std::to_string(i % 311) + "th Ave";
        if (e.operation == HistoryOperation::ProductionWrite) {
            e.runNumber = 1 + i / 200;
            e.runPlace = 1 + (i % 200) / 5;
        }
        batch.push_back(std::move(e));
        if (batch.size() == 10000) {
            store.addMany(batch);
            batch.clear();
        }
    }
    store.addMany(batch);
}

void Record(const std::string& path) {
    HistoryRecorder recorder;
    recorder.configure(path, {});
    recorder.store();  // opened once per run, as the programs do
    std::vector<double> times;
    for (int i = 0; i < 200; ++i) {
        HistoryEntry e;
        e.operation = HistoryOperation::Write;
        e.targetModel = 50;
        e.ok = true;
        e.resultText = "Data Key Write Completed";
        e.image = MakeDefaultBuffer(50, 1);
        QElapsedTimer clock;
        clock.start();
        recorder.record(e);
        times.push_back(Ms(clock));
    }
    std::sort(times.begin(), times.end());
    Line("Recording one key operation, median of 200 (100,000 rows)", times[100], "ms",
         kRecordLimitMs);
    Line("Recording one key operation, 95th percentile", times[190], "ms", kRecordLimitMs);
}

// Every row oldest first, written as it is read, as corvane-cli history --csv and --json do.
void Stream(const std::string& path) {
    HistoryStore store;
    if (!store.open(path, HistoryAccess::Read)) return;
    const double limit = kStreamLimitMsPerMillion * kRows / 1e6;
    for (const bool json : {false, true}) {
        std::size_t bytes = 0;
        QElapsedTimer clock;
        clock.start();
        store.forEach({}, json, [&](const HistoryEntry& e) {
            bytes += json ? HistoryJsonObject(e).size() : HistoryCsvRow(e).size();
            return true;
        });
        Line(std::string(json ? "Every row as JSON with its image" : "Every row as CSV") + " (" +
                 std::to_string(kRows) + " rows, " + std::to_string(bytes >> 20) + " MB)",
             Ms(clock), "ms", limit);
    }
}

void Window(const QString& path) {
    Shell shell(50);
    WriteSetting(QStringLiteral("history"), QStringLiteral("file"), path);
    InstallKeyHistory(*shell.window);
    QApplication::processEvents();
    QElapsedTimer clock;
    clock.start();
    shell.window->action(QStringLiteral("mnuFileHistory"))->trigger();
    auto* w = qobject_cast<HistoryWindow*>(shell.window->findChildWindow("frmHistory"));
    QApplication::processEvents();
    QApplication::processEvents();
    Line("File > History... on 100,000 rows, to the window shown with its first rows", Ms(clock),
         "ms", kOpenLimitMs);
    if (w == nullptr || w->model()->rowCount() == 0) {
        std::printf("history window missing or empty\n");
        ++gOver;
        return;
    }
    auto* search = w->findChild<QLineEdit*>("txtSearch");
    std::vector<double> keystrokes;
    QString typed;
    for (const QChar c : QStringLiteral("main st & 17")) {
        typed += c;
        search->setText(typed);
        clock.restart();
        w->applyFilter();  // what the typing pause sets off: the count and the rows
        QApplication::processEvents();
        keystrokes.push_back(Ms(clock));
        if (std::getenv("HISTORY_BENCH_VERBOSE"))
            std::printf("  %-14s %7.1f ms\n", qPrintable(typed), Ms(clock));
    }
    std::sort(keystrokes.begin(), keystrokes.end());
    Line("Filtering as the user types (\"main st & 17\"), median keystroke",
         keystrokes[keystrokes.size() / 2], "ms", kFilterLimitMs);
    std::printf("%-72s %9.2f ms\n", "  (the slowest keystroke)", keystrokes.back());
    search->setText(QStringLiteral("no such text"));
    clock.restart();
    w->applyFilter();
    Line("A text found nowhere (every row searched)", Ms(clock), "ms", kFilterLimitMs);
    search->clear();
    w->applyFilter();
    auto* operation = w->findChild<QComboBox*>("cmbOperation");
    clock.restart();
    operation->setCurrentIndex(4);  // production write
    QApplication::processEvents();
    Line("Choosing an operation (production write)", Ms(clock), "ms", kFilterLimitMs);
    clock.restart();
    w->view()->scrollToBottom();  // the last page of the filter's rows
    QApplication::processEvents();
    Line("Scrolling to the end of the rows (a jump once they are counted)", Ms(clock), "ms",
         kJumpLimitMs);

    // Every row: counted off the window's thread, then Ctrl+End to the oldest in one keypress.
    operation->setCurrentIndex(0);
    clock.restart();
    while (!w->model()->total()) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    std::printf("%-72s %9.2f ms\n", "  (every row counted, off the window's thread)", Ms(clock));
    w->view()->setFocus();
    w->view()->setCurrentIndex(w->model()->index(0, 0));
    clock.restart();
    QTest::keyClick(w->view(), Qt::Key_End, Qt::ControlModifier);
    QApplication::processEvents();
    const double end = Ms(clock);
    Line("Ctrl+End to the oldest of " + std::to_string(w->model()->rowCount()) + " rows", end, "ms",
         kJumpLimitMs);
    if (w->view()->currentIndex().row() != w->model()->rowCount() - 1) {
        std::printf("Ctrl+End reached row %d\n", w->view()->currentIndex().row());
        ++gOver;
    }
    clock.restart();
    w->view()->scrollTo(w->model()->index(kRows / 2, 0));  // a jump to the middle
    QApplication::processEvents();
    Line("A jump to the middle row", Ms(clock), "ms", kJumpLimitMs);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (const char* rows = std::getenv("HISTORY_BENCH_ROWS"))
        kRows = std::max(1000, std::atoi(rows));
    IsolatedSettings settings;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
    QElapsedTimer clock;
    clock.start();
    Generate(path.toStdString());
    std::printf("(generated %d rows in %.1f s)\n", kRows, Ms(clock) / 1000);
    Record(path.toStdString());
    Stream(path.toStdString());
    Window(path);
    return gOver == 0 ? 0 : 1;
}
