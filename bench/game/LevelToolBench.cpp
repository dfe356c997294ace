// Start-up cost of the level tool's check: what a level must fit, read from the theme records by the
// tool's own reader (two figures per record) and, for comparison, by the game's theme reader, which
// checks every record in full without building the themes. Run from a Release build.

#include <benchmark/benchmark.h>

#include "engine/resources/Resources.h"
#include "game/board/BoardContent.h"
#include "tools/levels/LevelTool.h"

using namespace zolvane;

namespace {

void LimitsFromTheToolsReader(benchmark::State& state) {
    const auto assets = engine::Resources::DefaultRoot();
    for (auto _ : state) {
        std::vector<std::string> errors;
        const LevelLimits limits = LevelTool::ReadThemeLimits(assets, errors);
        benchmark::DoNotOptimize(limits.KindCount);
    }
}
BENCHMARK(LimitsFromTheToolsReader)->Unit(benchmark::kMillisecond);

void LimitsFromTheGamesThemeReader(benchmark::State& state) {
    const auto assets = engine::Resources::DefaultRoot();
    for (auto _ : state) {
        std::vector<std::string> errors;
        const LevelLimits limits = zolvane::ReadLevelLimits(assets, errors);
        benchmark::DoNotOptimize(limits.KindCount);
    }
}
BENCHMARK(LimitsFromTheGamesThemeReader)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
