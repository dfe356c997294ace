#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>

#include "backends/gl/EglContext.h"
#include "backends/sdl/SdlEvents.h"
#include "backends/sdl/SdlWindow.h"
#include "engine/render/DrawList.h"

// Allocations Mesa's software GL driver never frees when a display is terminated: not ours.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
    return "leak:swrast_dri.so\n";
}

namespace {

using namespace engine;
using backends::SdlEventTranslator;

SDL_Event MouseButton(Uint32 type, Uint32 which, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = type;
    e.button.which = which;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event MouseMotion(Uint32 which, int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

SDL_Event Finger(Uint32 type, SDL_TouchID touch, SDL_FingerID finger, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = touch;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

SDL_Event Window(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}

SDL_Event Plain(Uint32 type) {
    SDL_Event e{};
    e.type = type;
    return e;
}

// A high-density window: 540×960 points drawn on 1080×1920 pixels.
class TranslatorTest : public ::testing::Test {
protected:
    void SetUp() override { _translator.SetSizes(540, 960, 1080, 1920); }
    PlatformEvents Feed(std::initializer_list<SDL_Event> events) {
        PlatformEvents out;
        for (const SDL_Event& e : events) {
            _translator.Translate(e, out);
        }
        return out;
    }
    SdlEventTranslator _translator;
};

TEST_F(TranslatorTest, ATouchArrivesOnceEvenWhenSdlMirrorsItAsAMouse) {
    const PlatformEvents out = Feed({
        Finger(SDL_FINGERDOWN, 7, 3, 0.5f, 0.25f),
        MouseButton(SDL_MOUSEBUTTONDOWN, SDL_TOUCH_MOUSEID, 270, 240),
        Finger(SDL_FINGERMOTION, 7, 3, 0.6f, 0.25f),
        MouseMotion(SDL_TOUCH_MOUSEID, 324, 240),
        Finger(SDL_FINGERUP, 7, 3, 0.6f, 0.25f),
        MouseButton(SDL_MOUSEBUTTONUP, SDL_TOUCH_MOUSEID, 324, 240),
    });
    ASSERT_EQ(out.Pointers.size(), 3u);
    EXPECT_EQ(out.Pointers[0].Phase, PointerPhase::Began);
    EXPECT_EQ(out.Pointers[1].Phase, PointerPhase::Moved);
    EXPECT_EQ(out.Pointers[2].Phase, PointerPhase::Ended);
    EXPECT_EQ(out.Pointers[0].Id, 3);
    EXPECT_EQ(out.Pointers[0].Position, glm::vec2(540.0f, 480.0f));
    EXPECT_EQ(out.Pointers[1].Position, glm::vec2(648.0f, 480.0f));
}

TEST_F(TranslatorTest, AMouseClickArrivesOnceEvenWhenSdlMirrorsItAsATouch) {
    const PlatformEvents out = Feed({
        MouseMotion(0, 10, 10),  // hovering does nothing
        MouseButton(SDL_MOUSEBUTTONDOWN, 0, 100, 200),
        Finger(SDL_FINGERDOWN, SDL_MOUSE_TOUCHID, 0, 0.2f, 0.2f),
        MouseButton(SDL_MOUSEBUTTONDOWN, 0, 100, 200, SDL_BUTTON_RIGHT),
        MouseMotion(0, 110, 200),
        Finger(SDL_FINGERMOTION, SDL_MOUSE_TOUCHID, 0, 0.2f, 0.2f),
        MouseButton(SDL_MOUSEBUTTONUP, 0, 110, 200),
        Finger(SDL_FINGERUP, SDL_MOUSE_TOUCHID, 0, 0.2f, 0.2f),
        MouseMotion(0, 120, 200),
    });
    ASSERT_EQ(out.Pointers.size(), 3u);
    EXPECT_EQ(out.Pointers[0].Id, PointerEvent::MouseId);
    EXPECT_EQ(out.Pointers[0].Position, glm::vec2(200.0f, 400.0f));  // points scaled to pixels
    EXPECT_EQ(out.Pointers[1].Phase, PointerPhase::Moved);
    EXPECT_EQ(out.Pointers[2].Phase, PointerPhase::Ended);
}

// The press of a double-click's second click says so; Input stamps it with the first click's
// frame, so it belongs to the same screen as the first.
TEST_F(TranslatorTest, ADoubleClicksSecondPressCarriesItsClickCount) {
    auto press = [](Uint8 clicks) {
        SDL_Event e = MouseButton(SDL_MOUSEBUTTONDOWN, 0, 100, 200);
        e.button.clicks = clicks;
        return e;
    };
    const PlatformEvents out = Feed({press(1), MouseButton(SDL_MOUSEBUTTONUP, 0, 100, 200), press(2),
                                     MouseButton(SDL_MOUSEBUTTONUP, 0, 100, 200), press(0)});
    ASSERT_EQ(out.Pointers.size(), 5u);
    EXPECT_EQ(out.Pointers[0].Clicks, 1);
    EXPECT_EQ(out.Pointers[2].Phase, PointerPhase::Began);
    EXPECT_EQ(out.Pointers[2].Clicks, 2);
    EXPECT_EQ(out.Pointers[4].Clicks, 1) << "a count SDL left out is one click";
}

TEST_F(TranslatorTest, PauseAndFocusAreReportedOncePerChange) {
    const PlatformEvents out = Feed({
        MouseButton(SDL_MOUSEBUTTONDOWN, 0, 5, 5),
        Window(SDL_WINDOWEVENT_FOCUS_LOST),
        Window(SDL_WINDOWEVENT_MINIMIZED),
        Plain(SDL_APP_WILLENTERBACKGROUND),
        Plain(SDL_APP_DIDENTERBACKGROUND),
        Plain(SDL_APP_WILLENTERFOREGROUND),
        Window(SDL_WINDOWEVENT_RESTORED),
        Window(SDL_WINDOWEVENT_FOCUS_GAINED),
        Window(SDL_WINDOWEVENT_FOCUS_GAINED),
    });
    EXPECT_EQ(out.Lifecycle,
              (std::vector<LifecycleEvent>{LifecycleEvent::FocusLost, LifecycleEvent::Paused,
                                           LifecycleEvent::Resumed, LifecycleEvent::FocusGained}));
    // The drag that lost the focus is cancelled rather than left hanging.
    ASSERT_EQ(out.Pointers.size(), 2u);
    EXPECT_EQ(out.Pointers[1].Phase, PointerPhase::Canceled);
    EXPECT_FALSE(out.QuitRequested);
    EXPECT_TRUE(Feed({Plain(SDL_QUIT)}).QuitRequested);
}

TEST_F(TranslatorTest, TypedTextKeepsShiftAndComposedCharacters) {
    SDL_Event shiftA{};
    shiftA.type = SDL_KEYDOWN;
    shiftA.key.keysym.sym = SDLK_a;  // the key reports its unshifted character
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    SDL_strlcpy(text.text.text, "A\xC3\xA9!", sizeof(text.text.text));
    const PlatformEvents out = Feed({shiftA, text});
    EXPECT_EQ(out.Text, "A\xC3\xA9!");
    EXPECT_TRUE(out.DeliversText);
    ASSERT_EQ(out.Keys.size(), 1u);
    EXPECT_EQ(out.Keys[0].Character, U'a');

    // Each key tells how much of the frame's text came before it.
    SDL_Event enter{};
    enter.type = SDL_KEYDOWN;
    enter.key.keysym.sym = SDLK_RETURN;
    const PlatformEvents line = Feed({shiftA, text, enter, text});
    ASSERT_EQ(line.Keys.size(), 2u);
    EXPECT_EQ(line.Keys[0].TextBefore, 0u);
    EXPECT_EQ(line.Keys[1].TextBefore, 4u);
    EXPECT_EQ(line.Text.size(), 8u);
}

TEST(SdlWindow, RunsFramesWithoutADisplayAndStopsOnQuit) {
    // SDL's offscreen driver gives a GL ES context through EGL without a display. Ending EGL,
    // Mesa's software driver leaves a buffer behind (suppressed below by module); the surfaceless
    // display of the headless renderer, made first, keeps the driver loaded so the leak checker
    // can name the module.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    std::string error;
    ASSERT_TRUE(backends::EglContext::Create(error)) << error;
    backends::SdlWindowOptions options;
    options.Width = 270;
    options.Height = 480;
    options.MaxWidthPerHeight = 4;
    options.MaxHeightPerWidth = 8;
    auto window = backends::SdlWindow::Open(options, error);
    ASSERT_TRUE(window) << error;
    EXPECT_EQ(window->DrawableWidth(), 270);
    EXPECT_EQ(window->DrawableHeight(), 480);
    SDL_Event touch = Finger(SDL_FINGERDOWN, 1, 9, 0.5f, 0.5f);
    SDL_PushEvent(&touch);
    std::vector<PointerEvent> seen;
    int frames = 0;
    const auto frame = [&](const PlatformEvents& events, DrawList& list) {
        ++frames;
        seen.insert(seen.end(), events.Pointers.begin(), events.Pointers.end());
        EXPECT_EQ(list.ScreenWidth(), 270);
        list.AddScreenPass(Color::White()).AddQuad({10, 10, 50, 50}, Color::Black());
        return true;
    };
    EXPECT_TRUE(window->Tick(frame));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Position, glm::vec2(135.0f, 240.0f));
    EXPECT_EQ(window->PresentedFrames(), 1);
    // The same picture again is not drawn again; another one is.
    EXPECT_TRUE(window->Tick(frame));
    EXPECT_EQ(window->PresentedFrames(), 1);
    float x = 10.0f;
    const auto moving = [&](const PlatformEvents&, DrawList& list) {
        list.AddScreenPass(Color::White()).AddQuad({x, 10, 50, 50}, Color::Black());
        return true;
    };
    EXPECT_TRUE(window->Tick(moving));
    EXPECT_EQ(window->PresentedFrames(), 1);  // the same quad as before
    x = 12.0f;
    EXPECT_TRUE(window->Tick(moving));
    EXPECT_EQ(window->PresentedFrames(), 2);
    // Uncovered, the window draws its picture again.
    SDL_Event exposed = Plain(SDL_WINDOWEVENT);
    exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
    SDL_PushEvent(&exposed);
    EXPECT_TRUE(window->Tick(moving));
    EXPECT_EQ(window->PresentedFrames(), 3);
    // An icon drawn off screen; the picture on the screen is drawn again after it.
    auto picture = std::make_shared<RenderTexture>(16, 16);
    DrawList icon(16, 16);
    icon.AddTexturePass(picture, Color::FromHex(0xE63946FF));
    EXPECT_TRUE(window->SetIcon(icon, *picture, error)) << error;
    EXPECT_TRUE(window->Tick(moving));
    EXPECT_EQ(window->PresentedFrames(), 4);
    // Resized beyond the shapes it allows, the window is cut back to the limit.
    SDL_SetWindowSize(SDL_GL_GetCurrentWindow(), 2000, 100);
    EXPECT_TRUE(window->Tick(moving));
    EXPECT_EQ(window->DrawableWidth(), 400);
    EXPECT_EQ(window->DrawableHeight(), 100);
    SDL_SetWindowSize(SDL_GL_GetCurrentWindow(), 100, 2000);
    EXPECT_TRUE(window->Tick(moving));
    EXPECT_EQ(window->DrawableWidth(), 100);
    EXPECT_EQ(window->DrawableHeight(), 800);
    SDL_SetWindowSize(SDL_GL_GetCurrentWindow(), 270, 480);
    EXPECT_TRUE(window->Tick(moving));
    EXPECT_EQ(window->DrawableWidth(), 270);
    EXPECT_EQ(window->DrawableHeight(), 480);
    // Hidden, the window is not visible, so its loop sleeps instead of drawing.
    EXPECT_TRUE(window->Visible());
    SDL_HideWindow(SDL_GL_GetCurrentWindow());
    EXPECT_FALSE(window->Visible());
    SDL_ShowWindow(SDL_GL_GetCurrentWindow());
    EXPECT_TRUE(window->Visible());
    SDL_Event quit = Plain(SDL_QUIT);
    SDL_PushEvent(&quit);
    EXPECT_FALSE(window->Tick(frame));
    EXPECT_EQ(frames, 3);
    EXPECT_FALSE(window->Tick([](const PlatformEvents&, DrawList&) { return false; }));
}

}  // namespace
