// SPDX-License-Identifier: GPL-3.0-or-later
// Buffer report over generated images: images per second for each family.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "keyimage/defaults.h"
#include "keyimage/key_image.h"
#include "reports/buffer_report.h"

namespace {

constexpr int kImages = 10000;

// Default images of the target with random category bytes (identification fields kept), so
// that every line of the report has something to show.
std::vector<corvane::KeyImage> GenerateImages(int model, int type) {
    std::mt19937 random(static_cast<unsigned>(model * 1000 + type));
    const corvane::KeyImage base = corvane::MakeDefaultBuffer(model, type);
    std::vector<corvane::KeyImage> images(kImages, base);
    for (corvane::KeyImage& image : images) {
        for (std::size_t i = 1; i < 371; ++i) image[i] = static_cast<std::uint8_t>(random());
        corvane::SetBufferCRC(image);
    }
    return images;
}

void BM_BufferReport(benchmark::State& state, int model, int type) {
    const std::vector<corvane::KeyImage> images = GenerateImages(model, type);
    corvane::ReportContext context;
    context.targetModel = model;
    context.targetType = type;
    context.phasePedLabels = true;
    context.specialFunctionsEnabled = true;
    context.timeText = "9:05:07 PM";
    context.dateText = "Saturday, December 12, 2026";
    for (auto _ : state) {
        for (const corvane::KeyImage& image : images) {
            std::string text = corvane::BufferReport(image, context);
            benchmark::DoNotOptimize(text.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * kImages);
}

BENCHMARK_CAPTURE(BM_BufferReport, Vtr, 40, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BufferReport, Vtr2, 51, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BufferReport, Rpn, 8, 1)->Unit(benchmark::kMillisecond);

}  // namespace
