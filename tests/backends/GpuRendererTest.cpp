// The GPU renderer, checked through the pixels of the headless OpenGL ES renderer and, for what
// reaches the device, through a device that records uploads, frees and draws.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>

#include "backends/gl/RecordingDevice.h"
#include "backends/headless/Headless.h"
#include "engine/console/DebugConsole.h"
#include "engine/log/Logger.h"
#include "engine/render/SpriteShapes.h"
#include "engine/render/TextMeasure.h"
#include "engine/scene/World.h"
#include "engine/view/FrameRenderer.h"
#include "engine/view/PlatformFrame.h"

namespace {

using namespace engine;

class GpuRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        _renderer = backends::HeadlessRenderer::Create(64, 64, "", error);
        ASSERT_TRUE(_renderer) << error;
    }

    Rgba8 Pixel(int x, int y) const { return _renderer->Capture().At(x, y); }

    std::unique_ptr<backends::HeadlessRenderer> _renderer;
};

TEST_F(GpuRendererTest, ReuploadsATextureWhenItsVersionChangesAndFreesItWhenDropped) {
    auto texture = std::make_shared<Texture>(Image(4, 4, {255, 0, 0, 255}), TextureFilter::Nearest);
    const auto draw = [&] {
        DrawList list(64, 64);
        RenderPass& pass = list.AddScreenPass(Color::Black());
        pass.AddSprite(MakeSprite(texture), {0, 0, 64, 64}, Color::White());
        _renderer->Draw(list);
    };
    draw();
    EXPECT_EQ(Pixel(32, 32), (Rgba8{255, 0, 0, 255}));
    draw();  // same version: nothing to upload, same picture
    EXPECT_EQ(Pixel(10, 50), (Rgba8{255, 0, 0, 255}));
    Image& pixels = texture->EditPixels();
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            pixels.Set(x, y, {0, 0, 255, 255});
        }
    }
    draw();
    EXPECT_EQ(Pixel(32, 32), (Rgba8{0, 0, 255, 255}));
    EXPECT_EQ(_renderer->Renderer().CachedTextureCount(), 1u);
    texture.reset();
    _renderer->Draw(DrawList(64, 64));
    EXPECT_EQ(_renderer->Renderer().CachedTextureCount(), 0u);
}

TEST_F(GpuRendererTest, ARenderTextureDrawnInOnePassIsShownByALaterOne) {
    auto target = std::make_shared<RenderTexture>(32, 32);
    DrawList list(64, 64);
    RenderPass& offscreen = list.AddTexturePass(target, Color::FromHex(0x00FF00FF));
    offscreen.AddQuad({0, 0, 16, 32}, Color::FromHex(0xFF0000FF));
    RenderPass& screen = list.AddScreenPass(Color::Black());
    screen.AddImage(target->Id(), {}, {0, 0, 64, 64});  // shown twice as large
    _renderer->Draw(list);
    EXPECT_EQ(Pixel(10, 10), (Rgba8{255, 0, 0, 255}));
    EXPECT_EQ(Pixel(54, 54), (Rgba8{0, 255, 0, 255}));
    // Linear filtering blends across the seam instead of jumping.
    const Rgba8 seam = Pixel(32, 20);
    EXPECT_GT(seam.R, 20);
    EXPECT_GT(seam.G, 20);
}

TEST_F(GpuRendererTest, ClipsTranslucencyAndAlignedTextLandWhereAsked) {
    DrawList list(64, 64);
    RenderPass& pass = list.AddScreenPass(Color::White());
    pass.PushClip({0, 0, 32, 64});
    pass.AddQuad({0, 0, 64, 32}, Color::FromHex(0x0000FFFF));
    pass.PopClip();
    pass.AddQuad({0, 32, 64, 32}, Color{0.0f, 0.0f, 0.0f, 0.5f});
    TextItem text;
    text.Text = "W";
    text.PixelSize = 20.0f;
    text.Position = {64.0f, 64.0f};
    text.HorizontalAlign = TextAlign::End;
    text.VerticalAlign = TextAlign::End;
    text.Tint = Color::FromHex(0xFF0000FF);
    pass.AddText(text);
    _renderer->Draw(list);
    EXPECT_EQ(Pixel(10, 10), (Rgba8{0, 0, 255, 255}));
    EXPECT_EQ(Pixel(50, 10), (Rgba8{255, 255, 255, 255}));  // outside the clip
    const Rgba8 grey = Pixel(10, 40);
    EXPECT_NEAR(grey.R, 128, 2);
    EXPECT_EQ(grey.R, grey.B);
    // The red glyph sits in the bottom-right corner, nowhere near the top-left of the grey band.
    int red = 0;
    const Image picture = _renderer->Capture();
    for (int y = 32; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const Rgba8 p = picture.At(x, y);
            if (p.R > 100 && p.G < 60) {
                ++red;
                EXPECT_GT(x, 40);
                EXPECT_GT(y, 40);
            }
        }
    }
    EXPECT_GT(red, 10);
}

