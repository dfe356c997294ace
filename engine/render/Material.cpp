/*
 * Lights a material with one directional light, and lets an object share a material until it asks
 * for a copy of its own. A slot answers with its own instance first, then the shared material,
 * then a default. InstanceMaterial creates the instance on first use, and SetSharedMaterial drops
 * it.
 */
#include "engine/render/Material.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace engine {

Color Shade(const Material& material, const DirectionalLight& light, const glm::vec3& normal,
            const glm::vec3& toCamera) {
    const Color base = material.BaseColor;
    if (material.Shading == ShadingMode::Unlit) {
        return base;
    }
    const glm::vec3 toLight = -light.Direction;
    const float ndl = glm::dot(normal, toLight);
    // Wrap carries light past the edge turned away: with Wrap 0.5 and ndl -0.2 this gives 0.3 /
    // 1.5 = 0.2 instead of 0. The directions must be unit vectors.
    const float diffuse = std::max((ndl + light.Wrap) / (1.0f + light.Wrap), 0.0f);
    const float k = light.Intensity * diffuse;
    Color lit{base.R * (light.Ambient.R + light.LightColor.R * k),
              base.G * (light.Ambient.G + light.LightColor.G * k),
              base.B * (light.Ambient.B + light.LightColor.B * k), base.A};
    // Wrapped light can reach faces turned away, but highlights can't.
    if (material.Specular > 0.0f && ndl > 0.0f) {
        const glm::vec3 h = glm::normalize(toLight + toCamera);
        const float s = std::pow(std::max(glm::dot(normal, h), 0.0f), material.Shininess) *
                        material.Specular * light.Intensity;
        lit.R += s * light.LightColor.R;
        lit.G += s * light.LightColor.G;
        lit.B += s * light.LightColor.B;
    }
    return lit;
}

// Copies point to the same shared material but get their own instance, so editing one slot's
// instance leaves the other alone.
MaterialSlot::MaterialSlot(const MaterialSlot& other)
    : _shared(other._shared),
      _instance(other._instance ? std::make_unique<Material>(*other._instance) : nullptr) {}

MaterialSlot& MaterialSlot::operator=(const MaterialSlot& other) {
    if (this != &other) {
        _shared = other._shared;
        _instance = other._instance ? std::make_unique<Material>(*other._instance) : nullptr;
    }
    return *this;
}

void MaterialSlot::SetSharedMaterial(std::shared_ptr<Material> shared) {
    _shared = std::move(shared);
    _instance.reset();
}

Material& MaterialSlot::InstanceMaterial() {
    if (!_instance) {
        // Later changes to the shared material don't reach this copy.
        _instance = std::make_unique<Material>(_shared ? *_shared : Material{});
        _instance->Name += " (Instance)";
    }
    return *_instance;
}

const Material& MaterialSlot::Current() const {
    static const Material fallback{};
    if (_instance) {
        return *_instance;
    }
    return _shared ? *_shared : fallback;
}

}  // namespace engine
