/*
 * Works out which texture pixels a sprite covers and how large that region is in world units, with
 * fallbacks for an unset rectangle or scale.
 */
#include "engine/render/Sprite.h"

namespace engine {

RectF Sprite::PixelRect() const {
    // Without a Source there is no size to fall back on, so an empty Rect is returned as it is.
    if (!Rect.Empty() || !Source) {
        return Rect;
    }
    return {0.0f, 0.0f, static_cast<float>(Source->Width()), static_cast<float>(Source->Height())};
}

glm::vec2 Sprite::WorldSize() const {
    const RectF r = PixelRect();
    const float ppu = PixelsPerUnit > 0.0f ? PixelsPerUnit : 100.0f;
    return {r.Width / ppu, r.Height / ppu};
}

Sprite MakeSprite(std::shared_ptr<Texture> texture, float pixelsPerUnit, glm::vec2 pivot, glm::vec4 border) {
    Sprite s;
    s.Source = std::move(texture);
    s.PixelsPerUnit = pixelsPerUnit;
    s.Pivot = pivot;
    s.Border = border;
    return s;
}

}  // namespace engine