// Overlay triangles land over everything on the screen, even when the last pass drew into a render
// texture, and only inside their clip.
TEST_F(GpuRendererTest, OverlayTrianglesLieOverTheWholeFrameWithinTheirClip) {
    auto white = std::make_shared<Texture>(Image(1, 1, {255, 255, 255, 255}), TextureFilter::Nearest);
    auto offscreen = std::make_shared<RenderTexture>(8, 8);
    DrawList list(64, 64);
    list.AddScreenPass(Color::White()).AddQuad({0, 0, 64, 64}, Color::FromHex(0xFF0000FF));
    list.AddTexturePass(offscreen, Color::Black());
    OverlayTriangles overlay;
    overlay.Texture = list.Use(white);
    const Rgba8 blue{0, 0, 255, 255};
    overlay.Vertices = {
        {{0, 0}, blue, {0, 0}}, {{64, 0}, blue, {1, 0}}, {{64, 64}, blue, {1, 1}}, {{0, 64}, blue, {0, 1}}};
    // The last triangle names a corner that is not there and is dropped.
    overlay.Indices = {0, 1, 2, 0, 2, 3, 0, 2, 9};
    overlay.Clip = {0, 0, 32, 64};
    list.AddOverlay(overlay);
    _renderer->Draw(list);
    EXPECT_EQ(Pixel(10, 10), blue);
    EXPECT_EQ(Pixel(10, 60), blue);
    EXPECT_EQ(Pixel(50, 10), (Rgba8{255, 0, 0, 255}));  // outside the clip: the game's picture
}

TEST_F(GpuRendererTest, MeasuresTextWithTheFontItDrawsWithWhileItLives) {
    EXPECT_EQ(&CurrentTextMeasurer(), &_renderer->Renderer());
    const glm::vec2 size = MeasureText("Level 12", 44.0f);
    EXPECT_NEAR(size.y, 51.0f, 2.0f);  // DejaVu Sans line skip
    EXPECT_GT(size.x, 150.0f);
    EXPECT_LT(size.x, 220.0f);
    _renderer.reset();
    EXPECT_NE(dynamic_cast<FallbackTextMeasurer*>(&CurrentTextMeasurer()), nullptr);
}

// ---- the world: depth, translucency, render textures ----------------------------------------

constexpr int WorldSize = 128;

// A camera 10 in front of the origin looking along +z, 30° high, as the board's cameras do.
WorldView CameraView(int width = WorldSize, int height = WorldSize) {
    CameraProjection camera;
    camera.FieldOfView = 30.0f;
    camera.Viewport = {static_cast<float>(width), static_cast<float>(height)};
    camera.Pose.Position = {0.0f, 0.0f, -10.0f};
    WorldView view;
    view.View = camera.ViewMatrix();
    view.Projection = camera.ProjectionMatrix();
    view.Eye = camera.Pose.Position;
    view.Forward = camera.Pose.Forward();
    view.Light.Direction = glm::normalize(view.Light.Direction);
    return view;
}

Material Flat(Color c) {
    Material m;
    m.Shading = ShadingMode::Unlit;
    m.BaseColor = c;
    return m;
}

// A hoop of radius 1 standing up to face the camera, at a distance z behind the origin.
glm::mat4 Upright(float z) {
    return glm::rotate(glm::translate(glm::mat4(1.0f), {0.0f, 0.0f, z}), glm::radians(90.0f),
                       {1.0f, 0.0f, 0.0f});
}

std::shared_ptr<const Mesh> Hoop() {
    static const auto hoop = std::make_shared<Mesh>(MakeTorus(1.0f, 0.3f, 48, 16));
    return hoop;
}

const Color Red = Color::FromHex(0xFF0000FF);
const Color Blue = Color::FromHex(0x0000FFFF);

