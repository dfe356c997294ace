// Start-up cost of the level tool's check: what a level must fit, read from the theme records by the
// tool's own reader (two figures per record) and, for comparison, by the game's theme reader, which
// checks every record in full without building the themes. Then what the curve's rules read of a
// level: its measures, with and without the simulated player's plays. Run from a Release build.

#include <benchmark/benchmark.h>

#include "engine/resources/Resources.h"
#include "game/board/BoardContent.h"
#include "game/core/LevelFile.h"
#include "tools/levels/LevelStats.h"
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

// Forty levels from the middle of the shipped file (601-640): the trap count, the positions within
// the fewest moves and, with an argument of 20, the simulated player's plays.
void MeasureShippedLevels(benchmark::State& state) {
    const LevelFileResult file =
        LevelFile::ReadPath((engine::Resources::DefaultRoot() / "Levels.json").string());
    constexpr size_t First = 600;
    constexpr size_t Count = 40;
    if (file.Levels.size() < First + Count) {
        state.SkipWithError("the shipped file has fewer levels than the benchmark measures");
        return;
    }
    StatsOptions options;
    options.PlayerRuns = static_cast<int>(state.range(0));
    for (auto _ : state) {
        for (size_t i = First; i < First + Count; ++i) {
            benchmark::DoNotOptimize(LevelStatistics::Measure(file.Levels[i], options).Score);
        }
    }
}
BENCHMARK(MeasureShippedLevels)->Arg(20)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
