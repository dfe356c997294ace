#pragma once

#include <memory>
#include <string>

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