// Row 43 of the middle column crosses the top of both hoops' tubes (the near one at 0, the far
// one 3 behind); row 49 only the far one's, through the near one's hole.
constexpr int BothRow = 43;
constexpr int FarOnlyRow = 49;

class GpuWorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        _renderer = backends::HeadlessRenderer::Create(WorldSize, WorldSize, "", error);
        ASSERT_TRUE(_renderer) << error;
    }
    Image Render(const DrawList& list) {
        _renderer->Draw(list);
        return _renderer->Capture();
    }
    std::unique_ptr<backends::HeadlessRenderer> _renderer;
};

struct DepthCase {
    const char* Name;
    bool RedFirst;
};

// Two hoops through each other, turned 30° either way about the upright axis: on the left the
// blue one is nearer, on the right the red one. No order of whole objects gets both sides right;
// the depth buffer does, whichever was added first.
TEST_F(GpuWorldTest, HoopsThroughEachOtherHideEachOtherPixelByPixel) {
    const auto turned = [](float degrees) {
        return glm::rotate(glm::rotate(glm::mat4(1.0f), glm::radians(degrees), {0.0f, 1.0f, 0.0f}),
                           glm::radians(90.0f), {1.0f, 0.0f, 0.0f});
    };
    for (const DepthCase& c : {DepthCase{"red added first", true}, DepthCase{"blue added first", false}}) {
        SCOPED_TRACE(c.Name);
        DrawList list(WorldSize, WorldSize);
        RenderPass& pass = list.AddScreenPass(Color::White());
        pass.SetWorldView(CameraView());
        for (const bool red : {c.RedFirst, !c.RedFirst}) {
            pass.AddMesh(Hoop(), turned(red ? 30.0f : -30.0f), Flat(red ? Red : Blue));
        }
        const Image picture = Render(list);
        EXPECT_EQ(picture.At(43, 64), (Rgba8{0, 0, 255, 255}));
        EXPECT_EQ(picture.At(84, 64), (Rgba8{255, 0, 0, 255}));
        EXPECT_EQ(picture.At(64, 64), (Rgba8{255, 255, 255, 255}));  // through both holes
    }
}

struct PreviewCase {
    const char* Name;
    float PreviewZ;
    Rgba8 Expected;
};

// The landing preview is a translucent hoop: over an opaque one it tints it, behind it it hides.
TEST_F(GpuWorldTest, ATranslucentPreviewBlendsOverAnOpaqueHoopAndHidesBehindIt) {
    const PreviewCase cases[] = {
        {"preview in front", 0.0f, {128, 0, 127, 255}},
        {"preview behind", 3.0f, {255, 0, 0, 255}},
    };
    for (const PreviewCase& c : cases) {
        SCOPED_TRACE(c.Name);
        DrawList list(WorldSize, WorldSize);
        RenderPass& pass = list.AddScreenPass(Color::White());
        pass.SetWorldView(CameraView());
        // The preview is added first: translucent items wait for every opaque one.
        pass.AddMesh(Hoop(), Upright(c.PreviewZ), Flat(Blue.WithAlpha(0.5f)));
        pass.AddMesh(Hoop(), Upright(c.PreviewZ == 0.0f ? 3.0f : 0.0f), Flat(Red));
        const Image picture = Render(list);
        const Rgba8 p = picture.At(64, BothRow);
        EXPECT_NEAR(p.R, c.Expected.R, 2);
        EXPECT_NEAR(p.G, c.Expected.G, 2);
        EXPECT_NEAR(p.B, c.Expected.B, 2);
    }
}

