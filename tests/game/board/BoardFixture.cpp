#include "tests/game/board/BoardFixture.h"

#include <nlohmann/json.hpp>

#include "engine/audio/RecordingAudioDevice.h"
#include "engine/input/Input.h"
#include "engine/log/Logger.h"
#include "engine/physics/Physics.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"
#include "engine/view/Camera.h"
#include "engine/view/Screen.h"
#include "game/audio/GameSounds.h"
#include "game/board/BoardContent.h"
#include "game/board/ThemeManager.h"
#include "game/board/Tower.h"
#include "game/board/TowerItem.h"
#include "game/board/TowerItemMover.h"
#include "game/flow/GameManager.h"
#include "game/flow/LevelManager.h"
#include "game/framework/native/NativeServices.h"
#include "game/framework/native/TapticManager.h"
#include "sdk/android/DesktopJavaBridge.h"

namespace zolvane::testing_board {

BoardFixture::BoardFixture() : _world(std::make_unique<engine::World>()) {
    // Captured lines are what TakeLog reads; the echo is turned off to keep them out of the test
    // output.
    _world->GetLogger().SetEcho(false);
    _world->GetLogger().SetCapture(true);
    // Input reads the frame's touches before anything registered later looks at them.
    engine::Input::Of(*_world);
    // Set before the stage and its camera are made; the pixel positions used by the tests depend
    // on this size.
    engine::Screen::Of(*_world).SetSize(540, 960);

    _game = engine::GameObject::Create("GameManager")->AddComponent<GameManager>();
    _levels = engine::GameObject::Create("LevelManager")->AddComponent<LevelManager>();
    _mover = engine::GameObject::Create("TowerItemMover")->AddComponent<TowerItemMover>();
    _themes = engine::GameObject::Create("ThemeManager")->AddComponent<ThemeManager>();
    EXPECT_TRUE(InstallBoardContent(*_themes));
    _stage = CreateBoardStage();
    _game->LevelManager = _levels;
    _game->ThemeManager = _themes;
    _themes->Init();
    GameManager::SetGameState(State::Playing);

    _bridge = std::make_shared<sdk::android::DesktopJavaBridge>();
    // The handler gets its own share of the list, so it stays valid even if the bridge calls it
    // after the fixture is gone.
    auto times = _hapticTimes;
    _bridge->SetRumbleHandler(
        [times](float, std::uint32_t) { times->push_back(engine::Time::TimeSinceStart()); });
    KestroNative::InstallJavaBridge(_bridge);
    KestroNative::TapticManager::SetTapticEnabled(true);
    _audio = std::make_shared<engine::RecordingAudioDevice>();
    GameSounds::Install(engine::AudioSystem::Of(*_world));
    engine::AudioSystem::Of(*_world).SetDevice(_audio);
}

// Members are destroyed in reverse order of declaration, so the world, declared first, goes after
// the stage, the bridge and the audio device.
BoardFixture::~BoardFixture() = default;

Level& BoardFixture::Build(const Towers& towers, const std::string& theme) {
    // Towers {{1, 1}, {2}} become [{"no": 1, "data": [[1, 1], [2]]}], so the level passes through
    // the same text loader as a level file. It is number 1 in the data but index 0 in the
    // catalogue.
    nlohmann::json level = nlohmann::json::array({{{"no", 1}, {"data", towers}}});
    EXPECT_TRUE(_levels->InitFromText(level.dump(), "BoardTest.json")) << _levels->LoadError();
    _themes->SetTheme(theme);
    EXPECT_EQ(_themes->CurrentlySelectedTheme ? _themes->CurrentlySelectedTheme->name : "", theme);
    _levels->LevelNo = 0;
    _levels->CreateLevel();
    Step();
    // Drops the lines written while building, so a test's first TakeLog holds only what the test
    // itself caused.
    TakeLog();
    return Board();
}

Level& BoardFixture::Board() const {
    Level* level = _levels->CurrentLevel();
    EXPECT_NE(level, nullptr);
    return *level;
}

Tower& BoardFixture::TowerAt(int index) const {
    // at() throws for an index outside the board, and a negative one turns into a huge unsigned
    // number and throws as well.
    return *Board().Towers().at(static_cast<std::size_t>(index));
}

TowerItem* BoardFixture::TopOf(int index) const {
    return TowerAt(index).ItemStack.Peek();
}

void BoardFixture::Step(int frames) {
    _world->RunFrames(frames, Frame);
}

void BoardFixture::RunFor(float seconds) {
    // Rounds to the nearest whole frame: 0.5 s gives 30 frames, 0.01 s gives 1, and 0.005 s gives
    // none.
    Step(static_cast<int>(seconds / Frame + 0.5f));
}

glm::vec2 BoardFixture::ScreenOf(const glm::vec3& world) const {
    const glm::vec3 screen = engine::Camera::Main()->WorldToScreenPoint(world);
    return {screen.x, screen.y};
}

glm::vec2 BoardFixture::PixelOnTower(int index) const {
    const Tower& tower = TowerAt(index);
    if (const engine::BoxCollider* collider = tower.Collider()) {
        return ScreenOf(collider->WorldBounds().Center);
    }
    // Without a collider there is no middle to aim at, so the tower's own position is used.
    return ScreenOf(tower.GetTransform().Position());
}

glm::vec2 BoardFixture::FingerFor(glm::vec2 pressPixel, int from, const glm::vec3& hoopTarget) const {
    const engine::Camera* camera = engine::Camera::Main();
    const auto first = engine::Physics::Raycast(camera->ScreenPointToRay(pressPixel),
                                                engine::Physics::Infinity, _mover->GroundLayer);
    EXPECT_TRUE(first.has_value());
    // The hoop is to move by hoopTarget minus the tower's top, so the ground point under the press
    // is shifted by the same amount and turned back into a pixel. With the top at (0, 2, 0), a
    // target of (3, 2, 0) and a press on ground point (1, 0, 0), the finger goes to where (4, 0,
    // 0) appears. If the ray misses the ground, the expectation fails and the origin stands in.
    const glm::vec3 ground =
        (first ? first->Point : glm::vec3(0.0f)) + (hoopTarget - TowerAt(from).TopPosition());
    return ScreenOf(ground);
}

void BoardFixture::Press(glm::vec2 pixel) {
    // The touch is scripted first and the frame run after it, so the game sees the press in that
    // frame. All scripted touches use finger 0, which makes them one gesture.
    engine::Input::Of(*_world).ScriptPress(0, pixel);
    Step();
}

void BoardFixture::MoveTo(glm::vec2 pixel) {
    engine::Input::Of(*_world).ScriptMove(0, pixel);
    Step();
}

void BoardFixture::Release() {
    engine::Input::Of(*_world).ScriptRelease(0);
    Step();
}

void BoardFixture::DragHoop(int from, const glm::vec3& hoopTarget, int holdFrames) {
    const glm::vec2 press = PixelOnTower(from);
    Press(press);
    // Worked out after the press has had its frame, so the tower's top is read as it is during the
    // drag. With the default hold the whole drag takes 1 + 1 + 40 + 1 = 43 frames.
    const glm::vec2 finger = FingerFor(press, from, hoopTarget);
    MoveTo(finger);
    Step(holdFrames);
    Release();
}

void BoardFixture::Tap(int tower, int holdFrames) {
    Press(PixelOnTower(tower));
    Step(holdFrames);
    Release();
}

std::vector<std::string> BoardFixture::TakeLog() {
    std::vector<std::string> lines;
    const auto& captured = _world->GetLogger().Captured();
    // The position moves past every line, including those of other levels, so a skipped line is
    // not looked at again by a later call.
    for (; _logRead < captured.size(); ++_logRead) {
        if (captured[_logRead].Level == engine::LogLevel::Info) {
            lines.push_back(captured[_logRead].Text);
        }
    }
    return lines;
}

namespace {

int VibrationsOfStrength(const sdk::android::DesktopJavaBridge& bridge, int strength) {
    int count = 0;
    for (const auto& call : bridge.CallsOf(sdk::android::JavaCallKind::CallMethod, "vibrate")) {
        // The strength is the first argument of the call; a call without arguments, or with one
        // that is not an int, throws instead of being counted as 0.
        count += std::get<int>(call.Args.at(0)) == strength ? 1 : 0;
    }
    return count;
}

}  // namespace

int BoardFixture::MediumHaptics() const {
    return VibrationsOfStrength(*_bridge, 128);
}

int BoardFixture::LightHaptics() const {
    return VibrationsOfStrength(*_bridge, 1);
}

std::vector<std::string> BoardFixture::Sounds() const {
    return _audio->PlayedNames();
}

ThemeDataPtr ShippedTheme(engine::World& world, const std::string& name) {
    // Loads the themes anew on each call and returns the first with this name, or null when there
    // is none.
    BoardContentResult content = LoadThemes(world);
    for (const ThemeDataPtr& theme : content.Themes) {
        if (theme->name == name) {
            return theme;
        }
    }
    return nullptr;
}

}  // namespace zolvane::testing_board
