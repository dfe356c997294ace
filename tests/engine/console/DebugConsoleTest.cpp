/*
 * Drives the debug console through whole platform frames, as a back end would, and checks what it
 * draws, which input it keeps from the game and which commands it runs. Events go into the frame,
 * the console takes its share, and the game's input object shows what was left over. Input and
 * drawing take effect frame by frame, so many tests run an empty frame before looking at the
 * outcome. The font test builds its own worlds, because the font is chosen before the console
 * starts.
 */
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/console/DebugConsole.h"
#include "engine/input/Input.h"
#include "engine/log/Logger.h"
#include "engine/render/DrawList.h"
#include "engine/render/PlatformEvents.h"
#include "engine/render/Texture.h"
#include "engine/scene/World.h"
#include "engine/view/PlatformFrame.h"

namespace {

using engine::DebugConsole;
using engine::Key;
using engine::PlatformEvents;
using engine::PointerEvent;
using engine::PointerPhase;

// The pointer positions in the tests are pixels within this screen, so shrinking it can push them
// off the edge.
constexpr int Width = 540;
constexpr int Height = 960;

// A world with a started console, run a platform frame at a time as a back end runs it.
class DebugConsoleTest : public testing::Test {
protected:
    DebugConsoleTest() : console(DebugConsole::Of(world)) {
        world.GetLogger().SetEcho(false);
        // The handler receives the command's own name as the first word, so "say hello" arrives as
        // two words.
        console.AddCommand("say", "say WORDS",
                           [this](const std::vector<std::string>& words) { said = words; });
        console.Start();
    }

    // Taken by value so that the size and the time step can be filled in here. The fixed step of a
    // sixtieth of a second is what makes holds measurable in frames, and the reset leaves only
    // this frame's drawing in the list.
    void Frame(PlatformEvents events = {}) {
        events.Width = Width;
        events.Height = Height;
        events.DeltaSeconds = 1.0 / 60.0;
        draw.Reset(Width, Height);
        engine::RunPlatformFrame(world, events, draw);
    }
    static PlatformEvents Pointer(std::int64_t id, PointerPhase phase, glm::vec2 at) {
        PlatformEvents e;
        e.Pointers.push_back({id, phase, at, 1});
        return e;
    }
    static PlatformEvents KeyPress(Key code, char32_t character = 0, bool down = true) {
        PlatformEvents e;
        e.Keys.push_back({code, character, down, false});
        return e;
    }
    // The press and the release go in separate frames, and the key ends up released, so a second
    // call is a fresh press.
    void Toggle() {
        Frame(KeyPress(Key::Character, DebugConsole::ToggleCharacter));
        Frame(KeyPress(Key::Character, DebugConsole::ToggleCharacter, false));
    }
    engine::Input& input() { return engine::Input::Of(world); }

