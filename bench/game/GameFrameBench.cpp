// Frame time of the game at its heaviest: the largest board (14 towers of 6 hoops) while a hoop is
// dragged back and forth, each frame running the whole frame loop (input, updates, routines,
// tweens) and building the draw list, in both looks, at 1080×1920. Then the same frame handed to
// the GPU renderer over a recording device (the CPU's whole share: update, draw items,
// submission), the draw-list build alone, and the frame rendered by OpenGL ES on llvmpipe.
// Run from a Release build.

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include <benchmark/benchmark.h>

#include "backends/gl/RecordingDevice.h"
#include "backends/headless/Headless.h"
#include "engine/input/Input.h"
#include "engine/log/Logger.h"
#include "engine/physics/Physics.h"
#include "engine/view/Camera.h"
#include "engine/view/FrameRenderer.h"
#include "game/board/Level.h"
#include "game/board/Tower.h"
#include "game/board/TowerItemMover.h"
#include "game/flow/GameManager.h"
#include "game/flow/LevelManager.h"
#include "game/scenes/GameSession.h"
#include "sdk/android/DesktopJavaBridge.h"

namespace {

using namespace zolvane;

constexpr int Towers = 14;
constexpr int Height = 6;
constexpr int Kinds = 12;

// Twelve kinds of six hoops dealt over twelve towers, two towers empty: the biggest board the
// layout takes.
std::string BiggestLevel() {
    std::vector<int> hoops;
    for (int kind = 1; kind <= Kinds; ++kind) {
        hoops.insert(hoops.end(), Height, kind);
    }
    std::mt19937 random(11);
    std::shuffle(hoops.begin(), hoops.end(), random);
    std::string text = "[{\"no\":1,\"data\":[";
    for (int t = 0; t < Towers; ++t) {
        text += t ? ",[" : "[";
        for (int s = 0; s < Height; ++s) {
            const int value = t < Kinds ? hoops[static_cast<std::size_t>(t * Height + s)] : 0;
            if (s > 0) {
                text += ",";
            }
            text += std::to_string(value);
        }
        text += "]";
    }
    return text + "]}]";
}

// The game in a look, with the biggest board in play and a finger holding a hoop of tower 0.
struct DragScene {
    explicit DragScene(const std::string& theme) {
        SessionOptions options;
        options.Theme = theme;
        options.Seed = 3;
        options.Width = 1080;
        options.Height = 1920;
        options.MakeJavaBridge = [](engine::World& world, const engine::BuildSettings& settings) {
            return std::shared_ptr<sdk::android::IJavaBridge>(
                sdk::android::MakeDesktopJavaBridge(world.GetApplication(), settings));
        };
        Session = std::make_unique<GameSession>(options);
        Session->World().GetLogger().SetEcho(false);
        Session->World().GetPreferences().SetInt(LevelManager::LevelKey, 1);
        Session->StepUntil([&] { return Session->IsStarted(); }, 5.0f);
        GameManager& manager = *GameManager::Instance();
        LevelManager& levels = *manager.LevelManager;
        levels.InitFromText(BiggestLevel(), "bench");
        levels.LevelNo = 0;
        manager.CreateLevel();
        manager.OnStartLevel();
        Session->Step(2);

        Level& board = *levels.CurrentLevel();
        engine::Camera& camera = *engine::Camera::Main();
        const glm::vec3 top = board.Towers()[0]->TopPosition();
        const glm::vec3 far = board.Towers()[Towers - 1]->TopPosition();
        const glm::vec3 a = camera.WorldToScreenPoint(board.Towers()[0]->Collider()->WorldBounds().Center);
        const glm::vec3 b = camera.WorldToScreenPoint(far + (top - far) * 0.2f);
        From = {a.x, a.y};
        To = {b.x, b.y};
        engine::Input::Of(Session->World()).ScriptPress(0, From);
        Session->Step(3);
        Dragging = levels.TowerItemMover->IsDragging();
        TowerCount = static_cast<int>(board.Towers().size());
        TowerHeight = board.Towers()[0]->Height;
    }

