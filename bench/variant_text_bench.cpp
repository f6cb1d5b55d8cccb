// Display texts of values against their key texts, the locale-free baseline of the same run: a
// display text in the user's locale should cost little more than the key text of that value.
//
//   variant_text_bench [--benchmark_filter=REGEX] ...

#include <benchmark/benchmark.h>

#include "platform/locale_rules.h"
#include "search/variant_text.h"

namespace {

// Dates of a year, with and without a time of day, so that no cache of one value can help.
ts::TVariant DateOf(std::int64_t i) {
    return ts::TVariant::Date(43831.0 + static_cast<double>(i % 366) + (i % 2 ? 0.75 : 0.0));
}

ts::TVariant DecimalOf(std::int64_t i) {
    return ts::TVariant::Float(static_cast<double>(i % 1000) + 0.25);
}

void DisplayDate(benchmark::State& state) {
    std::int64_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(ts::DisplayText(DateOf(i++)));
}

void KeyDate(benchmark::State& state) {
    std::int64_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(ts::KeyText(DateOf(i++)));
}

void DisplayDecimal(benchmark::State& state) {
    std::int64_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(ts::DisplayText(DecimalOf(i++)));
}

void KeyDecimal(benchmark::State& state) {
    std::int64_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(ts::KeyText(DecimalOf(i++)));
}

BENCHMARK(KeyDate);
BENCHMARK(DisplayDate);
BENCHMARK(KeyDecimal);
BENCHMARK(DisplayDecimal);

}  // namespace

int main(int argc, char** argv) {
    ts::SetLocaleName("ru_RU");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
