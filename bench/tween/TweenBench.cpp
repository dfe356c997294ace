// Cost of the tween manager's frame step: 10,000 tweens running at once, one Update per frame.
// The "per_tween" counter is the time of one tween's step (in seconds with a prefix: 40n = 40 ns).

#include <vector>

#include <benchmark/benchmark.h>
#include <glm/vec3.hpp>

#include "engine/tween/TweenManager.h"

namespace {

constexpr float Frame = 1.0f / 60.0f;

void Report(benchmark::State& state, int items, const char* name = "per_tween") {
    state.counters[name] =
        benchmark::Counter(static_cast<double>(items),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Position-like vector tweens that never end (back and forth), each with its own length.
void BM_UpdateVectorTweens(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const bool linked = state.range(1) != 0;
    engine::TweenManager tweens;
    std::vector<glm::vec3> positions(static_cast<size_t>(count), glm::vec3(0.0f));
    bool alive = true;
    for (int i = 0; i < count; ++i) {
        glm::vec3* p = &positions[static_cast<size_t>(i)];
        engine::Tween tween = tweens.To([p] { return *p; }, [p](glm::vec3 v) { *p = v; }, glm::vec3(1, 2, 3),
                                        0.5f + 0.0001f * static_cast<float>(i));
        tween.SetLoops(-1, engine::LoopType::Yoyo).SetTarget(p);
        if (linked) {
            tween.SetLink([&alive] { return alive; });
        }
    }
    for (auto _ : state) {
        tweens.Update(Frame, Frame);
        benchmark::DoNotOptimize(positions.data());
        benchmark::ClobberMemory();
    }
    Report(state, count);
}
BENCHMARK(BM_UpdateVectorTweens)->Args({10000, 0})->Args({10000, 1})->ArgNames({"tweens", "linked"});

// Ten-step sequences of punches and pauses, as the skin screen builds them, 1,000 at once.
void BM_UpdateSequences(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    engine::TweenManager tweens;
    std::vector<glm::vec3> scales(static_cast<size_t>(count) * 10, glm::vec3(1.0f));
    for (int i = 0; i < count; ++i) {
        engine::Sequence sequence = tweens.NewSequence();
        for (int k = 0; k < 10; ++k) {
            glm::vec3* s = &scales[static_cast<size_t>(i * 10 + k)];
            sequence
                .Append(
                    tweens.Punch([s] { return *s; }, [s](glm::vec3 v) { *s = v; }, glm::vec3(0.1f), 0.25f))
                .AppendInterval(0.05f);
        }
        sequence.SetLoops(-1);
    }
    for (auto _ : state) {
        tweens.Update(Frame, Frame);
        benchmark::DoNotOptimize(scales.data());
        benchmark::ClobberMemory();
    }
    Report(state, count, "per_sequence");
}
BENCHMARK(BM_UpdateSequences)->Arg(1000)->ArgName("sequences");

// Making 10,000 tweens and running them to their end in one frame.
void BM_CreateAndFinish(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    engine::TweenManager tweens;
    std::vector<float> values(static_cast<size_t>(count), 0.0f);
    for (auto _ : state) {
        for (int i = 0; i < count; ++i) {
            float* v = &values[static_cast<size_t>(i)];
            tweens.To([v] { return *v; }, [v](float x) { *v = x; }, 1.0f, 0.01f);
        }
        tweens.Update(Frame, Frame);
        benchmark::DoNotOptimize(values.data());
    }
    Report(state, count);
}
BENCHMARK(BM_CreateAndFinish)->Arg(10000)->ArgName("tweens");

}  // namespace

BENCHMARK_MAIN();