    std::unique_ptr<GameSession> Session;
    glm::vec2 From{0.0f};
    glm::vec2 To{0.0f};
    bool Dragging = false;
    int TowerCount = 0;
    int TowerHeight = 0;
};

enum class Submit { None, Recording, Llvmpipe };

void DragFrame(benchmark::State& state, const std::string& theme, Submit submit) {
    DragScene scene(theme);
    if (!scene.Dragging) {
        state.SkipWithError("the finger did not pick up a hoop");
        return;
    }
    backends::RecordingDevice device;
    std::unique_ptr<backends::GpuRenderer> recorder;
    std::unique_ptr<backends::HeadlessRenderer> gl;
    std::string error;
    if (submit == Submit::Recording) {
        recorder = backends::GpuRenderer::Create(device, "", error);
    } else if (submit == Submit::Llvmpipe) {
        gl = backends::HeadlessRenderer::Create(1080, 1920, "", error);
    }
    if (submit != Submit::None && !recorder && !gl) {
        state.SkipWithError(error.c_str());
        return;
    }
    engine::Input& input = engine::Input::Of(scene.Session->World());
    // Frames as a back end runs them: into its own list, which the renderer then draws.
    engine::PlatformEvents events;
    events.Width = 1080;
    events.Height = 1920;
    events.DeltaSeconds = 1.0 / 60.0;
    engine::DrawList list;
    int frame = 0;
    for (auto _ : state) {
        // Back and forth across the board, a full sweep every two seconds.
        const float t = 0.5f - 0.5f * std::cos(static_cast<float>(frame++) * 3.14159265f / 60.0f);
        input.ScriptMove(0, scene.From + (scene.To - scene.From) * t);
        list.Reset(events.Width, events.Height);
        scene.Session->Frame(events, list);
        if (recorder) {
            recorder->Draw(list);
        } else if (gl) {
            gl->Draw(list);
            // Reading the picture back waits until the GPU has finished it.
            benchmark::DoNotOptimize(gl->Capture().Pixels.data());
        }
    }
    // ZOLVANE_BENCH_PICTURE=FILE.png keeps the last frame rendered, to see what was measured.
    if (const char* picture = std::getenv("ZOLVANE_BENCH_PICTURE"); gl && picture) {
        gl->SaveScreenshot(picture, error);
    }
    const auto& stats = engine::FrameRenderer::Of(scene.Session->World()).LastStats();
    state.counters["towers"] = scene.TowerCount;
    state.counters["height"] = scene.TowerHeight;
    state.counters["meshes"] = static_cast<double>(stats.MeshItems);
    state.counters["sprites"] = static_cast<double>(stats.SpriteItems);
    if (recorder) {
        state.counters["mesh_uploads"] = static_cast<double>(device.Totals().MeshUploads);
        const auto frames = static_cast<double>(std::max<std::size_t>(device.Totals().Frames, 1));
        state.counters["mesh_draws"] = static_cast<double>(device.Totals().MeshDraws) / frames;
        state.counters["sprite_draws"] = static_cast<double>(device.Totals().SpriteDraws) / frames;
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The draw list alone, of a frame in the middle of a drag.
void DrawListBuild(benchmark::State& state, const std::string& theme) {
    DragScene scene(theme);
    engine::FrameRenderer& renderer = engine::FrameRenderer::Of(scene.Session->World());
    for (auto _ : state) {
        benchmark::DoNotOptimize(renderer.Build().Passes().size());
    }
    state.counters["meshes"] = static_cast<double>(renderer.LastStats().MeshItems);
    state.counters["sprites"] = static_cast<double>(renderer.LastStats().SpriteItems);
}

void BM_DragFrame_Solid(benchmark::State& state) {
    DragFrame(state, "def", Submit::None);
}
void BM_DragFrame_Flat(benchmark::State& state) {
    DragFrame(state, "Paper", Submit::None);
}
void BM_DragFrameSubmitted_Solid(benchmark::State& state) {
    DragFrame(state, "def", Submit::Recording);
}
void BM_DragFrameSubmitted_Flat(benchmark::State& state) {
    DragFrame(state, "Paper", Submit::Recording);
}
void BM_DrawListBuild_Solid(benchmark::State& state) {
    DrawListBuild(state, "def");
}
void BM_DrawListBuild_Flat(benchmark::State& state) {
    DrawListBuild(state, "Paper");
}
void BM_DragFrameLlvmpipe_Solid(benchmark::State& state) {
    DragFrame(state, "def", Submit::Llvmpipe);
}
void BM_DragFrameLlvmpipe_Flat(benchmark::State& state) {
    DragFrame(state, "Paper", Submit::Llvmpipe);
}
BENCHMARK(BM_DragFrame_Solid)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DragFrame_Flat)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DragFrameSubmitted_Solid)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DragFrameSubmitted_Flat)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawListBuild_Solid)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawListBuild_Flat)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DragFrameLlvmpipe_Solid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DragFrameLlvmpipe_Flat)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
