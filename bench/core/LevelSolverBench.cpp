// The game's two checkers and the solver's two searches on a small, a medium and a large level,
// and the informed search on a four-empty level that the breadth-first search needs 29 million
// states for. The checkers' and the breadth-first search's figures per second count the level's
// distinct states up to tower order, so they compare on the same work; the informed search's count
// the states it stored, far fewer.
//
// Peak memory: "bytes/state" is the solver's own count of what its tables hold at the end;
// "rss_bytes/state" is the growth of the process's peak resident size during the first run, and
// means something only for a run that sets a new peak (run the large level alone with
// --benchmark_filter=Solve/large, or Informed/four_empty).
#include <sys/resource.h>

#include <benchmark/benchmark.h>

#include "bench/core/BenchLevels.h"
#include "game/core/LevelSolver.h"
#include "game/core/LevelWinnableChecker.h"

using namespace zolvane;

namespace {

// Shipped level 9: 195 states.
const LevelData& Small() {
    static const LevelData level =
        LevelData::FromTowers({{2, 1, 1, 2}, {2, 3, 2, 1}, {1, 3, 3, 3}, {0, 0, 0, 0}, {0, 0, 0, 0}});
    return level;
}

// Shipped level 14: 994 states, where the list-based checker already needs more than a second.
const LevelData& Medium() {
    static const LevelData level = LevelData::FromTowers(
        {{3, 1, 3, 2}, {4, 2, 4, 4}, {3, 1, 2, 1}, {1, 2, 3, 4}, {0, 0, 0, 0}, {0, 0, 0, 0}});
    return level;
}

// The large level with a fourth empty tower: 16 towers, whose breadth-first search stores about
// 29 million states.
const LevelData& FourEmpty() {
    static const LevelData level = [] {
        LevelData copy = LargeBenchLevel().Copy();
        copy.Towers.push_back({0, 0, 0, 0});
        return copy;
    }();
    return level;
}

std::uint64_t StatesOf(const LevelData& level) {
    LevelSolverOptions options;
    options.Threads = 1;
    options.Method = SolveMethod::BreadthFirst;
    return LevelSolver(options).Solve(level).StatesExplored;
}

long PeakRssKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void SetStateRate(benchmark::State& state, std::uint64_t states) {
    state.counters["states/s"] =
        benchmark::Counter(static_cast<double>(states), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Check(benchmark::State& state, const LevelData& level) {
    const std::uint64_t states = StatesOf(level);
    for (auto _ : state) {
        benchmark::DoNotOptimize(LevelWinnableChecker::Check(level));
    }
    SetStateRate(state, states);
}

void BM_CheckDepthRandom(benchmark::State& state, const LevelData& level) {
    const std::uint64_t states = StatesOf(level);
    for (auto _ : state) {
        benchmark::DoNotOptimize(LevelWinnableChecker::CheckDepthRandom(level));
    }
    SetStateRate(state, states);
}

void BM_Solve(benchmark::State& state, const LevelData& level, SolveMethod method) {
    LevelSolverOptions options;
    options.Method = method;
    options.Threads = static_cast<int>(state.range(0));
    const LevelSolver solver(options);
    LevelSolveResult result;
    const long rssBefore = PeakRssKilobytes();
    bool first = true;
    long rssGrowth = 0;
    for (auto _ : state) {
        result = solver.Solve(level);
        if (first) {
            rssGrowth = PeakRssKilobytes() - rssBefore;
            first = false;
        }
        benchmark::DoNotOptimize(result.FewestMoves);
    }
    if (!result.IsWinnable()) {
        state.SkipWithError("the level was not proved winnable");
        return;
    }
    const auto states = static_cast<double>(result.StatesExplored);
    SetStateRate(state, result.StatesExplored);
    state.counters["states"] = states;
    state.counters["bytes/state"] = static_cast<double>(result.MemoryBytes) / states;
    state.counters["rss_bytes/state"] = static_cast<double>(rssGrowth) * 1024.0 / states;
}

void BM_Informed(benchmark::State& state, const LevelData& level) {
    BM_Solve(state, level, SolveMethod::Informed);
}

// The list-based checker is quadratic; on the large level neither checker finishes in useful time
// or memory (its states in tower order number many times the solver's).
BENCHMARK_CAPTURE(BM_Check, small, Small())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Check, medium, Medium())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CheckDepthRandom, small, Small())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CheckDepthRandom, medium, Medium())->Unit(benchmark::kMillisecond);
// Wall time: with several threads the calling thread's own time would overstate the rate.
BENCHMARK_CAPTURE(BM_Solve, large, LargeBenchLevel(), SolveMethod::BreadthFirst)
    ->Arg(1)
    ->Arg(2)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Solve, small, Small(), SolveMethod::BreadthFirst)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Solve, medium, Medium(), SolveMethod::BreadthFirst)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// The informed search runs on one thread whatever Threads says.
BENCHMARK_CAPTURE(BM_Informed, small, Small())->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Informed, medium, Medium())->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Informed, large, LargeBenchLevel())
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Informed, four_empty, FourEmpty())
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace
