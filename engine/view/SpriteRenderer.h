#pragma once

#include <memory>
#include <utility>

#include "engine/render/Color.h"
#include "engine/render/Material.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Component.h"

namespace engine {

// Draws a sprite as a textured quad in its object's local xy plane (the sprite's world size,
// around its pivot), in every camera whose culling mask has the object's layer. Sprites sort with
// the meshes of the camera: by sorting layer, then sorting order, then back to front.
class SpriteRenderer final : public Behaviour {
public:
    // Null draws nothing.
    const std::shared_ptr<const Sprite>& GetSprite() const { return _sprite; }
    void SetSprite(std::shared_ptr<const Sprite> sprite) { _sprite = std::move(sprite); }

    // Multiplies the sprite's pixels, together with the material's colour.
    const Color& GetColor() const { return _color; }
    void SetColor(const Color& color) { _color = color; }

    bool FlipX() const { return _flipX; }
    void SetFlipX(bool flip) { _flipX = flip; }
    bool FlipY() const { return _flipY; }
    void SetFlipY(bool flip) { _flipY = flip; }

    int SortingLayer() const { return _sortingLayer; }
    void SetSortingLayer(int layer) { _sortingLayer = layer; }
    // Within a sorting layer, higher orders paint over lower ones whatever their depth; meshes
    // have order 0.
    int SortingOrder() const { return _sortingOrder; }
    void SetSortingOrder(int order) { _sortingOrder = order; }

    const std::shared_ptr<Material>& SharedMaterial() const { return _material.SharedMaterial(); }
    void SetSharedMaterial(std::shared_ptr<Material> material) {
        _material.SetSharedMaterial(std::move(material));
    }
    Material& InstanceMaterial() { return _material.InstanceMaterial(); }
    const Material& CurrentMaterial() const { return _material.Current(); }

    // The tint the sprite is drawn with: the colour times the material's colour.
    Color DrawTint() const;

    void OnEnable() override;
    void OnDisable() override;

private:
    std::shared_ptr<const Sprite> _sprite;
    Color _color = Color::White();
    bool _flipX = false;
    bool _flipY = false;
    int _sortingLayer = 0;
    int _sortingOrder = 0;
    MaterialSlot _material;
};

}  // namespace engine
