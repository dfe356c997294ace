#pragma once

#include "engine/scene/Template.h"
#include "engine/scene/World.h"

namespace zolvane {

class UIManager;

// Builds the game scene's interface: one canvas scaled from a 1080x1920 layout, the screens with
// their labels and buttons, and the information text; the manager comes back wired. Only the
// start screen is active at first.
UIManager* BuildScreens(engine::World& world);

// The confetti of a win: its own canvas over everything, pieces that fall and spin for a few
// seconds. Registered once per world under "Confetti".
const engine::Template& ConfettiTemplate(engine::World& world);

}  // namespace zolvane
