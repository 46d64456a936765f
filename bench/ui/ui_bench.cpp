// SPDX-License-Identifier: GPL-3.0-or-later
// Waits a user of the window program notices, each printed against its limit:
//  - opening each family's slowest parameter form, and Open All Forms;
//  - start-up from launching the program to the main window shown, beyond the splash waits;
//  - resident memory with every form of the largest family open;
//  - the longest stall of the event loop during a full key write at 9600 baud.
// Runs under any Qt platform; scripts/bench uses the offscreen one.
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "app/ui/app_state.h"
#include "app/ui/main_window.h"
#include "app/ui/scripted_dialogs.h"
#include "app/ui/settings.h"
#include "app/ui/startup.h"
#include "history/ui/key_history.h"
#include "keyimage/defaults.h"
#include "link/ui/key_link.h"
#include "params/byte_map.h"
#include "params/ui/parameter_forms.h"
#include "sim_process.h"
#include "ui_test_support.h"

using namespace corvane;
using namespace corvane::test;

namespace {

int gOver = 0;

void Line(const std::string& what, double value, const char* unit, double limit) {
    const bool within = value <= limit;
    if (!within) ++gOver;
    std::printf("%-72s %9.1f %-3s limit %6.0f %-3s %s\n", what.c_str(), value, unit, limit, unit,
                within ? "within" : "OVER");
    std::fflush(stdout);
}

double Ms(const QElapsedTimer& clock) {
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

// Lets everything a form's opening posted (layout, paint) run, as the user's screen would.
void Settle() {
    QApplication::processEvents();
    QApplication::processEvents();
}

struct Family3 {
    const char* name;
    int model;
    Family family;
};
constexpr Family3 kFamilies[] = {
    {"Vtr", 40, Family::Vtr}, {"Vtr2", 50, Family::Vtr2}, {"Rpn", 8, Family::Rpn}};

constexpr double kFormLimitMs = 100;
constexpr double kAllFormsLimitMs = 300;
constexpr double kStartupLimitMs = 500;
constexpr double kMemoryLimitMb = 250;
constexpr double kStallLimitMs = 30;
constexpr int kRepeats = 5;

double ResidentMb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ')[0].toDouble() / 1024;
    }
    return 0;
}

// The slowest form of each family (best of a few openings each) and Open All Forms; memory
// with every form of the largest family open.
void Forms() {
    double largestMb = 0;
    std::size_t most = 0;
    for (const Family3& f : kFamilies) {
        Shell shell(f.model);
        InstallParameterForms(*shell.window);
        Settle();
        double slowest = 0;
        std::string slowestName;
        for (const FormInfo& form : FormsOf(f.family)) {
            double best = 1e9;
            for (int i = 0; i < kRepeats; ++i) {
                QElapsedTimer clock;
                clock.start();
                OpenParameterForm(*shell.window, form.name);
                Settle();
                best = std::min(best, Ms(clock));
                shell.window->CloseAllForms();
                Settle();
            }
            if (best > slowest) {
                slowest = best;
                slowestName = std::string(form.name);
            }
        }
        Line(std::string("open slowest form, ") + f.name + " (" + slowestName + ")", slowest, "ms",
             kFormLimitMs);
        double all = 1e9;
        for (int i = 0; i < kRepeats; ++i) {
            QElapsedTimer clock;
            clock.start();
            shell.window->action(QStringLiteral("mnuOpenAllForms"))
                ? shell.window->action(QStringLiteral("mnuOpenAllForms"))->trigger()
                : OpenAllForms(*shell.window);
            Settle();
            all = std::min(all, Ms(clock));
            if (FormsOf(f.family).size() > most) {
                most = FormsOf(f.family).size();
                largestMb = ResidentMb();
            }
            shell.window->CloseAllForms();
            Settle();
        }
        Line(std::string("Open All Forms, ") + f.name, all, "ms", kAllFormsLimitMs);
    }
    Line("resident memory, every form of the largest family open", largestMb, "MB", kMemoryLimitMb);
}

// The longest gap between two ticks of a 1 ms timer on the event loop while `work` runs.
template <typename Work>
double LongestGap(Work work) {
    QElapsedTimer tick;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    double gap = 0;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        gap = std::max(gap, Ms(tick));
        tick.restart();
    });
    tick.start();
    timer.start(1);
    work();
    gap = std::max(gap, Ms(tick));
    return gap;
}

