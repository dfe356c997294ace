#include <gtest/gtest.h>

#include "engine/console/DebugConsole.h"
#include "engine/input/Input.h"
#include "engine/log/Logger.h"
#include "engine/render/DrawList.h"
#include "engine/render/PlatformEvents.h"
#include "game/framework/Log.h"
#include "game/scenes/GameSession.h"

namespace zolvane {
namespace {

using engine::Key;
using engine::PlatformEvents;

// The game as a back end runs it: the boot scene's debug tools give a developer build the console,
// which the backquote opens over the game, and a press on it never reaches the game's input.
TEST(DebugConsoleInGame, ADeveloperBuildHasTheConsoleAndAPlayerBuildDoesNot) {
    for (const bool developer : {true, false}) {
        SCOPED_TRACE(developer ? "developer" : "player");
        SessionOptions options;
        options.DeveloperBuild = developer;
        GameSession session(options);
        session.World().GetLogger().SetEcho(false);
        ASSERT_TRUE(session.StepUntil([&] { return session.IsStarted(); }, 10.0f));
        engine::DebugConsole& console = engine::DebugConsole::Of(session.World());
        EXPECT_EQ(console.IsStarted(), developer);
        EXPECT_EQ(Kestro::Log::IsDebug(), developer);

        engine::DrawList draw;
        const auto frame = [&](PlatformEvents events) {
            events.Width = options.Width;
            events.Height = options.Height;
            events.DeltaSeconds = 1.0 / 60.0;
            draw.Reset(options.Width, options.Height);
            session.Frame(events, draw);
        };
        PlatformEvents toggle;
        toggle.Keys.push_back({Key::Character, engine::DebugConsole::ToggleCharacter, true, false});
        frame(toggle);
        frame({});
        frame({});
        EXPECT_EQ(console.IsOpen(), developer);
        EXPECT_EQ(!draw.Overlays().empty(), developer);

        PlatformEvents press;
        press.Pointers.push_back({3, engine::PointerPhase::Began, {270.0f, 200.0f}, 1});
        frame(press);
        EXPECT_EQ(engine::Input::Of(session.World()).TouchCount(), developer ? 0 : 1);
    }
}

}  // namespace
}  // namespace zolvane
