#pragma once

#include <memory>
#include <string>

#include <glm/vec3.hpp>

#include "engine/render/Color.h"
#include "engine/render/Texture.h"

namespace engine {

enum class ShadingMode { Lit, Unlit };

struct Material {
    std::string Name;
    Color BaseColor = Color::White();  // alpha below 1 draws translucent
    ShadingMode Shading = ShadingMode::Lit;
    float Specular = 0.25f;  // strength of the highlight, 0 for matte
    float Shininess = 28.0f;
    std::shared_ptr<Texture> MainTexture;  // sprites and quads; meshes are drawn untextured
};

struct DirectionalLight {
    glm::vec3 Direction{-0.35f, -0.8f, 0.5f};  // the way the light travels
    Color LightColor = Color::White();
    float Intensity = 0.75f;
    Color Ambient{0.42f, 0.42f, 0.46f, 1.0f};
    // Lets the light reach past the terminator so the dark side stays soft.
    float Wrap = 0.35f;
};

// The lit colour of a surface point, as the GPU's shaders compute it per pixel (wrapped diffuse
// plus a Blinn highlight); normal, toCamera and the light's direction are unit length.
Color Shade(const Material& material, const DirectionalLight& light, const glm::vec3& normal,
            const glm::vec3& toCamera);

// What a renderer holds: a shared material that many objects use, and, once someone asks to
// change this object alone, a private copy (made from the shared one on first use).
class MaterialSlot {
public:
    MaterialSlot() = default;
    explicit MaterialSlot(std::shared_ptr<Material> shared) : _shared(std::move(shared)) {}
    // A copied renderer gets its own copy of the private material, never a second reference.
    MaterialSlot(const MaterialSlot& other);
    MaterialSlot& operator=(const MaterialSlot& other);
    MaterialSlot(MaterialSlot&&) noexcept = default;
    MaterialSlot& operator=(MaterialSlot&&) noexcept = default;

    const std::shared_ptr<Material>& SharedMaterial() const { return _shared; }
    // Replacing the shared material drops a private copy, as the engines do.
    void SetSharedMaterial(std::shared_ptr<Material> shared);

    // This object's own material, copied from the shared one the first time.
    Material& InstanceMaterial();
    bool HasInstance() const { return _instance != nullptr; }

    // The material to draw with: the private copy if there is one, else the shared one, else a
    // plain white lit default.
    const Material& Current() const;

private:
    std::shared_ptr<Material> _shared;
    std::unique_ptr<Material> _instance;
};

}  // namespace engine
