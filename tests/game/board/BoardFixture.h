#pragma once

// A small stage for board tests: a World with the shipped themes, the real game manager and level
// catalogue (nothing else of the game), the camera, light and ground the game scene uses, the input
// controller, and a board built from a level given as tower arrays.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/scene/World.h"
#include "game/board/BoardCameraFit.h"
#include "game/board/Level.h"
#include "game/board/ThemeData.h"

namespace engine {
class RecordingAudioDevice;
}

namespace sdk::android {
class DesktopJavaBridge;
}

namespace zolvane {

class GameManager;
class LevelManager;
class ThemeManager;
class TowerItemMover;
class Tower;
class TowerItem;

namespace testing_board {

using Towers = std::vector<std::vector<int>>;

class BoardFixture : public ::testing::Test {
protected:
    static constexpr float Frame = 1.0f / 60.0f;

    BoardFixture();
    ~BoardFixture() override;

    // Builds the level (as level 0 of a one-level catalogue) in the named theme, readies the input
    // controller and runs one frame so the camera frames the board.
    Level& Build(const Towers& towers, const std::string& theme = "def");
    Level& Board() const;
    Tower& TowerAt(int index) const;
    TowerItem* TopOf(int index) const;

    void Step(int frames = 1);
    void RunFor(float seconds);

    // Screen pixel of a world point through the main camera.
    glm::vec2 ScreenOf(const glm::vec3& world) const;
    // A pixel that shows tower `index` (the middle of its collider).
    glm::vec2 PixelOnTower(int index) const;
    // Where the finger must be for the dragged hoop (pressed at `pressPixel` on `from`) to hover at
    // `hoopTarget`.
    glm::vec2 FingerFor(glm::vec2 pressPixel, int from, const glm::vec3& hoopTarget) const;

    void Press(glm::vec2 pixel);
    void MoveTo(glm::vec2 pixel);
    void Release();
    // A whole drag: press on `from`, hold the hoop at `hoopTarget` for `holdFrames`, release.
    void DragHoop(int from, const glm::vec3& hoopTarget, int holdFrames = 40);
    void Tap(int tower, int holdFrames = 3);

    // Engine log lines (information level) written since the last call.
    std::vector<std::string> TakeLog();
    // Medium (strength 128) and light (strength 1) vibrations so far.
    int MediumHaptics() const;
    int LightHaptics() const;
    // The game's sounds played so far, in order.
    std::vector<std::string> Sounds() const;
    // Game times of every vibration so far.
    const std::vector<float>& HapticTimes() const { return *_hapticTimes; }

    std::unique_ptr<engine::World> _world;
    GameManager* _game = nullptr;
    LevelManager* _levels = nullptr;
    ThemeManager* _themes = nullptr;
    TowerItemMover* _mover = nullptr;
    BoardStage _stage;
    std::shared_ptr<sdk::android::DesktopJavaBridge> _bridge;
    std::shared_ptr<engine::RecordingAudioDevice> _audio;
    std::shared_ptr<std::vector<float>> _hapticTimes = std::make_shared<std::vector<float>>();
    std::size_t _logRead = 0;
};

// Kinds of the shipped themes by level kind number (1-based).
ThemeDataPtr ShippedTheme(engine::World& world, const std::string& name);

}  // namespace testing_board
}  // namespace zolvane
