#pragma once

#include "engine/scene/Scene.h"

namespace zolvane {

// A scene that shows every interface widget the game builds on, a lit torus and text: a quick
// look at the engine's drawing on a new device.
void BuildDemoScene(engine::Scene& scene);

}  // namespace zolvane
