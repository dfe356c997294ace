/*
 * Keeps the world's FrameRenderer sprite list in step with enabling: a renderer adds itself once
 * when enabled, erases its pointer when disabled, and computes its tint on request.
 */
#include "engine/view/SpriteRenderer.h"

#include <algorithm>

#include "engine/scene/World.h"
#include "engine/view/FrameRenderer.h"

namespace engine {

Color SpriteRenderer::DrawTint() const {
    return _color * _material.Current().BaseColor;
}

void SpriteRenderer::OnEnable() {
    auto& list = FrameRenderer::Of(GetWorld())._sprites;
    if (std::find(list.begin(), list.end(), this) == list.end()) {
        list.push_back(this);
    }
}

void SpriteRenderer::OnDisable() {
    std::erase(FrameRenderer::Of(GetWorld())._sprites, this);
}

}  // namespace engine
