#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/render/Color.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/scene/Component.h"

namespace engine {

// The mesh a MeshRenderer on the same object draws; the mesh is shared, never copied.
class MeshFilter final : public Component {
public:
    const std::shared_ptr<const Mesh>& SharedMesh() const { return _mesh; }
    void SetSharedMesh(std::shared_ptr<const Mesh> mesh) { _mesh = std::move(mesh); }

private:
    std::shared_ptr<const Mesh> _mesh;
};

// Draws its object's MeshFilter mesh, lit, in every camera whose culling mask has the object's
// layer, sorted back to front with the other meshes and sprites of that camera.
class MeshRenderer final : public Behaviour {
public:
    const std::shared_ptr<Material>& SharedMaterial() const { return _material.SharedMaterial(); }
    // Drops this renderer's own copy, if it had one.
    void SetSharedMaterial(std::shared_ptr<Material> material) {
        _material.SetSharedMaterial(std::move(material));
    }
    // This renderer's own material, copied from the shared one the first time; changing it
    // changes this object only.
    Material& InstanceMaterial() { return _material.InstanceMaterial(); }
    bool HasInstanceMaterial() const { return _material.HasInstance(); }
    // What it draws with: its own copy, else the shared material, else plain white.
    const Material& CurrentMaterial() const { return _material.Current(); }

    // The drawn colour (alpha below 1 is translucent); setting it makes the instance material.
    const Color& GetColor() const { return _material.Current().BaseColor; }
    void SetColor(const Color& color) { _material.InstanceMaterial().BaseColor = color; }

    // Lower layers paint under higher ones whatever their depth (a floor under everything).
    int SortingLayer() const { return _sortingLayer; }
    void SetSortingLayer(int layer) { _sortingLayer = layer; }

    void OnEnable() override;
    void OnDisable() override;

private:
    MaterialSlot _material;
    int _sortingLayer = 0;
};

}  // namespace engine
