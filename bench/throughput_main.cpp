// SPDX-License-Identifier: GPL-3.0-or-later
// corvane_bench's main: the usual table, then each run's images per second (one core)
// against the least a technician should ever wait for.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace {

// A report or a check of one image within a millisecond.
constexpr double kMinImagesPerSecond = 1000;

class ThroughputReporter : public benchmark::ConsoleReporter {
  public:
    int below = 0;
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto it = run.counters.find("items_per_second");
            if (it == run.counters.end()) continue;
            const double rate = it->second.value;
            const bool within = rate >= kMinImagesPerSecond;
            if (!within) ++below;
            std::printf("%-48s %10.0f images/s  limit at least %.0f: %s\n",
                        run.benchmark_name().c_str(), rate, kMinImagesPerSecond,
                        within ? "within" : "BELOW");
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    ThroughputReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.below == 0 ? 0 : 1;
}