// The skin preview: a camera draws a hoop into a render texture that a UI image shows, the right
// way up.
// Still meshes of one material are drawn joined from the second frame on: lit, turned, scaled and
// mirrored ones must look as they did when each was drawn on its own.
TEST_F(GpuWorldTest, JoinedStillMeshesLookAsTheyDidDrawnOneByOne) {
    Material shiny;
    shiny.BaseColor = Color::FromHex(0x3FA7D6FF);
    shiny.Specular = 0.8f;
    shiny.Shininess = 56.0f;
    const glm::mat4 models[] = {
        glm::translate(Upright(0.0f), {-1.6f, 0.0f, 0.0f}),
        glm::scale(glm::rotate(glm::translate(glm::mat4(1.0f), {1.6f, 0.0f, 1.0f}), glm::radians(60.0f),
                               {1.0f, 0.2f, 0.0f}),
                   {0.6f, 1.4f, 0.8f}),
        glm::scale(glm::translate(Upright(2.0f), {0.0f, 0.0f, 2.0f}), {-1.0f, 1.0f, 1.0f}),
    };
    DrawList list(WorldSize, WorldSize);
    RenderPass& pass = list.AddScreenPass(Color::White());
    pass.SetWorldView(CameraView());
    for (const glm::mat4& model : models) {
        pass.AddMesh(Hoop(), model, shiny);
    }
    const Image alone = Render(list);
    const Image joined = Render(list);
    EXPECT_EQ(_renderer->Renderer().MergedMeshCount(), 1u);
    int differing = 0;
    int drawn = 0;
    for (int y = 0; y < WorldSize; ++y) {
        for (int x = 0; x < WorldSize; ++x) {
            const Rgba8 a = alone.At(x, y);
            const Rgba8 b = joined.At(x, y);
            drawn += a != Rgba8{255, 255, 255, 255} ? 1 : 0;
            differing +=
                std::abs(a.R - b.R) > 2 || std::abs(a.G - b.G) > 2 || std::abs(a.B - b.B) > 2 ? 1 : 0;
        }
    }
    EXPECT_GT(drawn, WorldSize * WorldSize / 10);
    EXPECT_LE(differing, 4) << "of " << drawn << " drawn pixels";
}

TEST_F(GpuWorldTest, ARenderTextureOfTheWorldIsShownUprightByAUiImage) {
    auto target = std::make_shared<RenderTexture>(64, 64);
    DrawList list(WorldSize, WorldSize);
    RenderPass& preview = list.AddTexturePass(target, Color::White());
    preview.SetWorldView(CameraView(64, 64));
    // A red quad over the upper half of the preview's picture only.
    static const auto quad = std::make_shared<Mesh>(MakeQuad(20.0f, 20.0f));
    preview.AddMesh(quad, glm::translate(glm::mat4(1.0f), {0.0f, 10.0f, 0.0f}), Flat(Red));
    RenderPass& screen = list.AddScreenPass(Color::Black());
    screen.AddImage(target->Id(), {}, {32, 32, 64, 64});
    const Image picture = Render(list);
    EXPECT_EQ(picture.At(64, 40), (Rgba8{255, 0, 0, 255}));      // top of the image
    EXPECT_EQ(picture.At(64, 88), (Rgba8{255, 255, 255, 255}));  // bottom
    EXPECT_EQ(picture.At(10, 10), (Rgba8{0, 0, 0, 255}));        // outside it
}

TEST_F(GpuWorldTest, LitHoopsShadeAsTheLightingFormulaSays) {
    DrawList list(WorldSize, WorldSize);
    RenderPass& pass = list.AddScreenPass(Color::Black());
    WorldView view = CameraView();
    // Light straight from the camera onto a quad facing it: every pixel sees the same light.
    view.Light.Direction = {0.0f, 0.0f, 1.0f};
    pass.SetWorldView(view);
    Material lit;
    lit.BaseColor = Color::FromHex(0x3FA7D6FF);
    lit.Specular = 0.0f;
    static const auto quad = std::make_shared<Mesh>(MakeQuad(4.0f, 4.0f));
    pass.AddMesh(quad, glm::mat4(1.0f), lit);
    const Image picture = Render(list);
    const Rgba8 expected = Shade(lit, view.Light, {0.0f, 0.0f, -1.0f}, {0.0f, 0.0f, -1.0f}).ToRgba8();
    const Rgba8 p = picture.At(64, 64);
    EXPECT_NEAR(p.R, expected.R, 2);
    EXPECT_NEAR(p.G, expected.G, 2);
    EXPECT_NEAR(p.B, expected.B, 2);
}

