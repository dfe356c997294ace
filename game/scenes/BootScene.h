#pragma once

#include "engine/scene/Scene.h"

namespace zolvane {

// Build indices of the game's scenes.
struct SceneIndex {
    static constexpr int Boot = 0;
    static constexpr int Game = 1;
    static constexpr int Demo = 2;
};

// The boot scene: the game manager with the ad controller, and the boot loader with its progress
// bar and its start-up steps (the analytics hub, attribution, the analytics service with the remote
// A/B document).
void BuildBootScene(engine::Scene& scene);

}  // namespace zolvane
