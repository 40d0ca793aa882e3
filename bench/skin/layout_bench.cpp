// One layout lookup through the parsed copy of the current layout file,
// against reading the file afresh for the value, on the project's English
// layout file.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/ini/ini.h"
#include "skin/language.h"

namespace {

const std::string kLayout = std::string(FENNIMO_SOURCE_DIR) + "/data/Lan/skin_En.ini";

void BM_LayoutItemCached(benchmark::State& state) {
    skin::SetLayoutFile(kLayout);
    for (auto _ : state) benchmark::DoNotOptimize(skin::ReadLayoutItem("MAIN", "10"));
}
BENCHMARK(BM_LayoutItemCached);

void BM_FunctionTextCached(benchmark::State& state) {
    skin::SetLayoutFile(kLayout);
    std::uint32_t n = 160;
    for (auto _ : state) {
        benchmark::DoNotOptimize(skin::LookupFunctionText(n));
        n = n == 214 ? 160 : n + 1;
    }
}
BENCHMARK(BM_FunctionTextCached);

// What every lookup would cost without the parsed copy.
void BM_LayoutItemFromFile(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(skin::ParseLayoutItem(platform::ini::GetString(kLayout, "MAIN", "10", "")));
}
BENCHMARK(BM_LayoutItemFromFile);

}  // namespace

BENCHMARK_MAIN();