// Theme values can make a sprite or a mesh far larger than the screen: the GPU clips them; the
// rest of the frame still draws.
TEST_F(GpuWorldTest, HugeSpritesAndMeshesFromThemeValuesDrawWithoutHarm) {
    auto texture = std::make_shared<Texture>(Image(8, 8, {0, 255, 0, 255}));
    Sprite tiny = MakeSprite(texture, 0.0001f);  // 80000 units wide
    DrawList list(WorldSize, WorldSize);
    RenderPass& pass = list.AddScreenPass(Color::White());
    pass.SetWorldView(CameraView());
    pass.AddWorldSprite(tiny, glm::translate(glm::mat4(1.0f), {0.0f, 0.0f, 5.0f}), Color::White());
    pass.AddMesh(Hoop(), glm::scale(Upright(0.0f), glm::vec3(100.0f)), Flat(Red));
    const float inf = std::numeric_limits<float>::infinity();
    pass.AddMesh(Hoop(), glm::scale(Upright(0.0f), glm::vec3(inf)), Flat(Blue));
    pass.AddWorldSprite(tiny, glm::scale(glm::mat4(1.0f), glm::vec3(std::nanf(""))), Color::White());
    pass.AddQuad({0, 0, 8, 8}, Blue);
    EXPECT_EQ(pass.WorldItems().size(), 2u);  // the non-finite ones never get in
    const Image picture = Render(list);
    EXPECT_EQ(picture.At(4, 4), (Rgba8{0, 0, 255, 255}));
    EXPECT_EQ(picture.At(100, 100), (Rgba8{0, 255, 0, 255}));  // the sprite behind the huge hoop's hole
}

TEST_F(GpuWorldTest, AMeshTheGpuCannotTakeIsLoggedOnceAndTheOthersDraw) {
    Logger logger;
    logger.SetEcho(false);
    logger.SetCapture(true);
    SetCurrentLogger(&logger);
    auto broken = std::make_shared<Mesh>();
    broken->Positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    broken->Normals = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
    broken->Indices = {0, 1, 7};
    DrawList list(WorldSize, WorldSize);
    RenderPass& pass = list.AddScreenPass(Color::White());
    pass.SetWorldView(CameraView());
    pass.AddMesh(broken, glm::mat4(1.0f), Flat(Blue));
    pass.AddMesh(Hoop(), Upright(0.0f), Flat(Red));
    Render(list);
    const Image picture = Render(list);
    SetCurrentLogger(nullptr);
    EXPECT_EQ(picture.At(64, BothRow), (Rgba8{255, 0, 0, 255}));
    ASSERT_EQ(logger.Captured().size(), 1u);
    EXPECT_NE(logger.Captured()[0].Text.find("index 7 is past the 3 vertices"), std::string::npos)
        << logger.Captured()[0].Text;
}

// ---- what reaches the device --------------------------------------------------------------------

class RecordingTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        _renderer = backends::GpuRenderer::Create(_device, "", error);
        ASSERT_TRUE(_renderer) << error;
    }
    backends::RecordingDevice _device{256};
    std::unique_ptr<backends::GpuRenderer> _renderer;
};

TEST_F(RecordingTest, AMeshIsUploadedOnceOverManyFramesAgainWhenChangedAndFreedWhenDropped) {
    auto mesh = std::make_shared<Mesh>(MakeTorus(1.0f, 0.3f));
    const auto frame = [&] {
        DrawList list(64, 64);
        RenderPass& pass = list.AddScreenPass(Color::Black());
        pass.SetWorldView(CameraView());
        if (mesh) {
            pass.AddMesh(mesh, Upright(0.0f), Flat(Red));
            pass.AddMesh(mesh, Upright(3.0f), Flat(Blue));  // the same mesh twice, one upload
        }
        _renderer->Draw(list);
    };
    for (int i = 0; i < 120; ++i) {
        frame();
    }
    EXPECT_EQ(_device.Totals().MeshUploads, 1u);
    EXPECT_EQ(_device.Totals().MeshDraws, 240u);
    mesh->Positions[0].x += 0.01f;
    mesh->MarkChanged();
    frame();
    frame();
    EXPECT_EQ(_device.Totals().MeshUploads, 2u);
    EXPECT_EQ(_device.Totals().MeshFrees, 1u);
    // A copy is another mesh to the device.
    mesh = std::make_shared<Mesh>(*mesh);
    frame();
    EXPECT_EQ(_device.Totals().MeshUploads, 3u);
    mesh.reset();
    frame();
    EXPECT_EQ(_device.LiveMeshes(), 0u);
    EXPECT_EQ(_renderer->CachedMeshCount(), 0u);
}

