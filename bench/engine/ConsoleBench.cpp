// Cost of the debug console per frame on the CPU: a platform frame of an empty world with the
// console closed and open (its log view full, 256 lines), down to the overlay triangles in the draw
// list. The GPU's share is the renderer's and is not counted here.

#include <string>

#include <benchmark/benchmark.h>

#include "engine/console/DebugConsole.h"
#include "engine/log/Logger.h"
#include "engine/render/DrawList.h"
#include "engine/scene/World.h"
#include "engine/view/PlatformFrame.h"

namespace {

void ConsoleFrame(benchmark::State& state) {
    const bool open = state.range(0) != 0;
    engine::World world;
    world.GetLogger().SetEcho(false);
    for (std::size_t i = 0; i < engine::Logger::RecentCapacity; ++i) {
        world.GetLogger().Info("Hiding Start Screen, Showing Game Screen " + std::to_string(i));
    }
    engine::DebugConsole& console = engine::DebugConsole::Of(world);
    console.AddOption(
        "Use test ads", [] { return false; }, [](bool) {});
    console.Start();
    console.SetOpen(open);
    engine::PlatformEvents events;
    events.Width = 540;
    events.Height = 960;
    events.DeltaSeconds = 1.0 / 60.0;
    engine::DrawList list;
    std::size_t triangles = 0;
    for (auto _ : state) {
        list.Reset(events.Width, events.Height);
        engine::RunPlatformFrame(world, events, list);
        triangles = 0;
        for (const engine::OverlayTriangles& overlay : list.Overlays()) {
            triangles += overlay.Indices.size() / 3;
        }
        benchmark::DoNotOptimize(triangles);
    }
    state.counters["triangles"] = static_cast<double>(triangles);
}
BENCHMARK(ConsoleFrame)->Arg(0)->Arg(1)->ArgName("open")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
