// Draws a small board with every kind of draw item, headless, and compares the picture with the
// committed reference. ZOLVANE_UPDATE_REFERENCES=1 rewrites the reference instead.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "backends/headless/Headless.h"
#include "backends/headless/Png.h"
#include "engine/render/SpriteShapes.h"

namespace {

using namespace engine;

constexpr int Width = 540;
constexpr int Height = 960;

// Default initialisers build the meshes and textures, so each test that declares one gets its own
// set. Within a test the draw items share them: one Hoop mesh serves all the towers, with colour
// coming from the material.
struct DemoAssets {
    std::shared_ptr<const Mesh> Hoop = std::make_shared<Mesh>(MakeTorus(0.42f, 0.14f, 48, 20));
    std::shared_ptr<const Mesh> Stick = std::make_shared<Mesh>(MakeCylinder(0.075f, 1.7f, 20, true, 8));
    std::shared_ptr<const Mesh> Base = std::make_shared<Mesh>(MakeBox({1.05f, 0.16f, 1.05f}));
    std::shared_ptr<Texture> Ring = MakeTexture(MakeRingImage(96, 14.0f));
    std::shared_ptr<Texture> Button = MakeTexture(MakeRoundedRectImage(96, 96, 30.0f));
    std::shared_ptr<Texture> Star = MakeTexture(MakeStarImage(96));
    std::shared_ptr<Texture> Hand = MakeTexture(MakeHandImage(128));
    std::shared_ptr<Texture> FlatHoop = MakeTexture(MakeRingImage(96, 30.0f));
    std::shared_ptr<Texture> FlatStick = MakeTexture(MakeRoundedRectImage(16, 192, 8.0f));
};

WorldView ViewOf(const CameraProjection& camera) {
    WorldView view;
    view.View = camera.ViewMatrix();
    view.Projection = camera.ProjectionMatrix();
    view.Eye = camera.Pose.Position;
    view.Forward = camera.Pose.Forward();
    view.Perspective = camera.Kind == ProjectionKind::Perspective;
    // The light keeps the direction WorldView starts with and is only scaled to unit length, as
    // lighting from a dot product needs.
    view.Light.Direction = glm::normalize(view.Light.Direction);
    return view;
}

Material Lit(Color c, float specular = 0.35f) {
    Material m;
    m.BaseColor = c;
    m.Specular = specular;
    return m;
}

void BuildDemo(DemoAssets& a, DrawList& list) {
    // A soft vertical gradient behind the board, in a pass of its own: a pass draws its world
    // items before its screen-space ones.
    RenderPass& sky = list.AddScreenPass(Color::FromHex(0xBFD9EEFF));
    const float sw = static_cast<float>(Width);
    const float sh = static_cast<float>(Height);
    const Rgba8 top = Color::FromHex(0x9CC7E8FF).ToRgba8();
    const Rgba8 bottom = Color::FromHex(0xF3E6D8FF).ToRgba8();
    // Corners run clockwise from the top left. The upper two share one colour and the lower two
    // another, so blending between the vertices gives the vertical gradient.
    const Vertex skyCorners[4] = {
        {{0, 0}, top, {}}, {{sw, 0}, top, {}}, {{sw, sh}, bottom, {}}, {{0, sh}, bottom, {}}};
    // Two triangles that share the diagonal from corner 0 to corner 2 cover the whole screen.
    const int quad[6] = {0, 1, 2, 0, 2, 3};
    sky.AddTriangles(NoTexture, skyCorners, 4, quad, 6);

    CameraProjection camera;
    camera.FieldOfView = 30.0f;
    camera.Viewport = {sw, sh};
    camera.Pose = CameraPose::LookAt({0.0f, 8.5f, -14.5f}, {0.0f, 0.75f, 0.0f});

    // No clear colour here: clearing would wipe out the sky drawn by the pass before.
    RenderPass& world = list.AddScreenPass(std::nullopt);
    world.SetWorldView(ViewOf(camera));
    const Color kinds[3] = {Color::FromHex(0xE8505BFF), Color::FromHex(0x3FA7D6FF),
                            Color::FromHex(0xF9C74FFF)};
    // One row per tower, listed from the bottom hoop up. Values index kinds and -1 ends the stack,
    // so the first row is red, blue, red. The last row has no -1 because all four slots are
    // filled.
    const int stacks[3][4] = {{0, 1, 0, -1}, {1, 2, -1, -1}, {2, 2, 0, 1}};
    for (int t = 0; t < 3; ++t) {
        // The three towers stand at x = -1.5, 0 and 1.5.
        const float x = 1.5f * static_cast<float>(t - 1);
        const glm::mat4 tower = glm::translate(glm::mat4(1.0f), {x, 0.0f, 0.0f});
        world.AddMesh(a.Base, glm::translate(tower, {0.0f, 0.08f, 0.0f}),
                      Lit(Color::FromHex(0x8C6A5AFF), 0.1f));
        world.AddMesh(a.Stick, glm::translate(tower, {0.0f, 1.0f, 0.0f}),
                      Lit(Color::FromHex(0xD8C3A5FF), 0.2f));
        // The bound on s has to be tested first, since the full third row would otherwise be read
        // past its end.
        for (int s = 0; s < 4 && stacks[t][s] >= 0; ++s) {
            // Slots sit at 0.31, 0.61, 0.91 and 1.21. The translucent hoop below uses the 1.21 of
            // slot 3, and as the middle tower holds only two hoops, slot 2 stays visibly empty
            // beneath it.
            const glm::mat4 hoop = glm::translate(tower, {0.0f, 0.31f + 0.3f * static_cast<float>(s), 0.0f});
            world.AddMesh(a.Hoop, hoop, Lit(kinds[stacks[t][s]], 0.45f));
        }
    }
    // The translucent landing preview above the middle tower.
    world.AddMesh(a.Hoop, glm::translate(glm::mat4(1.0f), {0.0f, 1.21f, 0.0f}),
                  Lit(kinds[2].WithAlpha(0.45f), 0.3f));
    // The interface goes into the same pass as the board. World items of a pass are drawn before
    // its screen-space ones, so text and buttons end up on top.
    RenderPass& screen = world;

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
    // This is the centre of the button rectangle: 150 + 240 / 2 = 270 and 820 + 86 / 2 = 863.
    // Moving the button means moving the text too.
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

// The flat look: an orthographic camera over world-space sprites (bases, sticks, hoops as squashed
// rings, a dragged hoop floating in front), and a skin preview inset: a perspective camera renders
// a hoop into an off-screen texture that the interface shows as a raw image.
void BuildFlatDemo(DemoAssets& a, DrawList& list, int width, int height) {
    auto previewTarget = std::make_shared<RenderTexture>(256, 256);
    // The texture pass is added before the screen pass that shows its result, so the hoop is
    // already in the texture when the inset is drawn.
    RenderPass& preview = list.AddTexturePass(previewTarget, Color::FromHex(0xFFF4E0FF));
    CameraProjection previewCamera;
    previewCamera.FieldOfView = 35.0f;
    // The viewport matches the square 256 by 256 target, which keeps the hoop's proportions right.
    previewCamera.Viewport = {256.0f, 256.0f};
    previewCamera.Pose = CameraPose::LookAt({0.0f, 1.6f, -2.2f}, {0.0f, 0.0f, 0.0f});
    preview.SetWorldView(ViewOf(previewCamera));
    preview.AddMesh(a.Hoop, glm::rotate(glm::mat4(1.0f), glm::radians(25.0f), {0.0f, 0.0f, 1.0f}),
                    Lit(Color::FromHex(0x9B5DE5FF), 0.5f));

    RenderPass& screen = list.AddScreenPass(Color::FromHex(0xFCE8D5FF));
    CameraProjection camera;
    camera.Kind = ProjectionKind::Orthographic;
    camera.OrthographicSize = 4.0f;
    camera.Viewport = {static_cast<float>(width), static_cast<float>(height)};
    camera.Pose.Position = {0.0f, 0.0f, -10.0f};
    screen.SetWorldView(ViewOf(camera));
    const Sprite pill = MakeSprite(a.Button, 96.0f);
    const Sprite ring = MakeSprite(a.FlatHoop, 96.0f);
    const Sprite stick = MakeSprite(a.FlatStick, 96.0f);
    const Color kinds[3] = {Color::FromHex(0xE8505BFF), Color::FromHex(0x3FA7D6FF),
                            Color::FromHex(0x43AA8BFF)};
    const int stacks[3][3] = {{0, 1, -1}, {2, 2, 0}, {1, -1, -1}};
    for (int t = 0; t < 3; ++t) {
        const glm::vec3 at{1.2f * static_cast<float>(t - 1), -1.6f, 0.0f};
        const glm::mat4 tower = glm::translate(glm::mat4(1.0f), at);
        // A tower's sprites all lie at z = 0, so depth cannot order them. The last argument does:
        // 0 for base and stick, 1 for stacked rings, 2 for the dragged one.
        screen.AddWorldSprite(pill, glm::scale(tower, {1.0f, 0.22f, 1.0f}), Color::FromHex(0x8C6A5AFF), 0, 0);
        screen.AddWorldSprite(stick, glm::translate(tower, {0.0f, 0.95f, 0.0f}), Color::FromHex(0xC9AE8CFF),
                              0, 0);
        for (int s = 0; s < 3 && stacks[t][s] >= 0; ++s) {
            const glm::mat4 hoop = glm::translate(tower, {0.0f, 0.35f + 0.42f * static_cast<float>(s), 0.0f});
            // The scale is multiplied in after the translation, so it squashes the ring about its
            // own centre and leaves the slot heights of 0.35, 0.77 and 1.19 as they are.
            screen.AddWorldSprite(ring, glm::scale(hoop, {0.95f, 0.42f, 1.0f}), kinds[stacks[t][s]], 0, 1);
        }
    }
    screen.AddWorldSprite(
        ring, glm::scale(glm::translate(glm::mat4(1.0f), {0.35f, 1.0f, -0.1f}), {0.95f, 0.42f, 1.0f}),
        kinds[1], 0, 2);

    const float inset = static_cast<float>(width) * 0.34f;
    // For a width of 360 the inset is 122.4 pixels square, and its left edge is at 360 - 122.4 -
    // 14 = 223.6, which leaves a margin of 14 at the right and the top.
    const RectF frame{static_cast<float>(width) - inset - 14.0f, 14.0f, inset, inset};
    // The dark backing reaches 6 pixels past the inset on each side, hence 12 more in width and
    // height. It is added before the image so that only its rim shows.
    screen.AddSprite(MakeSprite(a.Button, 100.0f, {0.5f, 0.5f}, glm::vec4(32.0f)),
                     {frame.X - 6, frame.Y - 6, frame.Width + 12, frame.Height + 12},
                     Color::FromHex(0x2B3A4AFF), 0.5f);
    screen.AddImage(previewTarget->Id(), {}, frame);
    TextItem label;
    label.Text = "Skins";
    label.Position = {14.0f, 20.0f};
    label.PixelSize = 26.0f;
    label.Bold = true;
    label.Tint = Color::FromHex(0x2B3A4AFF);
    screen.AddText(label);
}

// Renders, saves the picture next to the build, and compares it with the committed reference
// (or rewrites the reference when ZOLVANE_UPDATE_REFERENCES=1).
void ExpectMatchesReference(const std::string& name, int width, int height,
                            const std::function<void(DrawList&)>& build) {
    std::string error;
    auto renderer = backends::HeadlessRenderer::Create(width, height, "", error);
    // A failed ASSERT returns from this helper only, not from the test that called it. Both tests
    // call it as their last step, so nothing runs on after a failure.
    ASSERT_TRUE(renderer) << error;
    DrawList list(width, height);
    build(list);
    renderer->Draw(list);
    const Image actual = renderer->Capture();

    const std::string outDir = ZOLVANE_TEST_OUTPUT;
    std::filesystem::create_directories(outDir);
    // Saved before the comparison, so the rendered picture is there to look at even when the
    // reference is missing or differs.
    ASSERT_TRUE(backends::WritePngFile(outDir + "/" + name + ".png", actual, error)) << error;

    const std::string reference = std::string(ZOLVANE_TEST_REFERENCES) + "/" + name + ".png";
    const char* update = std::getenv("ZOLVANE_UPDATE_REFERENCES");
    // getenv returns null for an unset variable, which must not reach std::string. Only the exact
    // value 1 rewrites; others such as 0 or true run the normal comparison.
    if (update && std::string(update) == "1") {
        ASSERT_TRUE(backends::WritePngFile(reference, actual, error)) << error;
        std::cout << "rewrote " << reference << "\n";
        return;
    }
    Image expected;
    ASSERT_TRUE(backends::ReadPngFile(reference, expected, error))
        << error << " (run with ZOLVANE_UPDATE_REFERENCES=1 to create it)";
    std::string report;
    // A pixel may differ by up to 12 per channel, and 0.4 percent of the pixels may differ by
    // more. That is 2073 of the 518400 pixels in the 540 by 960 picture and 921 of the 230400 in
    // the 360 by 640 one.
    const bool same = backends::ImagesMatch(actual, expected, 12, 0.004, &report);
    if (!same) {
        backends::WritePngFile(outDir + "/" + name + "_diff.png",
                               backends::DifferenceImage(actual, expected, 12), error);
    }
    EXPECT_TRUE(same) << report << "; picture in " << outDir;
}

TEST(RenderDemo, SolidLookMatchesTheReferencePicture) {
    DemoAssets assets;
    ExpectMatchesReference("render_demo", Width, Height, [&](DrawList& list) { BuildDemo(assets, list); });
}

TEST(RenderDemo, FlatLookAndPreviewInsetMatchTheReferencePicture) {
    DemoAssets assets;
    // The size is given to the renderer here and to the builder below. The two must agree, since
    // the builder derives its camera and the inset's place from it.
    ExpectMatchesReference("render_flat", 360, 640,
                           [&](DrawList& list) { BuildFlatDemo(assets, list, 360, 640); });
}

}  // namespace
