// The largest board the game builds: 14 towers in two rows of 7, six hoops each on a stick with a
// base, seen by the solid-look perspective camera at 1080×1920 and drawn supersampled.
//
//   render_bench [--save=board.png] [benchmark flags]
//
// --save writes one frame as a picture before the benchmarks run.

#include <benchmark/benchmark.h>

#include <cstring>
#include <iostream>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "backends/headless/Headless.h"
#include "backends/headless/Png.h"
#include "engine/render/MeshPainter.h"

namespace {

using namespace engine;

constexpr int Width = 1080;
constexpr int Height = 1920;
constexpr int Towers = 14;
constexpr int TowerHeight = 6;

struct Board {
    Mesh Hoop = MakeTorus(0.42f, 0.13f, 40, 16);
    Mesh Stick = MakeCylinder(0.07f, 2.15f, 20, true, 12);
    Mesh Base = MakeBox({1.05f, 0.14f, 1.05f});
    Supersampler Smooth;
    MeshPainter Painter;
    Material HoopMaterials[4];
    Material StickMaterial;
    Material BaseMaterial;

    explicit Board(int supersample = 2) : Smooth(supersample) {
        const std::uint32_t colours[4] = {0xE8505BFF, 0x3FA7D6FF, 0xF9C74FFF, 0x90BE6DFF};
        for (int i = 0; i < 4; ++i) {
            HoopMaterials[i].BaseColor = Color::FromHex(colours[i]);
            HoopMaterials[i].Specular = 0.45f;
        }
        StickMaterial.BaseColor = Color::FromHex(0xD8C3A5FF);
        BaseMaterial.BaseColor = Color::FromHex(0x8C6A5AFF);
        BaseMaterial.Specular = 0.1f;
    }

    // The same layout rule as the board: two rows of 7, the first row further away.
    static glm::vec3 TowerPosition(int index) {
        const int perRow = (Towers + 1) / 2;
        const int row = index / perRow;
        const int column = index - row * perRow;
        const int count = row == 0 ? perRow : Towers - perRow;
        return {1.2f * static_cast<float>(column) - 0.6f * static_cast<float>(count - 1), 0.0f,
                2.0f - 4.0f * static_cast<float>(row)};
    }

    std::vector<MeshPaintCache> Caches;
    bool UseCaches = false;

    void Build(DrawList& list) {
        Caches.resize(static_cast<std::size_t>(Towers * (TowerHeight + 2)));
        std::size_t next = 0;
        const auto cache = [&]() { return UseCaches ? &Caches[next++] : nullptr; };
        list.Reset(Width, Height);
        RenderPass& world = Smooth.Begin(list, Width, Height, Color::FromHex(0xBFD9EEFF));
        CameraProjection camera;
        camera.FieldOfView = 40.0f;
        camera.Viewport = {static_cast<float>(Width * Smooth.Scale()),
                           static_cast<float>(Height * Smooth.Scale())};
        camera.Pose = CameraPose::LookAt({0.0f, 17.0f, -20.0f}, {0.0f, 0.4f, -0.6f});
        Painter.Begin(camera);
        for (int t = 0; t < Towers; ++t) {
            const glm::mat4 tower = glm::translate(glm::mat4(1.0f), TowerPosition(t));
            Painter.AddMesh(Base, glm::translate(tower, {0.0f, 0.07f, 0.0f}), BaseMaterial, 0, cache());
            Painter.AddMesh(Stick, glm::translate(tower, {0.0f, 1.2f, 0.0f}), StickMaterial, 0, cache());
            for (int s = 0; s < TowerHeight; ++s) {
                const glm::mat4 hoop =
                    glm::translate(tower, {0.0f, 0.27f + 0.27f * static_cast<float>(s), 0.0f});
                Painter.AddMesh(Hoop, hoop, HoopMaterials[(t * 7 + s * 3) % 4], 0, cache());
            }
        }
        Painter.End(world);
        RenderPass& screen = list.AddScreenPass(std::nullopt);
        Smooth.Resolve(screen, {0.0f, 0.0f, static_cast<float>(Width), static_cast<float>(Height)});
        TextItem label;
        label.Text = "Level 240";
        label.Position = {Width * 0.5f, 140.0f};
        label.PixelSize = 84.0f;
        label.Bold = true;
        label.HorizontalAlign = TextAlign::Center;
        label.Tint = Color::FromHex(0x2B3A4AFF);
        screen.AddText(label);
    }
};

std::unique_ptr<backends::HeadlessRenderer> MakeRenderer() {
    std::string error;
    auto renderer = backends::HeadlessRenderer::Create(Width, Height, "", error);
    if (!renderer) {
        std::cerr << "render_bench: " << error << "\n";
    }
    return renderer;
}

// CPU side only: transform, light, cull, sort and emit the triangles.
void BM_BuildDrawList(benchmark::State& state) {
    Board board;
    DrawList list;
    for (auto _ : state) {
        board.Build(list);
        benchmark::DoNotOptimize(list.Passes().size());
    }
    state.counters["triangles"] = static_cast<double>(board.Painter.LastStats().Drawn);
    state.counters["submitted"] = static_cast<double>(board.Painter.LastStats().Submitted);
}
BENCHMARK(BM_BuildDrawList)->Unit(benchmark::kMillisecond);

// A board at rest with paint caches: nothing moved, so every mesh reuses its triangles and only
// sorting and emitting remain.
void BM_BuildDrawListCached(benchmark::State& state) {
    Board board;
    board.UseCaches = true;
    DrawList list;
    board.Build(list);
    for (auto _ : state) {
        board.Build(list);
        benchmark::DoNotOptimize(list.Passes().size());
    }
    state.counters["triangles"] = static_cast<double>(board.Painter.LastStats().Drawn);
}
BENCHMARK(BM_BuildDrawListCached)->Unit(benchmark::kMillisecond);

// The whole frame: build the list and draw it with SDL's software renderer; the argument is the
// supersampling factor (1: no smoothing, 2: what the game uses).
void BM_BuildAndRenderSoftware(benchmark::State& state) {
    auto renderer = MakeRenderer();
    if (!renderer) {
        state.SkipWithError("no renderer");
        return;
    }
    Board board(static_cast<int>(state.range(0)));
    DrawList list;
    for (auto _ : state) {
        board.Build(list);
        renderer->Draw(list);
    }
    state.counters["triangles"] = static_cast<double>(board.Painter.LastStats().Drawn);
}
BENCHMARK(BM_BuildAndRenderSoftware)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--save=", 7) == 0) {
            auto renderer = MakeRenderer();
            if (!renderer) {
                return 1;
            }
            Board board;
            DrawList list;
            board.Build(list);
            renderer->Draw(list);
            std::string error;
            if (!renderer->SaveScreenshot(argv[i] + 7, error)) {
                std::cerr << "render_bench: " << error << "\n";
                return 1;
            }
            for (int j = i; j + 1 < argc; ++j) {
                argv[j] = argv[j + 1];
            }
            --argc;
            break;
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
