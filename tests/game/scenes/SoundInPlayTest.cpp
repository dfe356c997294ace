#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/vec2.hpp>

#include "engine/audio/AudioSystem.h"
#include "engine/audio/RecordingAudioDevice.h"
#include "engine/input/Input.h"
#include "engine/view/Camera.h"
#include "engine/view/Screen.h"
#include "game/audio/GameSounds.h"
#include "game/board/Level.h"
#include "game/board/Tower.h"
#include "game/scenes/Autoplay.h"
#include "game/ui/SettingManager.h"
#include "tests/game/flow/FlowTestSupport.h"

namespace zolvane {
namespace {

using testing::FlowGame;
using testing::FlowOptions;
using Names = std::vector<std::string>;

// A touch that goes down and comes up a few frames later.
void Tap(FlowGame& game, glm::vec2 pixel) {
    engine::Input& input = engine::Input::Of(game.World());
    input.ScriptPress(0, pixel);
    game.Step(3);
    input.ScriptRelease(0, pixel);
    game.Step();
}

glm::vec2 PixelOnTower(FlowGame& game, int index) {
    const Tower& tower = *game.Levels().CurrentLevel()->Towers().at(static_cast<std::size_t>(index));
    const glm::vec3 point =
        engine::Camera::Main()->WorldToScreenPoint(tower.Collider()->WorldBounds().Center);
    return {point.x, point.y};
}

// Two levels played through the real scenes with scripted touches, the second after the gift
// screen's continue: every sound, in the order the player hears it.
TEST(SoundInPlay, AScriptedGameSoundsEveryStepInOrder) {
    // Two towers of two hoops, crossed, around an empty one: three moves, the last two each lock a
    // tower (and none lifts off tower 1, as the tutorial's first level must allow).
    FlowGame game(FlowOptions().Levels("[{\"no\":1,\"data\":[[1,2],[0,0],[2,1]]}]").Stored(5));
    auto device = std::make_shared<engine::RecordingAudioDevice>();
    engine::AudioSystem::Of(game.World()).SetDevice(device);
    game.Start();
    ASSERT_EQ(game.Manager().StartupError(), "");

    // Start the level with a touch low on the screen, away from the towers.
    const engine::Screen& screen = engine::Screen::Of(game.World());
    Tap(game, {static_cast<float>(screen.Width()) * 0.5f, static_cast<float>(screen.Height()) * 0.96f});
    game.StepSeconds(0.5f);
    ASSERT_EQ(GameManager::GameState(), State::Playing);
    EXPECT_EQ(device->PlayedNames(), Names{}) << "starting a level is silent";

    // Tower 0's top hoop onto tower 2's top hoop of the other kind: refused, and it drops back.
    Tap(game, PixelOnTower(game, 0));
    Tap(game, PixelOnTower(game, 2));
    game.StepSeconds(1.0f);
    EXPECT_EQ(device->PlayedNames(), (Names{"pickup", "refused", "land"}));

    Autoplay bot(*game.Session);
    const AutoplayResult result = bot.Play(2);
    ASSERT_TRUE(result.Ok) << result.Problem;
    game.StepSeconds(2.0f);

    const Names level{"pickup", "land", "pickup", "land", "locked",
                      "pickup", "land", "locked", "win",  "gift"};
    Names expected{"pickup", "refused", "land"};
    expected.insert(expected.end(), level.begin(), level.end());
    expected.push_back("button");  // the gift screen's continue
    expected.insert(expected.end(), level.begin(), level.end());
    EXPECT_EQ(device->PlayedNames(), expected);
}

// With the sound switch off (stored as 0), the same game is silent from the first frame.
TEST(SoundInPlay, TheStoredSwitchSilencesTheWholeGame) {
    FlowGame game(FlowOptions().Levels("[{\"no\":1,\"data\":[[1,2],[0,0],[2,1]]}]").Stored(5));
    game.World().GetPreferences().SetInt(SettingManager::SoundKey, 0);
    auto device = std::make_shared<engine::RecordingAudioDevice>();
    engine::AudioSystem::Of(game.World()).SetDevice(device);
    game.Start();
    Autoplay bot(*game.Session);
    const AutoplayResult result = bot.Play(2);
    ASSERT_TRUE(result.Ok) << result.Problem;
    game.StepSeconds(2.0f);
    EXPECT_EQ(device->PlayedNames(), Names{});
    EXPECT_EQ(device->Loaded().size(), GameSounds::All.size()) << "the sounds are there, only switched off";
}

}  // namespace
}  // namespace zolvane
