#pragma once

#include <vector>

#include <glm/vec3.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/tween/Tween.h"

namespace engine::ui {
class Canvas;
}

namespace zolvane {

class TutorialHand;

// A point of the hand's path, placed over a tower of the board the tutorial belongs to: a slot, or
// the tower's hover point, plus an offset in world units. The tutorial puts it where that point of
// the board shows on the screen, so the path fits any screen and either look.
class TutorialPathPoint : public engine::Behaviour {
public:
    int Tower = 0;
    // A slot of the tower (bottom 0), or -1 for its hover point.
    int Slot = -1;
    glm::vec3 Offset{0.0f};
};

// The first-level hint: a hand that moves along a path over the board, again and again, until the
// player's first move onto another tower.
class TutorialManager : public engine::Behaviour {
public:
    static constexpr float PassDuration = 2.5f;
    static constexpr float PauseBetweenPasses = 0.5f;
    static constexpr int PathSubdivisions = 10;

    // The hand; its parent is the object that moves along the path.
    engine::Handle<zolvane::TutorialHand> TutorialHand;
    // Lower-case by design: the scene wiring knows these fields by these names.
    std::vector<engine::Handle<engine::Transform>> tutorialHandPathPoints;
    engine::Handle<engine::ui::Canvas> handCanvas;

    // Sets up the canvas and starts the hand.
    void Init();
    // One pass along the points, a pause, then the next pass.
    void StartHandAnim(const std::vector<glm::vec3>& screenPoints);
    // Stops the hand and hides the canvas.
    void Disable();

    // How many passes have started since Init.
    int PassesStarted() const { return _passes; }
    engine::Transform* Mover() const;

private:
    // Places the path points over the board as the main camera shows it.
    void PlacePathPoints();

    int _passes = 0;
};

}  // namespace zolvane
