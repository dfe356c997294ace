// Cost of the frame loop itself: one frame with N behaviours that each do next to nothing in
// Update, so the figure is the engine's per-component overhead (list walk, checks, virtual call).

#include <cstdint>

#include <benchmark/benchmark.h>

#include "engine/routine/Routine.h"
#include "engine/scene/World.h"

namespace {

struct Ticker : engine::Behaviour {
    std::uint64_t Count = 0;
    void Update() override { ++Count; }
};

// Overrides nothing per frame: must cost nothing per frame.
struct Idle : engine::Behaviour {};

// Frames of a world with `count` components of type C, ten per object, as a scene's managers and
// widgets would be spread.
template <class C>
void RunFrames(benchmark::State& state, int count) {
    engine::World world;
    engine::GameObject* holder = nullptr;
    for (int i = 0; i < count; ++i) {
        if (i % 10 == 0) {
            holder = engine::GameObject::Create("holder");
        }
        holder->AddComponent<C>();
    }
    world.Step();
    for (auto _ : state) {
        world.Step();
    }
    state.counters["ns_per_component_frame"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * count,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_FrameWithUpdatingComponents(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    RunFrames<Ticker>(state, count);
    state.counters["updates_per_frame"] = count;
}
BENCHMARK(BM_FrameWithUpdatingComponents)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_FrameWithIdleComponents(benchmark::State& state) {
    RunFrames<Idle>(state, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_FrameWithIdleComponents)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Routines waiting one frame each: the scheduler's per-routine cost.
struct Looper : engine::Behaviour {
    static engine::Routine Loop() {
        while (true) {
            co_await engine::WaitForNextFrame{};
        }
    }
};

void BM_FrameWithWaitingRoutines(benchmark::State& state) {
    engine::World world;
    const auto count = static_cast<int>(state.range(0));
    auto* host = engine::GameObject::Create("host")->AddComponent<Looper>();
    for (int i = 0; i < count; ++i) {
        host->StartCoroutine(Looper::Loop());
    }
    world.Step();
    for (auto _ : state) {
        world.Step();
    }
    state.counters["ns_per_routine_frame"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * count,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameWithWaitingRoutines)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
