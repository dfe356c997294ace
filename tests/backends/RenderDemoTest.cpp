// Draws a small board with every kind of draw item, headless, and compares the picture with the
// committed reference. ZOLVANE_UPDATE_REFERENCES=1 rewrites the reference instead.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "backends/headless/Headless.h"
#include "backends/headless/Png.h"
#include "engine/render/MeshPainter.h"
#include "engine/render/SpriteShapes.h"

namespace {

using namespace engine;

constexpr int Width = 540;
constexpr int Height = 960;

struct DemoAssets {
    Mesh Hoop = MakeTorus(0.42f, 0.14f, 48, 20);
    Mesh Stick = MakeCylinder(0.075f, 1.7f, 20, true, 8);
    Mesh Base = MakeBox({1.05f, 0.16f, 1.05f});
    std::shared_ptr<Texture> Ring = MakeTexture(MakeRingImage(96, 14.0f));
    std::shared_ptr<Texture> Button = MakeTexture(MakeRoundedRectImage(96, 96, 30.0f));
    std::shared_ptr<Texture> Star = MakeTexture(MakeStarImage(96));
    std::shared_ptr<Texture> Hand = MakeTexture(MakeHandImage(128));
    Supersampler Smooth{2};
};

Material Lit(Color c, float specular = 0.35f) {
    Material m;
    m.BaseColor = c;
    m.Specular = specular;
    return m;
}

void BuildDemo(DemoAssets& a, DrawList& list) {
    RenderPass& world = a.Smooth.Begin(list, Width, Height, Color::FromHex(0xBFD9EEFF));
    // A soft vertical gradient behind the board.
    const float sw = static_cast<float>(Width * a.Smooth.Scale());
    const float sh = static_cast<float>(Height * a.Smooth.Scale());
    const Rgba8 top = Color::FromHex(0x9CC7E8FF).ToRgba8();
    const Rgba8 bottom = Color::FromHex(0xF3E6D8FF).ToRgba8();
    const Vertex sky[4] = {
        {{0, 0}, top, {}}, {{sw, 0}, top, {}}, {{sw, sh}, bottom, {}}, {{0, sh}, bottom, {}}};
    const int quad[6] = {0, 1, 2, 0, 2, 3};
    world.AddTriangles(NoTexture, sky, 4, quad, 6);

    CameraProjection camera;
    camera.FieldOfView = 30.0f;
    camera.Viewport = {sw, sh};
    camera.Pose = CameraPose::LookAt({0.0f, 8.5f, -14.5f}, {0.0f, 0.75f, 0.0f});

    MeshPainter painter;
    painter.Begin(camera);
    const Color kinds[3] = {Color::FromHex(0xE8505BFF), Color::FromHex(0x3FA7D6FF),
                            Color::FromHex(0xF9C74FFF)};
    const int stacks[3][4] = {{0, 1, 0, -1}, {1, 2, -1, -1}, {2, 2, 0, 1}};
    for (int t = 0; t < 3; ++t) {
        const float x = 1.5f * static_cast<float>(t - 1);
        const glm::mat4 tower = glm::translate(glm::mat4(1.0f), {x, 0.0f, 0.0f});
        painter.AddMesh(a.Base, glm::translate(tower, {0.0f, 0.08f, 0.0f}),
                        Lit(Color::FromHex(0x8C6A5AFF), 0.1f));
        painter.AddMesh(a.Stick, glm::translate(tower, {0.0f, 1.0f, 0.0f}),
                        Lit(Color::FromHex(0xD8C3A5FF), 0.2f));
        for (int s = 0; s < 4 && stacks[t][s] >= 0; ++s) {
            const glm::mat4 hoop = glm::translate(tower, {0.0f, 0.31f + 0.3f * static_cast<float>(s), 0.0f});
            painter.AddMesh(a.Hoop, hoop, Lit(kinds[stacks[t][s]], 0.45f));
        }
    }
    // The translucent landing preview above the middle tower.
    painter.AddMesh(a.Hoop, glm::translate(glm::mat4(1.0f), {0.0f, 1.21f, 0.0f}),
                    Lit(kinds[2].WithAlpha(0.45f), 0.3f));
    painter.End(world);

    RenderPass& screen = list.AddScreenPass(Color::Black());
    a.Smooth.Resolve(screen, {0, 0, static_cast<float>(Width), static_cast<float>(Height)});

    TextItem level;
    level.Text = "Level 12";
    level.Position = {Width * 0.5f, 70.0f};
    level.PixelSize = 44.0f;
    level.Bold = true;
    level.HorizontalAlign = TextAlign::Center;
    level.VerticalAlign = TextAlign::Center;
    level.Tint = Color::FromHex(0x2B3A4AFF);
    screen.AddText(level);

    const Sprite button = MakeSprite(a.Button, 100.0f, {0.5f, 0.5f}, glm::vec4(32.0f));
    screen.AddSprite(button, {150, 820, 240, 86}, Color::FromHex(0x43AA8BFF));
    TextItem next;
    next.Text = "Next";
    next.Position = {270.0f, 863.0f};
    next.PixelSize = 36.0f;
    next.Bold = true;
    next.HorizontalAlign = TextAlign::Center;
    next.VerticalAlign = TextAlign::Center;
    screen.AddText(next);

    screen.AddSprite(MakeSprite(a.Ring), {28, 140, 72, 72}, Color::FromHex(0xF3722CFF));
    screen.AddSprite(MakeSprite(a.Star), {440, 138, 76, 76}, Color::FromHex(0xF9C74FFF));
    screen.AddSprite(MakeSprite(a.Hand), {300, 520, 128, 128}, Color::White());

    TextItem hint;
    hint.Text = "Move the top hoop onto a tower with the same colour";
    hint.Position = {Width * 0.5f, 700.0f};
    hint.PixelSize = 24.0f;
    hint.WrapWidth = 380.0f;
    hint.HorizontalAlign = TextAlign::Center;
    hint.Tint = Color::FromHex(0x2B3A4AE6);
    screen.AddText(hint);
}

std::string ReferencePath() {
    return std::string(ZOLVANE_TEST_REFERENCES) + "/render_demo.png";
}

TEST(RenderDemo, MatchesTheReferencePicture) {
    std::string error;
    auto renderer = backends::HeadlessRenderer::Create(Width, Height, "", error);
    ASSERT_TRUE(renderer) << error;
    DemoAssets assets;
    DrawList list(Width, Height);
    BuildDemo(assets, list);
    renderer->Draw(list);
    const Image actual = renderer->Capture();

    const std::string outDir = ZOLVANE_TEST_OUTPUT;
    std::filesystem::create_directories(outDir);
    ASSERT_TRUE(backends::WritePngFile(outDir + "/render_demo.png", actual, error)) << error;

    const char* update = std::getenv("ZOLVANE_UPDATE_REFERENCES");
    if (update && std::string(update) == "1") {
        ASSERT_TRUE(backends::WritePngFile(ReferencePath(), actual, error)) << error;
        std::cout << "rewrote " << ReferencePath() << "\n";
        return;
    }
    Image expected;
    ASSERT_TRUE(backends::ReadPngFile(ReferencePath(), expected, error))
        << error << " (run with ZOLVANE_UPDATE_REFERENCES=1 to create it)";
    std::string report;
    const bool same = backends::ImagesMatch(actual, expected, 12, 0.004, &report);
    if (!same) {
        backends::WritePngFile(outDir + "/render_demo_diff.png",
                               backends::DifferenceImage(actual, expected, 12), error);
    }
    EXPECT_TRUE(same) << report << "; picture in " << outDir;
}

}  // namespace
