#pragma once

#include <string>

#include "engine/scene/World.h"

namespace zolvane {

// Covers the screen with a message for the player when the game cannot go on (its level file is
// unusable, say): a title and the reason, readable on any screen size.
void ShowFatalMessage(engine::World& world, const std::string& title, const std::string& detail);

}  // namespace zolvane
