// A full key write and a full key read through the exchange engine against corvane-devsim
// emulating 9600 baud 8N1, compared with what the wire and the 20 ms pauses alone take.
#include <QCoreApplication>
#include <QProcess>

#include <benchmark/benchmark.h>

#include <cstdio>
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

struct Simulator {
    QProcess process;
    std::string path;
    Simulator() {
        process.start(QStringLiteral(CORVANE_DEVSIM_PATH), {"--timing"});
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

// Prints each run's ratio to the wire floor beside the usual table.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const double seconds = run.GetAdjustedRealTime() / 1000.0;  // reported in ms
            std::printf(
                "%-24s %.4f s  ratio %.4f to the 16-block floor %.4f s, %.4f to the floor "
                "with the presence poll %.4f s\n",
                run.benchmark_name().c_str(), seconds, seconds / kBlocksFloorS, kBlocksFloorS,
                seconds / (kBlocksFloorS + kPresenceFloorS), kBlocksFloorS + kPresenceFloorS);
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