TEST_F(RecordingTest, StillMeshesOfAMaterialCostOneDrawAndAMovingOneIsDrawnAlone) {
    auto mesh = std::make_shared<Mesh>(MakeTorus(1.0f, 0.3f, 12, 6));
    constexpr int Reds = 10;
    float lifted = 0.0f;  // where the first red hoop is, moved by the frames that carry it
    const auto frame = [&] {
        DrawList list(64, 64);
        RenderPass& pass = list.AddScreenPass(Color::Black());
        pass.SetWorldView(CameraView());
        if (mesh) {
            for (int i = 0; i < Reds; ++i) {
                pass.AddMesh(
                    mesh,
                    glm::translate(Upright(3.0f), {static_cast<float>(i), i == 0 ? lifted : 0.0f, 0.0f}),
                    Flat(Red));
            }
            pass.AddMesh(mesh, Upright(0.0f), Flat(Blue));
            Material seeThrough = Flat(Blue);
            seeThrough.BaseColor.A = 0.5f;
            pass.AddMesh(mesh, Upright(6.0f), seeThrough);  // translucent: always its own draw
            pass.AddMesh(mesh, Upright(7.0f), seeThrough);
        }
        const std::size_t draws = _device.Totals().MeshDraws;
        const std::size_t uploads = _device.Totals().MeshUploads;
        _renderer->Draw(list);
        return std::pair{_device.Totals().MeshDraws - draws, _device.Totals().MeshUploads - uploads};
    };
    struct Step {
        const char* Name;
        bool Carried;
        std::size_t Draws;
        std::size_t Uploads;
    };
    const Step steps[] = {
        {"first frame: nothing has stood still yet", false, Reds + 3, 1},
        {"second frame: the reds joined", false, 1 + 1 + 2, 1},
        {"still: nothing uploaded", false, 4, 0},
        {"one red lifted: the rest joined again", true, 1 + 1 + 1 + 2, 1},
        {"carried on: no upload", true, 5, 0},
        {"carried on", true, 5, 0},
        {"put down: where it was last frame, so joined again", false, 4, 1},
        {"still", false, 4, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.Name);
        if (step.Carried) {
            lifted += 0.25f;
        }
        const auto [draws, uploads] = frame();
        EXPECT_EQ(draws, step.Draws);
        EXPECT_EQ(uploads, step.Uploads);
    }
    EXPECT_EQ(_renderer->MergedMeshCount(), 1u);
    mesh.reset();
    frame();
    EXPECT_EQ(_renderer->MergedMeshCount(), 0u);
    EXPECT_EQ(_device.LiveMeshes(), 0u);
}

TEST_F(RecordingTest, ADeviceTextureIsFreedWhenNoFrameUsesItAndTheGameDropsIt) {
    auto kept = std::make_shared<Texture>(Image(4, 4, {255, 0, 0, 255}));
    auto dropped = std::make_shared<Texture>(Image(4, 4, {0, 255, 0, 255}));
    DrawList list(64, 64);
    RenderPass& pass = list.AddScreenPass(Color::Black());
    pass.AddSprite(MakeSprite(kept), {0, 0, 8, 8}, Color::White());
    pass.AddSprite(MakeSprite(dropped), {8, 0, 8, 8}, Color::White());
    _renderer->Draw(list);
    const std::size_t live = _device.LiveTextures();
    const std::size_t uploads = _device.Totals().TextureUploads;
    // Another frame without them: the one the game still holds stays on the device.
    list.Reset(64, 64);
    list.AddScreenPass(Color::Black());
    dropped.reset();
    _renderer->Draw(list);
    EXPECT_EQ(_device.LiveTextures(), live - 1);
    EXPECT_EQ(_device.Totals().TextureFrees, 1u);
    EXPECT_EQ(_renderer->CachedTextureCount(), 1u);
    // Shown again: no new upload.
    list.Reset(64, 64);
    list.AddScreenPass(Color::Black()).AddSprite(MakeSprite(kept), {0, 0, 8, 8}, Color::White());
    _renderer->Draw(list);
    EXPECT_EQ(_device.Totals().TextureUploads, uploads);
}

