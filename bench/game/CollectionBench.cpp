// Start-up cost of the collection: reading every theme record (one per skin, each building its
// meshes and templates), reading the skin records, and painting every skin's thumbnail from its
// theme. All three run once per session. Run from a Release build.

#include <benchmark/benchmark.h>

#include "engine/scene/World.h"
#include "game/board/BoardContent.h"
#include "game/collection/SkinData.h"
#include "game/collection/SkinThumbnails.h"

namespace {

void ReadEveryTheme(benchmark::State& state) {
    std::size_t themes = 0;
    for (auto _ : state) {
        engine::World world;
        world.MakeCurrent();
        const zolvane::BoardContentResult content = zolvane::LoadThemes(world);
        themes = content.Themes.size();
        benchmark::DoNotOptimize(content.Themes.data());
    }
    state.counters["themes"] = static_cast<double>(themes);
}
BENCHMARK(ReadEveryTheme)->Unit(benchmark::kMillisecond);

void ReadEverySkinRecord(benchmark::State& state) {
    engine::World world;
    world.MakeCurrent();
    std::size_t skins = 0;
    for (auto _ : state) {
        const zolvane::SkinRecordsResult records = zolvane::LoadSkinRecords(world);
        skins = records.Skins.size();
        benchmark::DoNotOptimize(records.Skins.data());
    }
    state.counters["skins"] = static_cast<double>(skins);
}
BENCHMARK(ReadEverySkinRecord)->Unit(benchmark::kMicrosecond);

void PaintEveryThumbnail(benchmark::State& state) {
    engine::World world;
    world.MakeCurrent();
    const zolvane::BoardContentResult content = zolvane::LoadThemes(world);
    for (auto _ : state) {
        for (const zolvane::ThemeDataPtr& theme : content.Themes) {
            const engine::Image image = zolvane::PaintSkinThumbnail(*theme);
            benchmark::DoNotOptimize(image.Pixels.data());
        }
    }
    state.counters["thumbnails"] = static_cast<double>(content.Themes.size());
}
BENCHMARK(PaintEveryThumbnail)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
