#pragma once

#include "engine/scene/World.h"

namespace zolvane {

class UIManager;

// Builds the game scene's interface: one canvas scaled from the 1080x1920 layout and adapted to
// the display, the six screens with their labels and buttons, and the information text; the
// manager comes back wired, with the rating prompt and the confetti as its templates. Only the
// start screen is active at first.
UIManager* BuildScreens(engine::World& world);

}  // namespace zolvane
