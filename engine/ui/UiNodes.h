#pragma once

#include <vector>

#include <glm/mat4x4.hpp>

#include "engine/render/Sprite.h"

namespace engine::ui {

class Canvas;
class Graphic;

// One graphic of a canvas as drawing and hit tests see it, in hierarchy (draw) order.
struct UiNode {
    Graphic* Target = nullptr;
    // World to world: the press scale of widgets above it.
    glm::mat4 Visual{1.0f};
    // Product of the group opacities above it.
    float Alpha = 1.0f;
    bool BlocksRaycasts = true;
    bool HasClip = false;
    RectF Clip;  // screen pixels, y down
};

void CollectNodes(Canvas& canvas, std::vector<UiNode>& out);

}  // namespace engine::ui
