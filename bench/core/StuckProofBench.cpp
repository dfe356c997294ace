// The stuck notice's search as the game runs it: one worker thread, no move limit, a budget of
// states. "budget" runs the large level into the game's default budget of a million states (the
// longest such a search takes and the memory it holds); "last_level" proves shipped level 51 (one
// of the widest boards) winnable from its start. "cancel" is how long a board that goes waits for
// its running search: the time from Cancel to the end of the worker thread.
#include <chrono>
#include <limits>
#include <thread>

#include <benchmark/benchmark.h>

#include "bench/core/BenchLevels.h"
#include "engine/scene/World.h"
#include "game/core/BackgroundSolver.h"
#include "game/core/LevelSolver.h"

using namespace zolvane;

namespace {

LevelSolverOptions ProofOptions() {
    LevelSolverOptions options;
    options.Threads = 1;
    options.MoveLimit = std::numeric_limits<int>::max();
    options.MaxStates = 1'000'000;
    return options;
}

void BM_Proof(benchmark::State& state, const LevelData& level) {
    const LevelSolver solver(ProofOptions());
    LevelSolveResult result;
    for (auto _ : state) {
        result = solver.Solve(level);
        benchmark::DoNotOptimize(result.StatesExplored);
    }
    state.counters["states"] = static_cast<double>(result.StatesExplored);
    state.counters["MiB"] = static_cast<double>(result.MemoryBytes) / (1024.0 * 1024.0);
    state.counters["verdict"] = static_cast<double>(result.Verdict);
}

void BM_Cancel(benchmark::State& state) {
    engine::World world;
    LevelSolverOptions options = ProofOptions();
    options.MaxStates = std::numeric_limits<std::uint64_t>::max();
    for (auto _ : state) {
        BackgroundSolver solver(world, LargeBenchLevel(), options, [](const LevelSolveResult&) {});
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const auto start = std::chrono::steady_clock::now();
        solver.Cancel();
        while (!solver.IsFinished()) {
            std::this_thread::yield();
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

}  // namespace

BENCHMARK_CAPTURE(BM_Proof, budget, LargeBenchLevel())->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Proof, last_level, WidestShippedLevel())->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Cancel)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(20);
