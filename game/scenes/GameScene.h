#pragma once

#include "engine/scene/Scene.h"

namespace zolvane {

// The game scene: the level catalogue, the input controller, the themes, the camera with its light
// and the ground under the board, the screens, and the skin and gift managers.
void BuildGameScene(engine::Scene& scene);

}  // namespace zolvane
