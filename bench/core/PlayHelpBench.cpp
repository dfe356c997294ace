// The player's help as the game runs it, on the background runner the stuck notice uses: from the
// press of the hint to its answer on the main thread (the marks go up in that frame), and the
// rewind's search over a 50-move history, one bounded solve per position, newest first. And the
// hint's search as the browser runs it, a slice of each frame on the main thread, against the same
// search in one go: the slices it needs and what resuming costs.
//
// Positions: the start of the two largest kinds of shipped board (level 51: fourteen towers of
// four; level 1042: twelve towers of five), the large benchmark level, and the hardest position
// found (below). Histories of 50 legal moves: "walk" is a seeded walk of a shipped board chosen so
// that its newest winnable position lies as far back as a walk of those seeds gets (the most
// solves); "crowded" is the slowest rewind found on walks of the large level
// with fewer empty towers (below).
#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <thread>

#include <benchmark/benchmark.h>

#include "bench/core/BenchLevels.h"
#include "engine/scene/World.h"
#include "game/core/BackgroundSolver.h"
#include "game/core/LevelWinnableChecker.h"
#include "game/core/PlayHelp.h"

using namespace zolvane;

namespace {

// The budgets of the game's PlayHelper.
constexpr SearchBudget HintBudget{.MaxStates = 2'000'000, .MaxSeconds = 3.0f};
constexpr SearchBudget RewindBudget{.MaxStates = 200'000, .MaxSeconds = 0.5f};

MoveHistory Walk(const LevelData& start, unsigned seed, int length) {
    MoveHistory history(start.Copy());
    std::mt19937 random(seed);
    LevelData position = start.Copy();
    for (int i = 0; i < length && !position.IsLevelInWinState(); ++i) {
        const auto moves = LevelWinnableChecker::FindPossibleMoves(position);
        if (moves.empty()) {
            break;
        }
        const auto [source, target] =
            moves[std::uniform_int_distribution<std::size_t>(0, moves.size() - 1)(random)];
        const PlayedMove move{.Source = source, .Target = target, .LockedTarget = false};
        ApplyPlayedMove(position, move);
        history.Record(move);
    }
    return history;
}

// Once the start of shipped level 899 (the level file has been dealt again since): of every shipped level's
// start and three seeded walks from it (4, 8 and 12 moves), the position whose hint costs the informed search
// the most states (35,762).
const LevelData& HardestHintPosition() {
    static const LevelData position = LevelData::FromTowers({{3, 7, 3, 5},
                                                             {6, 9, 2, 7},
                                                             {10, 1, 6, 8},
                                                             {4, 10, 4, 8},
                                                             {3, 4, 9, 2},
                                                             {11, 9, 5, 11},
                                                             {6, 11, 1, 8},
                                                             {2, 7, 10, 4},
                                                             {1, 1, 5, 2},
                                                             {8, 11, 10, 3},
                                                             {6, 5, 9, 7},
                                                             {0, 0, 0, 0},
                                                             {0, 0, 0, 0},
                                                             {0, 0, 0, 0}});
    return position;
}

// From the start of a search on the worker to its answer run on the main thread.
void BM_HintToMarks(benchmark::State& state, const LevelData& position) {
    engine::World world;
    LevelSolveResult answer;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        bool answered = false;
        BackgroundSolver solver(world, position, HintBudget.Options(true),
                                [&](const LevelSolveResult& result) {
                                    answer = result;
                                    answered = true;
                                });
        while (!answered) {
            world.Step();
            std::this_thread::yield();
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["states"] = static_cast<double>(answer.StatesExplored);
    state.counters["fewest"] = static_cast<double>(answer.FewestMoves);
    state.counters["hint"] = HintMoveOf(answer) ? 1 : 0;
}

// The hint's search in slices of `sliceSeconds` (0: one go) or of `sliceExpansions`, back to back
// with nothing between them: the time is the search's own, the resuming included.
void BM_SlicedHint(benchmark::State& state, const LevelData& position, double sliceSeconds,
                   std::uint64_t sliceExpansions) {
    int slices = 0;
    std::uint64_t states = 0;
    for (auto _ : state) {
        SlicedSolver solver(position, HintBudget.Options(true));
        slices = 0;
        bool done = false;
        while (!done) {
            std::optional<std::chrono::steady_clock::time_point> until;
            if (sliceSeconds > 0) {
                until = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(sliceSeconds));
            }
            done = solver.Work(SolveSlice{.Until = until, .MaxExpansions = sliceExpansions});
            ++slices;
        }
        states = solver.Result().StatesExplored;
        benchmark::DoNotOptimize(solver.Result().Solution.data());
    }
    state.counters["slices"] = slices;
    state.counters["states"] = static_cast<double>(states);
}

const MoveHistory& RewindHistory() {
    static const MoveHistory history = [] {
        MoveHistory deepest = Walk(WidestShippedLevel(), 0, 50);
        int fewestKept = 1 << 30;
        for (const LevelData* level : {&WidestShippedLevel(), &LastShippedLevel()}) {
            for (unsigned seed = 0; seed < 12; ++seed) {
                MoveHistory walked = Walk(*level, seed, 50);
                if (walked.Size() < 50) {
                    continue;
                }
                const int kept = FindLastWinnable(walked, RewindBudget).value_or(0);
                if (kept < fewestKept) {
                    fewestKept = kept;
                    deepest = std::move(walked);
                }
            }
        }
        return deepest;
    }();
    return history;
}

// Of seeded 50-move walks of the large level with one or two of its three empty towers taken
// away, the one whose rewind search takes longest.
const MoveHistory& CrowdedHistory() {
    static const MoveHistory history = [] {
        MoveHistory slowest;
        double longest = -1.0;
        for (int removed = 1; removed <= 2; ++removed) {
            LevelData crowded = LargeBenchLevel().Copy();
            crowded.Towers.resize(crowded.Towers.size() - static_cast<std::size_t>(removed));
            for (unsigned seed = 0; seed < 16; ++seed) {
                MoveHistory walked = Walk(crowded, seed, 50);
                if (walked.Size() < 50) {
                    continue;
                }
                const auto start = std::chrono::steady_clock::now();
                FindLastWinnable(walked, RewindBudget);
                const double seconds =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                if (seconds > longest) {
                    longest = seconds;
                    slowest = std::move(walked);
                }
            }
        }
        return slowest;
    }();
    return history;
}

void BM_RewindSearch(benchmark::State& state, const MoveHistory& (*historyOf)()) {
    const MoveHistory& history = historyOf();
    std::optional<int> kept;
    for (auto _ : state) {
        kept = FindLastWinnable(history, RewindBudget);
        benchmark::DoNotOptimize(kept);
    }
    state.counters["moves"] = history.Size();
    state.counters["solves"] = static_cast<double>(history.Size() - kept.value_or(0));
    state.counters["kept"] = kept.value_or(-1);
}

}  // namespace

BENCHMARK_CAPTURE(BM_HintToMarks, level_51, WidestShippedLevel())
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_HintToMarks, level_1042, LastShippedLevel())
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_HintToMarks, large, LargeBenchLevel())
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_HintToMarks, hardest_found, HardestHintPosition())
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
constexpr std::uint64_t AnyCount = std::numeric_limits<std::uint64_t>::max();
BENCHMARK_CAPTURE(BM_SlicedHint, hardest_found_one_go, HardestHintPosition(), 0.0, AnyCount)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_SlicedHint, hardest_found_10ms, HardestHintPosition(), BackgroundSolver::SliceSeconds,
                  AnyCount)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
// The most resuming: a slice of 64 expansions, the clock's own interval.
BENCHMARK_CAPTURE(BM_SlicedHint, hardest_found_64_expansions, HardestHintPosition(), 0.0, std::uint64_t{64})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_SlicedHint, level_986_one_go, HardestShippedHintLevel(), 0.0, AnyCount)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_SlicedHint, level_986_10ms, HardestShippedHintLevel(), BackgroundSolver::SliceSeconds,
                  AnyCount)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_RewindSearch, walk, RewindHistory)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_RewindSearch, crowded, CrowdedHistory)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