    // Must stay declared before the console: members are initialised in this order, and the
    // console reference is obtained from the world.
    engine::World world;
    DebugConsole& console;
    engine::DrawList draw;
    std::vector<std::string> said;
};

TEST_F(DebugConsoleTest, ClosedByDefaultTheBackquoteOpensItOverTheFrameWithinItsClips) {
    Frame();
    EXPECT_FALSE(console.IsOpen());
    EXPECT_TRUE(draw.Overlays().empty());

    Toggle();
    ASSERT_TRUE(console.IsOpen());
    Frame();
    ASSERT_FALSE(draw.Overlays().empty());
    for (const engine::OverlayTriangles& overlay : draw.Overlays()) {
        EXPECT_NE(draw.FindTexture(overlay.Texture), nullptr) << "the font atlas is registered for the frame";
        EXPECT_GT(overlay.Clip.Width, 0);
        EXPECT_GT(overlay.Clip.Height, 0);
        EXPECT_LE(overlay.Clip.X + overlay.Clip.Width, Width);
        EXPECT_LE(overlay.Clip.Y + overlay.Clip.Height, Height);
        // The indices are read in threes as triangles, and each must point at a vertex of its own
        // overlay.
        EXPECT_EQ(overlay.Indices.size() % 3, 0u);
        for (const std::uint16_t index : overlay.Indices) {
            EXPECT_LT(index, overlay.Vertices.size());
        }
    }
    ASSERT_TRUE(console.WindowRect());

    // The key is the console's: the game never sees it, nor its text.
    Toggle();
    EXPECT_FALSE(console.IsOpen());
    EXPECT_FALSE(input().GetKey(Key::Character));
    Frame();
    EXPECT_TRUE(draw.Overlays().empty());
}

TEST_F(DebugConsoleTest, APressOnTheConsoleNeverReachesTheGameAndOneBesideItDoes) {
    console.SetOpen(true);
    Frame();
    Frame();
    ASSERT_TRUE(console.WindowRect());
    const DebugConsole::Rect rect = *console.WindowRect();
    const glm::vec2 inside = (rect.Min + rect.Max) * 0.5f;
    // Forty pixels below the window's lower edge. The assertion that follows makes sure this is
    // still on the screen, as a point beyond it would prove nothing about the game receiving
    // presses.
    const glm::vec2 outside{inside.x, rect.Max.y + 40.0f};
    ASSERT_LT(outside.y, static_cast<float>(Height));

    Frame(Pointer(PointerEvent::MouseId, PointerPhase::Began, inside));
    EXPECT_EQ(input().TouchCount(), 0);
    Frame(Pointer(PointerEvent::MouseId, PointerPhase::Moved, outside));
    EXPECT_EQ(input().TouchCount(), 0) << "the whole press is the console's, wherever it goes";
    Frame(Pointer(PointerEvent::MouseId, PointerPhase::Ended, outside));
    Frame();
    EXPECT_EQ(input().TouchCount(), 0);
    EXPECT_FALSE(input().GetMouseButtonUp(0));

    // A new pointer that begins outside the window belongs to the game. What decides is where the
    // press began, not where it is now.
    Frame(Pointer(7, PointerPhase::Began, outside));
    ASSERT_EQ(input().TouchCount(), 1);
    EXPECT_EQ(input().GetTouch(0).Position, outside);
    Frame(Pointer(7, PointerPhase::Ended, outside));

    // Closed, the same place belongs to the game again.
    console.SetOpen(false);
    Frame(Pointer(8, PointerPhase::Began, inside));
    EXPECT_EQ(input().TouchCount(), 1);
}

TEST_F(DebugConsoleTest, ThePhoneGesturesToggleIt) {
    // Three fingers at once open it; lifting them and tapping three again closes it.
    for (const bool expectOpen : {true, false}) {
        PlatformEvents down;
        for (std::int64_t id = 1; id <= 3; ++id) {
            // The fingers land at x 340, 380 and 420, all in the same frame.
            down.Pointers.push_back(
                {id, PointerPhase::Began, {300.0f + 40.0f * static_cast<float>(id), 700.0f}, 1});
        }
        Frame(down);
        Frame();
        EXPECT_EQ(console.IsOpen(), expectOpen);
        // All three are lifted before the next round; otherwise the second set would not be new
        // touches.
        PlatformEvents up;
        for (std::int64_t id = 1; id <= 3; ++id) {
            up.Pointers.push_back(
                {id, PointerPhase::Ended, {300.0f + 40.0f * static_cast<float>(id), 700.0f}, 1});
        }
        Frame(up);
    }
    // A finger held in the top-left corner for a second opens it; a shorter hold does nothing.
    Frame(Pointer(4, PointerPhase::Began, {10.0f, 10.0f}));
    // Thirty frames are half a second, short of the hold that opens the console.
    for (int i = 0; i < 30; ++i) {
        Frame();
    }
    EXPECT_FALSE(console.IsOpen());
    Frame(Pointer(4, PointerPhase::Ended, {10.0f, 10.0f}));
    Frame(Pointer(5, PointerPhase::Began, {10.0f, 10.0f}));
    // Sixty frames make one second, and one more leaves room for rounding in the summed time. The
    // loop ends as soon as the console opens.
    for (int i = 0; i < 61 && !console.IsOpen(); ++i) {
        Frame();
    }
    EXPECT_TRUE(console.IsOpen());
}

TEST_F(DebugConsoleTest, TypedLinesRunTheirCommandAndTheKeysStayWithTheConsole) {
    console.SetOpen(true);
    Frame();
    Frame();
    PlatformEvents text;
    text.DeliversText = true;
    // The double space is deliberate: a run of blanks separates words once, so the command still
    // gets three words and no empty one.
    text.Text = "say hello  world";
    text.Keys.push_back({Key::Character, U's', true, false});
    Frame(text);
    EXPECT_FALSE(input().AnyKeyDown());
    EXPECT_TRUE(input().InputString().empty());
    Frame(KeyPress(Key::Enter));
    EXPECT_FALSE(input().GetKeyDown(Key::Enter));
    Frame(KeyPress(Key::Enter, 0, false));
    Frame();
    EXPECT_EQ(said, (std::vector<std::string>{"say", "hello", "world"}));
    EXPECT_FALSE(console.RunCommandLine("nothing here"));
    // The refused line must be the newest log entry, so nothing that logs may come between the
    // call and this read.
    const std::vector<engine::LogEntry> recent = world.GetLogger().Recent();
    ASSERT_FALSE(recent.empty());
    EXPECT_EQ(recent.back().Text, "console: there is no command \"nothing\"");
    EXPECT_EQ(DebugConsole::SplitWords("  a\tb  c "), (std::vector<std::string>{"a", "b", "c"}));
}

// A browser hands over a quick typist's keys and text in one frame: each line reaches its Enter
// whole, and what follows goes on the next line.
TEST_F(DebugConsoleTest, ALineAndItsEnterInOneFrameRunWhole) {
    console.SetOpen(true);
    Frame();
    Frame();
    PlatformEvents typed;
    typed.DeliversText = true;
    typed.Text = "say one";
    // The last field is the amount of text that came before the key, here 7 for "say one". The
    // frame's whole text becomes "say onesay two", and without that position the Enter could not
    // be placed between the two commands.
    typed.Keys.push_back({Key::Enter, 0, true, false, typed.Text.size()});
    typed.Keys.push_back({Key::Enter, 0, false, false, typed.Text.size()});
    typed.Text += "say two";
    Frame(typed);
    // Leaves frames for the queued keys and the remaining text to be worked through.
    for (int i = 0; i < 4; ++i) {
        Frame();
    }
    EXPECT_EQ(said, (std::vector<std::string>{"say", "one"}));
    // Only this Enter runs the second command, which shows that its text stayed in the input line
    // after the first had run.
    Frame(KeyPress(Key::Enter));
    Frame(KeyPress(Key::Enter, 0, false));
    Frame();
    EXPECT_EQ(said, (std::vector<std::string>{"say", "two"}));
}

// The font the console draws with: a TrueType file when one is given and readable (sampled
// smoothly, since it is scaled from its raster size), else the sharp built-in one, with a warning
// for a file that cannot be used. A file that is not a font never reaches the rasteriser.
TEST(DebugConsoleFont, AReadableTrueTypeFileIsUsedAndAnythingElseFallsBackToTheBuiltInFont) {
    const std::string notAFont = testing::TempDir() + "console-not-a-font.ttf";
    {
        // The inner block closes the stream, so the text is on disk before the console tries to
        // read it.
        std::ofstream out(notAFont, std::ios::binary);
        out << "<html>this is not a font, though it is long enough</html>";
    }
    struct Case {
        const char* Name;
        std::string File;
        engine::TextureFilter Filter;
        bool Warns;
    };
    // The second row needs the DejaVu font installed at exactly that path. Where it is missing the
    // console falls back, and the row fails on both the filter and the warning.
    const Case cases[] = {
        {"no file", "", engine::TextureFilter::Nearest, false},
        {"the system's mono font", "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
         engine::TextureFilter::Linear, false},
        {"a missing file", testing::TempDir() + "no-such-font.ttf", engine::TextureFilter::Nearest, true},
        {"a file that is not a font", notAFont, engine::TextureFilter::Nearest, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        engine::World world;
        world.GetLogger().SetEcho(false);
        // Capture has to be on before the console starts, or a warning given while the font is
        // loaded would be missed.
        world.GetLogger().SetCapture(true);
        DebugConsole& console = DebugConsole::Of(world);
        console.SetFontFile(c.File);
        console.Start();
        engine::DrawList draw;
        const auto frame = [&](PlatformEvents events) {
            events.Width = Width;
            events.Height = Height;
            events.DeltaSeconds = 1.0 / 60.0;
            draw.Reset(Width, Height);
            engine::RunPlatformFrame(world, events, draw);
        };
        for (const bool down : {true, false}) {
            PlatformEvents key;
            key.Keys.push_back({Key::Character, DebugConsole::ToggleCharacter, down, false});
            frame(key);
        }
        frame({});
        ASSERT_FALSE(draw.Overlays().empty());
        // The filter of the texture behind the first overlay tells which font was taken: Linear
        // for the TrueType file, Nearest for the built-in one.
        const engine::Texture* atlas = draw.FindTexture(draw.Overlays().front().Texture);
        ASSERT_NE(atlas, nullptr);
        EXPECT_EQ(atlas->Filter(), c.Filter);
        bool warned = false;
        for (const engine::LogEntry& entry : world.GetLogger().Captured()) {
            warned = warned || (entry.Level == engine::LogLevel::Warning &&
                                entry.Text.find("built-in font") != std::string::npos);
        }
        // Compared in both directions, so a warning given when no file was named fails as surely
        // as a missing one.
        EXPECT_EQ(warned, c.Warns);
    }
}

}  // namespace
