// The largest board the game builds: 14 towers in two rows of 7, six hoops each on a stick with a
// base, seen by the solid-look perspective camera at 1080×1920: the draw list of mesh items, its
// submission to a recording device (the CPU cost of a frame), and its render by OpenGL ES on
// Mesa's llvmpipe through surfaceless EGL, read back so the GPU's work is finished and counted.
//
//   render_bench [--save=board.png] [benchmark flags]
//
// --save writes one frame as a picture before the benchmarks run.

#include <benchmark/benchmark.h>

#include <cstring>
#include <iostream>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "backends/gl/RecordingDevice.h"
#include "backends/headless/Headless.h"
#include "backends/headless/Png.h"

namespace {

using namespace engine;

constexpr int Width = 1080;
constexpr int Height = 1920;
constexpr int Towers = 14;
constexpr int TowerHeight = 6;

struct Board {
    std::shared_ptr<const Mesh> Hoop = std::make_shared<Mesh>(MakeTorus(0.42f, 0.13f, 40, 16));
    std::shared_ptr<const Mesh> Stick = std::make_shared<Mesh>(MakeCylinder(0.07f, 2.15f, 20, true, 12));
    std::shared_ptr<const Mesh> Base = std::make_shared<Mesh>(MakeBox({1.05f, 0.14f, 1.05f}));
    Material HoopMaterials[4];
    Material StickMaterial;
    Material BaseMaterial;

    Board() {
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

    std::size_t Items = 0;

    void Build(DrawList& list) {
        list.Reset(Width, Height);
        RenderPass& world = list.AddScreenPass(Color::FromHex(0xBFD9EEFF));
        CameraProjection camera;
        camera.FieldOfView = 40.0f;
        camera.Viewport = {static_cast<float>(Width), static_cast<float>(Height)};
        camera.Pose = CameraPose::LookAt({0.0f, 17.0f, -20.0f}, {0.0f, 0.4f, -0.6f});
        WorldView view;
        view.View = camera.ViewMatrix();
        view.Projection = camera.ProjectionMatrix();
        view.Eye = camera.Pose.Position;
        view.Forward = camera.Pose.Forward();
        view.Light.Direction = glm::normalize(view.Light.Direction);
        world.SetWorldView(view);
        for (int t = 0; t < Towers; ++t) {
            const glm::mat4 tower = glm::translate(glm::mat4(1.0f), TowerPosition(t));
            world.AddMesh(Base, glm::translate(tower, {0.0f, 0.07f, 0.0f}), BaseMaterial);
            world.AddMesh(Stick, glm::translate(tower, {0.0f, 1.2f, 0.0f}), StickMaterial);
            for (int s = 0; s < TowerHeight; ++s) {
                const glm::mat4 hoop =
                    glm::translate(tower, {0.0f, 0.27f + 0.27f * static_cast<float>(s), 0.0f});
                world.AddMesh(Hoop, hoop, HoopMaterials[(t * 7 + s * 3) % 4]);
            }
        }
        Items = world.WorldItems().size();
        RenderPass& screen = world;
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

// The draw list: one item per mesh, no per-triangle work.
void BM_BuildDrawList(benchmark::State& state) {
    Board board;
    DrawList list;
    for (auto _ : state) {
        board.Build(list);
        benchmark::DoNotOptimize(list.Passes().size());
    }
    state.counters["items"] = static_cast<double>(board.Items);
}
BENCHMARK(BM_BuildDrawList)->Unit(benchmark::kMicrosecond);

// The list and its submission: sorting, state and draw calls to a device that records them.
void BM_BuildAndSubmit(benchmark::State& state) {
    backends::RecordingDevice device;
    std::string error;
    auto renderer = backends::GpuRenderer::Create(device, "", error);
    if (!renderer) {
        state.SkipWithError(error.c_str());
        return;
    }
    Board board;
    DrawList list;
    for (auto _ : state) {
        board.Build(list);
        renderer->Draw(list);
    }
    state.counters["draws"] =
        static_cast<double>(device.Totals().MeshDraws) / static_cast<double>(state.iterations());
    state.counters["uploads"] = static_cast<double>(device.Totals().MeshUploads);
}
BENCHMARK(BM_BuildAndSubmit)->Unit(benchmark::kMicrosecond);

// The whole frame on llvmpipe: build, draw and read the picture back.
void BM_BuildAndRenderLlvmpipe(benchmark::State& state) {
    auto renderer = MakeRenderer();
    if (!renderer) {
        state.SkipWithError("no renderer");
        return;
    }
    Board board;
    DrawList list;
    for (auto _ : state) {
        board.Build(list);
        renderer->Draw(list);
        benchmark::DoNotOptimize(renderer->Capture().Pixels.data());
    }
    state.counters["samples"] = renderer->Device().Samples();
}
BENCHMARK(BM_BuildAndRenderLlvmpipe)->Unit(benchmark::kMillisecond);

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
