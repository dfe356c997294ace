// The SDL draw-list renderer, checked through the headless software renderer's pixels.

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "backends/headless/Headless.h"
#include "engine/render/SpriteShapes.h"
#include "engine/render/TextMeasure.h"

namespace {

using namespace engine;

class SdlRendererTest : public ::testing::Test {
protected:
    // Each test gets a fresh 64 by 64 renderer. When it can't be made, the fatal failure here
    // keeps the test body from running with a null pointer.
    void SetUp() override {
        std::string error;
        _renderer = backends::HeadlessRenderer::Create(64, 64, "", error);
        ASSERT_TRUE(_renderer) << error;
    }

    // Captures the whole picture on each call, so it shows the latest Draw. Loops over many pixels
    // should capture once and read from that image.
    Rgba8 Pixel(int x, int y) const { return _renderer->Capture().At(x, y); }

    std::unique_ptr<backends::HeadlessRenderer> _renderer;
};

TEST_F(SdlRendererTest, ReuploadsATextureWhenItsVersionChangesAndFreesItWhenDropped) {
    auto texture = std::make_shared<Texture>(Image(4, 4, {255, 0, 0, 255}), TextureFilter::Nearest);
    // The list lives only for one call, so by the time the texture is dropped below, no earlier
    // list can still hold it.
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
    // The edited pixels replaced the cached texture; a second entry would mean the old one was
    // left behind.
    EXPECT_EQ(_renderer->Renderer().CachedTextureCount(), 1u);
    texture.reset();
    // The count is read after another Draw, here of an empty list, because that is when the
    // renderer gets to notice that the texture is gone.
    _renderer->Draw(DrawList(64, 64));
    EXPECT_EQ(_renderer->Renderer().CachedTextureCount(), 0u);
}

TEST_F(SdlRendererTest, ARenderTextureDrawnInOnePassIsShownByALaterOne) {
    auto target = std::make_shared<RenderTexture>(32, 32);
    DrawList list(64, 64);
    RenderPass& offscreen = list.AddTexturePass(target, Color::FromHex(0x00FF00FF));
    // Red covers the left 16 of the 32 columns and the green clear stays on the right, so at
    // double size the seam falls at x = 32.
    offscreen.AddQuad({0, 0, 16, 32}, Color::FromHex(0xFF0000FF));
    RenderPass& screen = list.AddScreenPass(Color::Black());
    screen.AddImage(target->Id(), {}, {0, 0, 64, 64});  // shown twice as large
    _renderer->Draw(list);
    EXPECT_EQ(Pixel(10, 10), (Rgba8{255, 0, 0, 255}));
    EXPECT_EQ(Pixel(54, 54), (Rgba8{0, 255, 0, 255}));
    // Linear filtering blends across the seam instead of jumping.
    const Rgba8 seam = Pixel(32, 20);
    // The centre of screen pixel 32 maps to 32.5 / 2 = 16.25 in the texture, between the red
    // column's centre at 15.5 and the green one's at 16.5. That gives roughly a quarter red and
    // three quarters green, both well above 20.
    EXPECT_GT(seam.R, 20);
    EXPECT_GT(seam.G, 20);
}

TEST_F(SdlRendererTest, ClipsTranslucencyAndAlignedTextLandWhereAsked) {
    DrawList list(64, 64);
    RenderPass& pass = list.AddScreenPass(Color::White());
    pass.PushClip({0, 0, 32, 64});
    // The quad spans the full width, but the clip keeps only its left half, so x = 50 stays white.
    pass.AddQuad({0, 0, 64, 32}, Color::FromHex(0x0000FFFF));
    // Without this pop the grey band and the text in the right-hand corner would be clipped as
    // well.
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
    // Half-transparent black over white gives 255 * 0.5 = 127.5; the margin of 2 allows for
    // rounding.
    EXPECT_NEAR(grey.R, 128, 2);
    EXPECT_EQ(grey.R, grey.B);
    // The red glyph sits in the bottom-right corner, nowhere near the top-left of the grey band.
    int red = 0;
    const Image picture = _renderer->Capture();
    for (int y = 32; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const Rgba8 p = picture.At(x, y);
            // Picks out the glyph alone: the grey band has green near 128, far above 60.
            if (p.R > 100 && p.G < 60) {
                ++red;
                EXPECT_GT(x, 40);
                EXPECT_GT(y, 40);
            }
        }
    }
    // The position checks in the loop would pass without running if no red was drawn, so a minimum
    // count is needed.
    EXPECT_GT(red, 10);
}

