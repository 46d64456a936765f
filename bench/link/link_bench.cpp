// SPDX-License-Identifier: GPL-3.0-or-later
// A full key write and a full key read against corvane-devsim emulating 9600 baud 8N1,
// compared with what the wire and the 20 ms pauses alone take (the operation's presence poll
// and its 16 blocks): through the exchange engine in this process, and as the whole
// `corvane-cli read` / `write --no-verify` command, from starting the program to its exit.
#include <QCoreApplication>
#include <QProcess>

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "link/result_codes.h"
#include "link/tool_protocol.h"

namespace {

using corvane::KeyImage;
using corvane::ToolProtocol;

constexpr double kByteMs = 10.0 * 1000.0 / 9600.0;  // 1.0417 ms
// 16 block exchanges of 43 bytes on the wire (5 + 38 for a read, 37 + 6 for a write), each
// after a 20 ms pause.
constexpr double kBlocksFloorS = 16 * (20 + 43 * kByteMs) / 1000.0;
// The presence poll that starts every transfer: 3 + 9 bytes after its pause.
constexpr double kPresenceFloorS = (20 + 12 * kByteMs) / 1000.0;
constexpr double kFloorS = kBlocksFloorS + kPresenceFloorS;
// A transfer may take this much longer than its floor.
constexpr double kGoalRatio = 1.02;

struct Simulator {
    QProcess process;
    std::string path;
    explicit Simulator(const QStringList& arguments = {}) {
        process.start(QStringLiteral(CORVANE_DEVSIM_PATH), QStringList{"--timing"} + arguments);
        process.waitForStarted();
        while (!process.canReadLine() && process.waitForReadyRead(5000)) {
        }
        path = process.readLine().trimmed().toStdString();
    }
    ~Simulator() {
        process.write("quit\n");
        process.waitForFinished(2000);
    }
};

void Transfer(benchmark::State& state, bool write) {
    Simulator sim;
    ToolProtocol tool;
    tool.setTiming({20, 1000, 0});
    if (tool.open({1, sim.path}) != corvane::kResultOk) {
        state.SkipWithError("simulator did not answer");
        return;
    }
    KeyImage image{};
    image.fill(0x5A);
    for (auto _ : state) {
        const std::int32_t result = write ? tool.Write_Key(image) : tool.Read_Key(image);
        if (result != corvane::kResultOk) {
            state.SkipWithError("transfer failed");
            return;
        }
    }
    state.counters["floor_s"] = kBlocksFloorS;
    state.counters["floor_with_presence_s"] = kBlocksFloorS + kPresenceFloorS;
}

void BM_FullWrite(benchmark::State& state) {
    Transfer(state, true);
}
void BM_FullRead(benchmark::State& state) {
    Transfer(state, false);
}

BENCHMARK(BM_FullWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_FullRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The whole command, as a user or a script runs it: program start, port, transfer, file, exit.
void Command(benchmark::State& state, bool write) {
    QTemporaryDir dir;
    const QString keyFile = dir.filePath(QStringLiteral("key.key"));
    QProcess make;
    make.start(QStringLiteral(CORVANE_CLI_PATH), {"new", "--target", "vtr-3316", "-o", keyFile});
    make.waitForFinished(10000);
    Simulator sim({"--key", dir.filePath(QStringLiteral("sim.key"))});
    if (!write) {
        // A key worth reading: the new image, written once.
        QProcess first;
        first.start(QStringLiteral(CORVANE_CLI_PATH),
                    {"write", keyFile, "--target", "vtr-3316", "--force", "--device",
                     QString::fromStdString(sim.path), "--open-delay", "0"});
        first.waitForFinished(30000);
    }
    const QStringList device{"--device", QString::fromStdString(sim.path), "--open-delay", "0"};
    const QStringList arguments =
        write ? QStringList{"write", keyFile, "--target", "vtr-3316", "--no-verify", "--force"}
              : QStringList{"read", "-o", dir.filePath(QStringLiteral("read.key"))};
    for (auto _ : state) {
        QProcess cli;
        QElapsedTimer clock;
        clock.start();
        cli.start(QStringLiteral(CORVANE_CLI_PATH), arguments + device);
        const bool finished = cli.waitForFinished(30000);
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        if (std::getenv("CORVANE_BENCH_VERBOSE"))
            std::fprintf(stderr, "%.4f s\n", static_cast<double>(clock.nsecsElapsed()) / 1e9);
        if (!finished || cli.exitStatus() != QProcess::NormalExit || cli.exitCode() != 0) {
            std::fprintf(stderr, "%s", cli.readAllStandardError().constData());
            state.SkipWithError("corvane-cli failed");
            return;
        }
    }
    state.counters["floor_with_presence_s"] = kFloorS;
}

void BM_CliWrite(benchmark::State& state) {
    Command(state, true);
}
void BM_CliRead(benchmark::State& state) {
    Command(state, false);
}

BENCHMARK(BM_CliWrite)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_CliRead)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// Prints each run's ratio to the wire floor beside the usual table.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const double seconds = run.GetAdjustedRealTime() / 1000.0;  // reported in ms
            const double ratio = seconds / kFloorS;
            std::printf(
                "%-28s %.4f s  ratio %.4f to the floor %.4f s (presence poll and 16 "
                "blocks); limit %.2f: %s\n",
                run.benchmark_name().c_str(), seconds, ratio, kFloorS, kGoalRatio,
                ratio <= kGoalRatio ? "within" : "OVER");
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
