// Start-up cost of the collection: reading every theme record in full (one per skin, each building
// its meshes and templates), only checking them (what a start does with the themes it does not
// show), building one, reading the skin records, and painting every skin's thumbnail from its
// theme. Then the game itself, headless: the frame in which the game scene comes in and builds its
// first board, the whole start up to it, and the frame that opens the skin screen, with the themes
// read ahead while the game idled and without. Run from a Release build.

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>

#include <benchmark/benchmark.h>

#include "engine/log/Logger.h"
#include "engine/prefs/Preferences.h"
#include "engine/scene/World.h"
#include "game/board/BoardContent.h"
#include "game/board/ThemeManager.h"
#include "game/collection/SkinData.h"
#include "game/collection/SkinThumbnails.h"
#include "game/flow/GameManager.h"
#include "game/flow/LevelManager.h"
#include "game/scenes/GameSession.h"
#include "game/ui/Screens.h"
#include "game/ui/UIManager.h"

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

void CheckEveryThemeRecord(benchmark::State& state) {
    engine::World world;
    world.MakeCurrent();
    std::size_t themes = 0;
    for (auto _ : state) {
        const zolvane::ThemeRecordsResult records = zolvane::ReadThemeRecords(world.GetResources());
        themes = records.Records.size();
        benchmark::DoNotOptimize(records.Records.data());
    }
    state.counters["themes"] = static_cast<double>(themes);
}
BENCHMARK(CheckEveryThemeRecord)->Unit(benchmark::kMillisecond);

void BuildTheDefaultTheme(benchmark::State& state) {
    engine::World world;
    world.MakeCurrent();
    const zolvane::ThemeRecordsResult records = zolvane::ReadThemeRecords(world.GetResources());
    const zolvane::ThemeRecord* def = nullptr;
    for (const zolvane::ThemeRecord& record : records.Records) {
        def = record.Name == zolvane::ThemeManager::DefaultThemeName ? &record : def;
    }
    if (!def) {
        state.SkipWithError("no theme is called def");
        return;
    }
    for (auto _ : state) {
        std::vector<std::string> errors;
        const zolvane::ThemeDataPtr theme = zolvane::BuildTheme(world, *def, errors);
        benchmark::DoNotOptimize(theme.get());
    }
}
BENCHMARK(BuildTheDefaultTheme)->Unit(benchmark::kMillisecond);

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

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// A fresh game on the start screen of level 2, headless, without a data folder.
std::unique_ptr<zolvane::GameSession> NewGame() {
    zolvane::SessionOptions options;
    options.Seed = 1;
    options.DrawEachFrame = false;
    auto session = std::make_unique<zolvane::GameSession>(options);
    session->World().GetLogger().SetEcho(false);
    session->World().GetPreferences().SetInt(zolvane::LevelManager::LevelKey, 1);
    return session;
}

// Steps until the game scene is in; the time of the frame that brought it, and of all frames to it.
bool StepToTheGameScene(zolvane::GameSession& session, double& lastFrame) {
    for (int frame = 0; frame < 600 && !session.IsStarted(); ++frame) {
        const Clock::time_point start = Clock::now();
        session.Step();
        lastFrame = Seconds(start);
    }
    return session.IsStarted();
}

void GameScenesFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<zolvane::GameSession> session = NewGame();
        state.ResumeTiming();
        double frame = 0.0;
        if (!StepToTheGameScene(*session, frame)) {
            state.SkipWithError("the game did not start");
            return;
        }
        state.SetIterationTime(frame);
        state.PauseTiming();
        session.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(GameScenesFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

void StartToTheGameScenesFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        std::unique_ptr<zolvane::GameSession> session = NewGame();
        double frame = 0.0;
        if (!StepToTheGameScene(*session, frame)) {
            state.SkipWithError("the game did not start");
            return;
        }
        state.SetIterationTime(Seconds(start));
        session.reset();
    }
}
BENCHMARK(StartToTheGameScenesFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

// The slowest of the frames after the start while the themes and thumbnails are read ahead (one
// of them a frame), against the slowest of as many frames once all are read.
void SlowestFrameWhileReadingAhead(benchmark::State& state) {
    const bool readingAhead = state.range(0) == 1;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<zolvane::GameSession> session = NewGame();
        double frame = 0.0;
        if (!StepToTheGameScene(*session, frame)) {
            state.SkipWithError("the game did not start");
            return;
        }
        if (!readingAhead) {
            session->Step(60);
        }
        state.ResumeTiming();
        double slowest = 0.0;
        for (int i = 0; i < 40; ++i) {
            const Clock::time_point start = Clock::now();
            session->Step();
            slowest = std::max(slowest, Seconds(start));
        }
        state.SetIterationTime(slowest);
        state.PauseTiming();
        session.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(SlowestFrameWhileReadingAhead)
    ->Arg(1)
    ->Arg(0)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Argument 1: the game idles two seconds after its start first (the themes are read ahead); 0: the
// skin button is pressed on the frame after the start, nothing read ahead.
void SkinScreenOpeningFrame(benchmark::State& state) {
    const bool idled = state.range(0) == 1;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<zolvane::GameSession> session = NewGame();
        double frame = 0.0;
        if (!StepToTheGameScene(*session, frame)) {
            state.SkipWithError("the game did not start");
            return;
        }
        zolvane::GameManager& manager = *session->Manager();
        manager.ThemeManager->ReadAheadWhileIdle = idled;
        session->Step(idled ? 120 : 1);
        state.ResumeTiming();
        // The press as the button's click handler takes it within a frame, and that frame.
        const Clock::time_point start = Clock::now();
        manager.UIManager->StartScreen->OnHoopSkinsButtonClicked();
        session->Step();
        state.SetIterationTime(Seconds(start));
        state.PauseTiming();
        session.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(SkinScreenOpeningFrame)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
