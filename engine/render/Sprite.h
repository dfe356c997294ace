#pragma once

#include <memory>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/render/Texture.h"

namespace engine {

struct RectF {
    float X = 0.0f;
    float Y = 0.0f;
    float Width = 0.0f;
    float Height = 0.0f;

    bool Empty() const { return Width <= 0.0f || Height <= 0.0f; }
    bool Contains(glm::vec2 p) const { return p.x >= X && p.y >= Y && p.x < X + Width && p.y < Y + Height; }
    friend bool operator==(const RectF&, const RectF&) = default;
};

// A region of a texture with the engine conventions: size in world units is pixels divided by
// PixelsPerUnit, the pivot is a fraction of the rectangle measured from its bottom-left corner,
// and Border (left, bottom, right, top, in texture pixels) marks the corners that a sliced draw
// keeps unscaled.
struct Sprite {
    std::shared_ptr<Texture> Source;
    RectF Rect;  // in texture pixels, y down; empty means the whole texture
    float PixelsPerUnit = 100.0f;
    glm::vec2 Pivot{0.5f, 0.5f};
    glm::vec4 Border{0.0f};

    RectF PixelRect() const;
    glm::vec2 WorldSize() const;
    bool IsSliced() const { return Border.x > 0.0f || Border.y > 0.0f || Border.z > 0.0f || Border.w > 0.0f; }
};

// A whole-texture sprite; borders for rounded buttons are usually the corner radius.
Sprite MakeSprite(std::shared_ptr<Texture> texture, float pixelsPerUnit = 100.0f,
                  glm::vec2 pivot = {0.5f, 0.5f}, glm::vec4 border = glm::vec4(0.0f));

}  // namespace engine