// The console's triangles reach the GPU after the game's interface, each draw within a scissor
// inside the screen, with the font atlas uploaded once.
TEST(RecordingConsoleTest, TheOpenConsoleIsDrawnLastWithAScissor) {
    backends::RecordingDevice device;
    std::string error;
    std::unique_ptr<backends::GpuRenderer> renderer = backends::GpuRenderer::Create(device, "", error);
    ASSERT_TRUE(renderer) << error;
    engine::World world;
    world.GetLogger().SetEcho(false);
    engine::DebugConsole& console = engine::DebugConsole::Of(world);
    console.Start();
    console.SetOpen(true);
    auto texture = std::make_shared<Texture>(Image(4, 4, {255, 0, 0, 255}));
    FrameRenderer::Of(world).AddContributor(0, [&](DrawList& list, const Screen&) {
        FrameRenderer::OverlayPass(list).AddSprite(MakeSprite(texture), {0, 0, 64, 64}, Color::White());
    });
    DrawList list;
    for (int frame = 0; frame < 3; ++frame) {
        PlatformEvents events;
        events.Width = 320;
        events.Height = 480;
        events.DeltaSeconds = 1.0 / 60.0;
        list.Reset(events.Width, events.Height);
        RunPlatformFrame(world, events, list);
        renderer->Draw(list);
    }
    ASSERT_FALSE(list.Overlays().empty());
    const std::vector<backends::RecordingDevice::SpriteDraw>& draws = device.SpriteDraws();
    ASSERT_GE(draws.size(), 2u);
    EXPECT_FALSE(draws.front().Clip) << "the game's own sprite";
    std::size_t triangles = 0;
    for (std::size_t i = 1; i < draws.size(); ++i) {
        ASSERT_TRUE(draws[i].Clip);
        EXPECT_GE(draws[i].Clip->X, 0);
        EXPECT_GE(draws[i].Clip->Y, 0);
        EXPECT_LE(draws[i].Clip->X + draws[i].Clip->Width, 320);
        EXPECT_LE(draws[i].Clip->Y + draws[i].Clip->Height, 480);
        EXPECT_FALSE(draws[i].World);
        EXPECT_EQ(draws[i].Texture, draws[1].Texture) << "every console draw samples the font atlas";
        triangles += draws[i].Triangles;
    }
    EXPECT_GT(triangles, 50u);
    const std::size_t uploads = device.Totals().TextureUploads;
    list.Reset(320, 480);
    PlatformEvents events;
    events.Width = 320;
    events.Height = 480;
    RunPlatformFrame(world, events, list);
    renderer->Draw(list);
    EXPECT_EQ(device.Totals().TextureUploads, uploads);
}

TEST_F(RecordingTest, WhatTheDeviceCannotMakeIsLoggedAndSkippedAndTheRestDraws) {
    Logger logger;
    logger.SetEcho(false);
    logger.SetCapture(true);
    SetCurrentLogger(&logger);
    auto huge = std::make_shared<Texture>(Image(512, 8, {255, 0, 0, 255}));  // the device takes 256
    auto fine = std::make_shared<Texture>(Image(4, 4, {255, 0, 0, 255}));
    auto empty = std::make_shared<Mesh>();
    DrawList list(64, 64);
    RenderPass& pass = list.AddScreenPass(Color::Black());
    pass.SetWorldView(CameraView());
    pass.AddMesh(empty, glm::mat4(1.0f), Flat(Red));  // nothing to draw: never an item
    pass.AddMesh(Hoop(), glm::mat4(1.0f), Flat(Red));
    pass.AddSprite(MakeSprite(huge), {0, 0, 8, 8}, Color::White());
    pass.AddSprite(MakeSprite(fine), {8, 0, 8, 8}, Color::White());
    _renderer->Draw(list);
    _renderer->Draw(list);
    SetCurrentLogger(nullptr);
    EXPECT_EQ(pass.WorldItems().size(), 1u);
    EXPECT_EQ(_device.Totals().MeshDraws, 2u);
    ASSERT_EQ(logger.Captured().size(), 1u);  // once, not every frame
    EXPECT_NE(logger.Captured()[0].Text.find("512x8"), std::string::npos) << logger.Captured()[0].Text;
    EXPECT_NE(logger.Captured()[0].Text.find("not drawn"), std::string::npos);
    EXPECT_EQ(_device.Totals().SpriteDraws, 2u);  // the small sprite, each frame
}

TEST(Fonts, AMissingFontIsAClearErrorNamingThePath) {
    backends::FontPaths fonts;
    std::string error;
    EXPECT_FALSE(backends::FindFonts("/nonexistent/Fancy.ttf", fonts, error));
    EXPECT_NE(error.find("/nonexistent/Fancy.ttf"), std::string::npos) << error;
    EXPECT_NE(error.find("FontPath"), std::string::npos) << error;
    EXPECT_EQ(backends::HeadlessRenderer::Create(8, 8, "/nonexistent/Fancy.ttf", error), nullptr);
    ASSERT_TRUE(backends::FindFonts("", fonts, error)) << error;
    EXPECT_NE(fonts.Regular.find("DejaVuSans.ttf"), std::string::npos);
    EXPECT_NE(fonts.Bold.find("DejaVuSans-Bold.ttf"), std::string::npos);
}

