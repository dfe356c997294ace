/*
 * Paints a skin's thumbnail pixel by pixel on the CPU and wraps it as a sprite. The painter lays a
 * rounded background, then the back halves of three rings, the stick, and the front halves, and
 * this order alone makes the stick seem to pass through the hoops. Edges are softened by turning a
 * pixel distance into an alpha and blending with it.
 */
#include "game/collection/SkinThumbnails.h"

#include <algorithm>
#include <cmath>

#include "engine/render/SpriteShapes.h"

namespace zolvane {

namespace {

// A pixel centre right on the edge gives 0.5; half a pixel further in gives 1, half a pixel out
// gives 0.
float Coverage(float distance) {
    // Distance in pixels inside (positive) an edge, to a one-pixel soft edge.
    return std::clamp(distance + 0.5f, 0.0f, 1.0f);
}

// Does no bounds check of its own, so callers must keep x and y inside the image.
void Blend(engine::Image& image, int x, int y, const engine::Color& colour, float alpha) {
    if (alpha <= 0.0f) {
        return;
    }
    const engine::Color under = engine::Color::FromRgba8(image.At(x, y));
    const float a = std::clamp(alpha * colour.A, 0.0f, 1.0f);
    // Alpha takes the larger of the two values, so an opaque background stays opaque under a
    // half-covered edge pixel.
    const engine::Color mixed{under.R + (colour.R - under.R) * a, under.G + (colour.G - under.G) * a,
                              under.B + (colour.B - under.B) * a, std::max(under.A, a)};
    image.Set(x, y, mixed.ToRgba8());
}

struct Ring {
    float Cx, Cy, A, B, Thickness;
    engine::Color Colour;
};

// Paints the half of an elliptical ring behind (back) or in front of the stick.
void PaintRingHalf(engine::Image& image, const Ring& ring, bool front, bool shaded) {
    // The width bounds the rows too, so the image must be square.
    const int size = image.Width;
    // Only the ring's own box: the half it paints, widened by the tube.
    const float reach = ring.Thickness;
    const int x0 = std::max(0, static_cast<int>(ring.Cx - ring.A - reach));
    const int x1 = std::min(size, static_cast<int>(ring.Cx + ring.A + reach) + 1);
    const int y0 = std::max(0, static_cast<int>(front ? ring.Cy - 1.0f : ring.Cy - ring.B - reach));
    const int y1 = std::min(size, static_cast<int>(front ? ring.Cy + ring.B + reach : ring.Cy + 1.0f) + 1);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const float px = static_cast<float>(x) + 0.5f - ring.Cx;
            const float py = static_cast<float>(y) + 0.5f - ring.Cy;
            // The boxes of both halves overlap around the centre row; this test gives each pixel
            // to exactly one half, so no soft edge is blended twice there.
            if ((py >= 0.0f) != front) {
                continue;
            }
            // Equals 1 on the centre line, less inside the ellipse and more outside. With A 48 and
            // B 16, the point (0, 16) gives 1.
            const float d = std::sqrt((px * px) / (ring.A * ring.A) + (py * py) / (ring.B * ring.B));
            // Approximate pixel distance from the ring's centre line.
            const float across = std::abs(d - 1.0f) * ring.B * 1.6f;
            const float inside = ring.Thickness * 0.5f - across;
            const float alpha = Coverage(inside);
            if (alpha <= 0.0f) {
                continue;
            }
            engine::Color colour = ring.Colour;
            if (shaded) {
                // Light from above: the upper side of the tube lighter, the lower darker.
                const float side =
                    std::clamp((d - 1.0f) * ring.B * 1.6f / (ring.Thickness * 0.5f), -1.0f, 1.0f);
                // Outward from the ring points down the image in the front half and up in the back
                // half, hence the opposite signs; the extra -0.1 keeps the back half darker
                // overall.
                colour = colour.Lightened(front ? -0.25f * side : 0.2f * side - 0.1f);
            }
            Blend(image, x, y, colour, alpha);
        }
    }
}

}  // namespace

engine::Image PaintSkinThumbnail(const ThemeData& theme, int size) {
    engine::Image image = engine::MakeRoundedRectImage(size, size, static_cast<float>(size) * 0.16f);
    const engine::Color background = theme.BackgroundColor;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            engine::Rgba8 pixel = image.At(x, y);
            engine::Rgba8 fill = background.ToRgba8();
            // Only the alpha of the rounded shape is kept, so the corners stay cut out.
            fill.A = pixel.A;
            image.Set(x, y, fill);
        }
    }
    const float s = static_cast<float>(size);
    const engine::Color stick =
        background.Lightened(background.R + background.G + background.B > 1.5f ? -0.35f : 0.45f);
    std::vector<Ring> rings;
    for (int k = 0; k < 3; ++k) {
        // A theme with two kinds repeats its first on the third hoop; the empty check also keeps
        // the modulo from dividing by zero.
        const engine::Color colour =
            theme.TowerItemDatas.empty()
                ? engine::Color::White()
                : theme.TowerItemDatas[static_cast<std::size_t>(k) % theme.TowerItemDatas.size()].Color;
        // At size 160 the centres lie at rows 121.6, 91.2 and 60.8, so the first kind is the
        // lowest hoop.
        const float cy = s * (0.76f - 0.19f * static_cast<float>(k));
        rings.push_back({s * 0.5f, cy, s * 0.3f, s * (theme.Is3D ? 0.1f : 0.085f),
                         s * (theme.Is3D ? 0.085f : 0.075f), colour});
    }
    for (const Ring& ring : rings) {
        PaintRingHalf(image, ring, false, theme.Is3D);
    }
    const float stickHalf = s * 0.035f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float px = std::abs(static_cast<float>(x) + 0.5f - s * 0.5f);
            const float py = static_cast<float>(y) + 0.5f;
            if (py < s * 0.16f || py > s * 0.84f) {
                continue;
            }
            Blend(image, x, y, stick, Coverage(stickHalf - px));
        }
    }
    // Needs a pass of its own: a hoop's front hangs low enough to cover part of the back of the
    // hoop below.
    for (const Ring& ring : rings) {
        PaintRingHalf(image, ring, true, theme.Is3D);
    }
    return image;
}

std::shared_ptr<const engine::Sprite> MakeSkinThumbnail(const ThemeData& theme) {
    return std::make_shared<engine::Sprite>(engine::MakeSprite(engine::MakeTexture(PaintSkinThumbnail(theme)),
                                                               static_cast<float>(SkinThumbnailSize)));
}

}  // namespace zolvane