// The event loop's longest gap while Datakey > Write moves a whole key through the simulated
// tool. A stall the program causes comes back in every write, while a shared or virtual
// machine pauses a process now and then at random: the figure is the least of several
// writes' longest gaps. The same measure over an event loop with nothing to do, for as long,
// is printed beside it, so that a reader can tell the machine's own pauses from the program's.
void WriteStall() {
    PortWindowAcknowledger portWindows;
    QTemporaryDir dir;
    Shell shell(50);
    KeyLink* link = InstallKeyOperations(*shell.window);
    InstallKeyHistory(*shell.window);
    link->tool().setTiming({20, 1000, 0});
    const QString linkPath = dir.filePath(QStringLiteral("tool"));
    {
        auto settings = OpenSettings();
        settings->setValue(QStringLiteral("port/path7"), linkPath);
        settings->sync();
    }
    SimProcess sim;
    const std::string keyFile = dir.filePath(QStringLiteral("key.bin")).toStdString();
    WriteImageFile(keyFile, PatternImage(5));
    if (!sim.start({"--key", QString::fromStdString(keyFile), "--link", linkPath, "--timing"})) {
        std::printf("write stall: the simulator did not start\n");
        ++gOver;
        return;
    }
    link->GetUsbPort();
    int n = 7;
    if (link->OpenPort(n) != 0) {
        std::printf("write stall: the simulated tool did not answer\n");
        ++gOver;
        return;
    }
    constexpr int kWrites = 5;
    double stall = 1e9;
    double idle = 1e9;
    double total = 0;
    for (int i = 0; i < kWrites; ++i) {
        shell.state.setParameterCheckDone(true);
        shell.dialogs.clear();
        shell.dialogs.answer(DialogAnswer::Ok);
        QElapsedTimer clock;
        clock.start();
        const double gap =
            LongestGap([&] { shell.window->action(QStringLiteral("mnuDatakeyWrite"))->trigger(); });
        total = Ms(clock);
        const auto messages = shell.dialogs.messages();
        if (messages.empty() ||
            messages.back().text != QStringLiteral("Data Key Write Completed")) {
            std::printf("write stall: the write did not complete\n");
            ++gOver;
            return;
        }
        stall = std::min(stall, gap);
        idle = std::min(idle, LongestGap([&] {
                            QEventLoop loop;
                            QTimer::singleShot(static_cast<int>(total), Qt::PreciseTimer, &loop,
                                               &QEventLoop::quit);
                            loop.exec();
                        }));
    }
    Line("longest event-loop stall during a key write (" + std::to_string(int(total)) +
             " ms write, least of " + std::to_string(kWrites) + ")",
         stall, "ms", kStallLimitMs);
    std::printf("%-72s %9.1f ms (this machine's own pauses)\n",
                "  the same measure with nothing to do, for as long", idle);
    link->closeDevice();
}

// Launches this program again to run the start-up; it reports when its main window is shown.
// Best of three launches, in milliseconds from launch.
double LaunchToShown(const char* self, int splashMs) {
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        QTemporaryDir config;
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        child.setProcessEnvironment(env);
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const qint64 launched = static_cast<qint64>(now.tv_sec) * 1000000000 + now.tv_nsec;
        child.start(QString::fromLocal8Bit(self),
                    {QStringLiteral("--startup-child"), QString::number(launched),
                     QString::number(splashMs)});
        child.waitForFinished(60000);
        const double ms = child.readAllStandardOutput().trimmed().toDouble();
        if (ms <= 0) return -1;
        best = std::min(best, ms);
    }
    return best;
}

// The splash window's two waits hide part of the start-up's work (the main window is prepared
// during the first). Both figures: the time beyond the two waits as they are, and the whole
// start-up's work with the waits made 0.
void Startup(const char* self) {
    constexpr int kSplashMs = 1000;  // each of the splash window's two waits
    const double withWaits = LaunchToShown(self, kSplashMs);
    const double withoutWaits = LaunchToShown(self, 0);
    if (withWaits < 0 || withoutWaits < 0) {
        std::printf("start-up: the child reported nothing\n");
        ++gOver;
        return;
    }
    Line("start-up to the main window shown, beyond the 2 x 1000 ms splash waits",
         withWaits - 2 * kSplashMs, "ms", kStartupLimitMs);
    Line("start-up to the main window shown, splash waits made 0", withoutWaits, "ms",
         kStartupLimitMs);
}

int StartupChild(int argc, char** argv) {
    const qint64 launched = QByteArray(argv[2]).toLongLong();
    const int splashMs = QByteArray(argv[3]).toInt();
    QApplication app(argc, argv);
    AppState state;
    ScriptedDialogs dialogs;
    StartupOptions options;
    options.splashMs = splashMs;
    auto window = RunStartup(QStringLiteral("/targ=vtr3316"), state, dialogs, options);
    if (!window) return 1;
    QApplication::processEvents();
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const qint64 shown = static_cast<qint64>(now.tv_sec) * 1000000000 + now.tv_nsec;
    std::printf("%.3f\n", static_cast<double>(shown - launched) / 1e6);
    state.setBufferModified(false);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--startup-child") return StartupChild(argc, argv);
    QApplication app(argc, argv);
    IsolatedSettings settings;
    Startup(argv[0]);
    Forms();
    WriteStall();
    return gOver == 0 ? 0 : 1;
}