// A FontPath that names no usable font is refused with the file and the reason, whatever is wrong
// with it; a real font file is taken.
TEST(Fonts, AnOverrideMustBeAFontFile) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "zolvane-font-test";
    std::filesystem::create_directories(folder);
    const std::string junk = (folder / "Junk.ttf").string();
    {
        std::ofstream out(junk, std::ios::binary);
        for (int i = 0; i < 4096; ++i) {
            out.put(static_cast<char>((i * 7919 + 13) & 0xFF));
        }
    }
    const std::string empty = (folder / "Empty.ttf").string();
    std::ofstream(empty, std::ios::binary).flush();
    struct Case {
        std::string Path;
        std::string Problem;
    };
    const Case cases[] = {
        {"/nonexistent/Fancy.ttf", "does not exist or is not a file"},
        {folder.string(), "does not exist or is not a file"},
        {junk, "is not a font SDL_ttf can read"},
        {empty, "is not a font SDL_ttf can read"},
    };
    for (const Case& c : cases) {
        std::string problem;
        EXPECT_FALSE(backends::IsUsableFontFile(c.Path, problem)) << c.Path;
        EXPECT_NE(problem.find(c.Problem), std::string::npos) << c.Path << ": " << problem;
        backends::FontPaths fonts;
        std::string error;
        EXPECT_FALSE(backends::FindFonts(c.Path, fonts, error)) << c.Path;
        EXPECT_EQ(error, "font file \"" + c.Path + "\" (FontPath setting) " + problem);
    }

    backends::FontPaths system;
    std::string error;
    ASSERT_TRUE(backends::FindFonts("", system, error)) << error;
    std::string problem;
    EXPECT_TRUE(backends::IsUsableFontFile(system.Bold, problem)) << problem;
    backends::FontPaths fonts;
    ASSERT_TRUE(backends::FindFonts(system.Bold, fonts, error)) << error;
    EXPECT_EQ(fonts.Regular, system.Bold);
    std::filesystem::remove_all(folder);
}

}  // namespace

namespace {

using namespace engine;

TEST(HeadlessRunner, DeliversQueuedEventsWithTheNextFrameOnlyAndStopsWhenAsked) {
    backends::HeadlessRunner runner(32, 48, 0.02);
    std::string error;
    auto renderer = backends::HeadlessRenderer::Create(32, 48, "", error);
    ASSERT_TRUE(renderer) << error;
    runner.AttachRenderer(std::move(renderer));
    std::vector<std::size_t> pointersPerFrame;
    std::vector<LifecycleEvent> lifecycle;
    const auto frame = [&](const PlatformEvents& events, DrawList& list) {
        EXPECT_DOUBLE_EQ(events.DeltaSeconds, 0.02);
        EXPECT_EQ(list.ScreenHeight(), 48);
        EXPECT_TRUE(list.Passes().empty());  // a fresh list every frame
        pointersPerFrame.push_back(events.Pointers.size());
        lifecycle.insert(lifecycle.end(), events.Lifecycle.begin(), events.Lifecycle.end());
        list.AddScreenPass(pointersPerFrame.size() < 3 ? Color::FromHex(0xFF0000FF)
                                                       : Color::FromHex(0x0000FFFF));
        return pointersPerFrame.size() < 3;
    };
    runner.QueuePointer({4, PointerPhase::Began, {10.0f, 10.0f}});
    runner.QueuePointer({4, PointerPhase::Ended, {10.0f, 10.0f}});
    runner.QueueLifecycle(LifecycleEvent::Paused);
    EXPECT_EQ(runner.RunFrames(10, frame), 3);
    EXPECT_EQ(pointersPerFrame, (std::vector<std::size_t>{2, 0, 0}));
    EXPECT_EQ(lifecycle, (std::vector<LifecycleEvent>{LifecycleEvent::Paused}));
    EXPECT_EQ(runner.FrameCount(), 3);
    // The last frame was drawn: its blue clear is on the attached renderer.
    EXPECT_EQ(runner.Renderer()->Capture().At(16, 24), (Rgba8{0, 0, 255, 255}));
}

}  // namespace