TEST_F(SdlRendererTest, MeasuresTextWithTheFontItDrawsWithWhileItLives) {
    EXPECT_EQ(&CurrentTextMeasurer(), &_renderer->Renderer());
    const glm::vec2 size = MeasureText("Level 12", 44.0f);
    EXPECT_NEAR(size.y, 51.0f, 2.0f);  // DejaVu Sans line skip
    EXPECT_GT(size.x, 150.0f);
    EXPECT_LT(size.x, 220.0f);
    // Once the renderer is gone, measuring has to fall back to another object, or the current
    // measurer would refer to a destroyed one.
    _renderer.reset();
    EXPECT_NE(dynamic_cast<FallbackTextMeasurer*>(&CurrentTextMeasurer()), nullptr);
}

TEST(Fonts, AMissingFontIsAClearErrorNamingThePath) {
    backends::FontPaths fonts;
    std::string error;
    EXPECT_FALSE(backends::FindFonts("/nonexistent/Fancy.ttf", fonts, error));
    EXPECT_NE(error.find("/nonexistent/Fancy.ttf"), std::string::npos) << error;
    EXPECT_NE(error.find("FontPath"), std::string::npos) << error;
    EXPECT_EQ(backends::HeadlessRenderer::Create(8, 8, "/nonexistent/Fancy.ttf", error), nullptr);
    ASSERT_TRUE(backends::FindFonts("", fonts, error)) << error;
    // The search has to end at DejaVu Sans, so these tests need that font family installed.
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
        // The stream is closed at the end of its block, so the bytes are on file before the font
        // check opens it. They follow a fixed formula, starting 0x0D, 0xFC, and are the same on
        // each run.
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
        // FindFonts has to wrap the very reason IsUsableFontFile gave, so the two can't drift
        // apart in wording.
        EXPECT_EQ(error, "font file \"" + c.Path + "\" (FontPath setting) " + problem);
    }

    backends::FontPaths system;
    std::string error;
    ASSERT_TRUE(backends::FindFonts("", system, error)) << error;
    std::string problem;
    EXPECT_TRUE(backends::IsUsableFontFile(system.Bold, problem)) << problem;
    backends::FontPaths fonts;
    // The bold file is given as the override because it differs from the default regular one;
    // finding it in Regular proves the override was used.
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
    // Ownership moves to the runner, so from here on the renderer is reached through
    // runner.Renderer().
    runner.AttachRenderer(std::move(renderer));
    std::vector<std::size_t> pointersPerFrame;
    std::vector<LifecycleEvent> lifecycle;
    const auto frame = [&](const PlatformEvents& events, DrawList& list) {
        EXPECT_DOUBLE_EQ(events.DeltaSeconds, 0.02);
        EXPECT_EQ(list.ScreenHeight(), 48);
        EXPECT_TRUE(list.Passes().empty());  // a fresh list every frame
        pointersPerFrame.push_back(events.Pointers.size());
        lifecycle.insert(lifecycle.end(), events.Lifecycle.begin(), events.Lifecycle.end());
        // The frame was counted just above, so the size is 1, 2, then 3: two red frames and a blue
        // one.
        list.AddScreenPass(pointersPerFrame.size() < 3 ? Color::FromHex(0xFF0000FF)
                                                       : Color::FromHex(0x0000FFFF));
        return pointersPerFrame.size() < 3;
    };
    runner.QueuePointer({4, PointerPhase::Began, {10.0f, 10.0f}});
    runner.QueuePointer({4, PointerPhase::Ended, {10.0f, 10.0f}});
    runner.QueueLifecycle(LifecycleEvent::Paused);
    // The third frame returns false and still counts, so 3 of the 10 allowed frames run. All
    // queued events arrive in the first one.
    EXPECT_EQ(runner.RunFrames(10, frame), 3);
    EXPECT_EQ(pointersPerFrame, (std::vector<std::size_t>{2, 0, 0}));
    EXPECT_EQ(lifecycle, (std::vector<LifecycleEvent>{LifecycleEvent::Paused}));
    EXPECT_EQ(runner.FrameCount(), 3);
    // The last frame was drawn: its blue clear is on the attached renderer.
    EXPECT_EQ(runner.Renderer()->Capture().At(16, 24), (Rgba8{0, 0, 255, 255}));
}

}  // namespace
