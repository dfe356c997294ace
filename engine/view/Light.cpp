/*
 * Keeps a light's settings in range and lists the light with its world's FrameRenderer while it is
 * enabled. Build asks the first listed light for its renderer form.
 */
#include "engine/view/Light.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Transform.h"
#include "engine/scene/World.h"
#include "engine/view/FrameRenderer.h"

namespace engine {

void Light::SetIntensity(float intensity) {
    if (std::isfinite(intensity)) {
        _light.Intensity = std::max(0.0f, intensity);
    }
}

void Light::SetWrap(float wrap) {
    if (std::isfinite(wrap)) {
        _light.Wrap = std::clamp(wrap, 0.0f, 1.0f);
    }
}

DirectionalLight Light::ToDirectional() const {
    DirectionalLight light = _light;
    // Read from the transform on each call, so a turned object shows in the next built frame; the
    // direction stored in _light is overwritten in the copy.
    light.Direction = GetTransform().Forward();
    return light;
}

void Light::OnEnable() {
    auto& list = FrameRenderer::Of(GetWorld())._lights;
    if (std::find(list.begin(), list.end(), this) == list.end()) {
        list.push_back(this);
    }
}

void Light::OnDisable() {
    std::erase(FrameRenderer::Of(GetWorld())._lights, this);
}

}  // namespace engine
