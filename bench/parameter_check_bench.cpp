// SPDX-License-Identifier: GPL-3.0-or-later
// Parameter check speed over 10,000 generated images per family, alone and together with
// the buffer report (what a technician runs before writing a key).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "keyimage/defaults.h"
#include "keyimage/key_image.h"
#include "reports/buffer_report.h"
#include "reports/parameter_check.h"

namespace corvane {
namespace {

constexpr int kImages = 10000;

struct Target {
    int model;
    int type;
};
constexpr Target kTargets[] = {{7, 1}, {40, 1}, {50, 1}};  // Rpn, Vtr, Vtr2

// Edited images: the family's default image with a few dozen bytes of its category ranges
// changed at random, as a technician's key would be; a fixed seed keeps runs comparable.
// With noise on, every byte but the format version is random: the worst case, with findings
// on most rules.
std::vector<KeyImage> MakeImages(const Target& target, bool noise) {
    std::mt19937 random(12345u + static_cast<unsigned>(target.model));
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> offset(1, 300);
    const KeyImage base = MakeDefaultBuffer(target.model, target.type);
    std::vector<KeyImage> images(kImages, base);
    for (KeyImage& image : images) {
        if (noise) {
            for (std::size_t i = 1; i < kKeySize; ++i)
                image[i] = static_cast<std::uint8_t>(byte(random));
        } else {
            for (int i = 0; i < 40; ++i) {
                image[static_cast<std::size_t>(offset(random))] =
                    static_cast<std::uint8_t>(byte(random));
            }
        }
        SetBufferCRC(image);
    }
    return images;
}

ParameterCheckContext MakeContext(const Target& target) {
    return {target.model, true, "9:05:07 PM", "Saturday, December 12, 2026"};
}

void BM_ParameterCheck(benchmark::State& state) {
    const Target& target = kTargets[state.range(0)];
    const std::vector<KeyImage> images = MakeImages(target, state.range(1) != 0);
    const ParameterCheckContext context = MakeContext(target);
    std::size_t findings = 0;
    for (auto _ : state) {
        for (const KeyImage& image : images) {
            const ParameterCheckResult result = CheckParameters(image, context);
            findings += result.errors + result.warnings;
            benchmark::DoNotOptimize(result.text.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * kImages);
    state.counters["findings/image"] =
        static_cast<double>(findings) / static_cast<double>(state.iterations() * kImages);
}
// Arguments: family (0 Rpn, 1 Vtr, 2 Vtr2), random noise (0 edited, 1 all random).
BENCHMARK(BM_ParameterCheck)
    ->ArgNames({"family", "noise"})
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

void BM_ReportAndCheck(benchmark::State& state) {
    const Target& target = kTargets[state.range(0)];
    const std::vector<KeyImage> images = MakeImages(target, state.range(1) != 0);
    const ParameterCheckContext checkContext = MakeContext(target);
    ReportContext reportContext;
    reportContext.targetModel = target.model;
    reportContext.targetType = target.type;
    reportContext.phasePedLabels = true;
    reportContext.specialFunctionsEnabled = true;
    reportContext.timeText = checkContext.timeText;
    reportContext.dateText = checkContext.dateText;
    for (auto _ : state) {
        for (const KeyImage& image : images) {
            const std::string report = BufferReport(image, reportContext);
            const ParameterCheckResult result = CheckParameters(image, checkContext);
            benchmark::DoNotOptimize(report.data());
            benchmark::DoNotOptimize(result.text.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * kImages);
}
BENCHMARK(BM_ReportAndCheck)
    ->ArgNames({"family", "noise"})
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvane
