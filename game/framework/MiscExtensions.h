#pragma once

#include <cstdint>
#include <functional>

#include "engine/render/Color.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace engine::ui {
class Image;
}

namespace Kestro {

// Packed colours, an image's alpha and walks over scene objects.
class MiscExtensions {
public:
    MiscExtensions() = delete;

    // 0xRRGGBBAA: red from bits 31-24, green 23-16, blue 15-8, alpha 7-0.
    static engine::Rgba8 IntColor(std::uint32_t packed);
    static engine::Rgba8 IntColor(std::int32_t packed);
    static engine::Rgba8 ToColor(std::uint32_t packed) { return IntColor(packed); }
    static engine::Rgba8 ToColor(std::int32_t packed) { return IntColor(packed); }

    // The image's colour alpha, clamped to 0..1, with red, green and blue kept. Null is ignored, and
    // so is an alpha that is not a number, which no fade means.
    static void SetAlpha(engine::ui::Image* image, float alpha);

    // The object's layer, then every descendant's, depth first in child order. Null is ignored.
    static void SetLayerRecursively(engine::GameObject* object, int newLayer);
    // Takes the child count once, then calls f with the child at each index from 0; indices that no
    // longer hold a child (f removed some) are skipped.
    static void ForEachChildren(engine::Transform& transform,
                                const std::function<void(engine::Transform&)>& f);
};

}  // namespace Kestro
