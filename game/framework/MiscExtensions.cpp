/*
 * Small helpers for colours, UI images and the transform tree, none of which keeps state. The two
 * tree helpers differ in reach: SetLayerRecursively covers the object and all its descendants,
 * while ForEachChildren visits direct children only.
 */
#include "game/framework/MiscExtensions.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/Graphic.h"

namespace Kestro {

// The top byte comes first: 0x11223344 gives 0x11, 0x22, 0x33, 0x44.
engine::Rgba8 MiscExtensions::IntColor(std::uint32_t packed) {
    return {static_cast<std::uint8_t>((packed >> 24) & 0xFFu),
            static_cast<std::uint8_t>((packed >> 16) & 0xFFu),
            static_cast<std::uint8_t>((packed >> 8) & 0xFFu), static_cast<std::uint8_t>(packed & 0xFFu)};
}

// The cast keeps the bit pattern, so -1 is read as 0xFFFFFFFF.
engine::Rgba8 MiscExtensions::IntColor(std::int32_t packed) {
    return IntColor(static_cast<std::uint32_t>(packed));
}

void MiscExtensions::SetAlpha(engine::ui::Image* image, float alpha) {
    // NaN is refused here because std::clamp would let it through: its comparisons with NaN are
    // false.
    if (!image || std::isnan(alpha)) {
        return;
    }
    engine::Color color = image->GetColor();
    color.A = std::clamp(alpha, 0.0f, 1.0f);
    image->SetColor(color);
}

void MiscExtensions::SetLayerRecursively(engine::GameObject* object, int newLayer) {
    if (!object) {
        return;
    }
    object->SetLayer(newLayer);
    for (engine::Transform* child : object->GetTransform().Children()) {
        SetLayerRecursively(&child->GetGameObject(), newLayer);
    }
}

void MiscExtensions::ForEachChildren(engine::Transform& transform,
                                     const std::function<void(engine::Transform&)>& f) {
    // Read once, so the loop ends even if f adds children.
    const int count = transform.ChildCount();
    for (int i = 0; i < count; ++i) {
        if (engine::Transform* child = transform.GetChild(i)) {
            f(*child);
        }
    }
}

}  // namespace Kestro
