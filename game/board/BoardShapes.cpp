/*
 * Builds the board's meshes and white coverage images from numbers alone, without keeping state
 * between calls. The slab and sphere create their own vertices and pass every triangle through one
 * helper that settles the winding, while the bands, dots and rounded tip make one part and stamp
 * turned or shifted copies of it into a result. Pictures are drawn whole first and then have their
 * alpha multiplied by a mask, which is how the halves and stripes arise. Positions and normals
 * grow in step throughout, because one index addresses both.
 */
#include "game/board/BoardShapes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/render/SpriteShapes.h"

namespace zolvane {

namespace {

constexpr float Pi = 3.14159265358979323846f;
constexpr float Tau = 2.0f * Pi;

// Returns the index of the new vertex for use in triangles. The normal may have any length except
// zero, which cannot be normalised.
std::uint32_t AddVertex(engine::Mesh& m, const glm::vec3& p, const glm::vec3& n) {
    m.Positions.push_back(p);
    m.Normals.push_back(glm::normalize(n));
    return static_cast<std::uint32_t>(m.Positions.size() - 1);
}

// Adds the triangle wound so that its outside faces `outward`.
void AddTriangle(engine::Mesh& m, std::uint32_t a, std::uint32_t b, std::uint32_t c,
                 const glm::vec3& outward) {
    const glm::vec3& pa = m.Positions[a];
    const glm::vec3 face = glm::cross(m.Positions[b] - pa, m.Positions[c] - pa);
    // Callers need not care about the order of b and c. With a at the origin, b at +x and c at +z
    // the cross product is (0, -1, 0), so for an outward of +y the dot is -1 and b and c change
    // places. Only the sign counts, so outward need not be of unit length.
    if (glm::dot(face, outward) < 0.0f) {
        std::swap(b, c);
    }
    m.Indices.insert(m.Indices.end(), {a, b, c});
}

// The shortest turn that takes unit vector `from` onto unit vector `to`.
glm::quat TurnBetween(const glm::vec3& from, const glm::vec3& to) {
    const float d = glm::dot(from, to);
    // For nearly opposite vectors the sum built below shrinks towards zero and cannot be
    // normalised. A half turn about any axis at right angles to `from` does the job, and the
    // helper axis is switched when `from` lies close to x, so that the cross product never
    // vanishes.
    if (d < -0.9999f) {
        const glm::vec3 axis =
            std::abs(from.x) < 0.9f ? glm::vec3(1.0f, 0.0f, 0.0f) : glm::vec3(0.0f, 1.0f, 0.0f);
        return glm::angleAxis(Pi, glm::normalize(glm::cross(from, axis)));
    }
    const glm::vec3 c = glm::cross(from, to);
    // 1 + cos and the cross product together form the quaternion of half the angle, once
    // normalised. From +y to +x this is (1, 0, 0, -1) before scaling: a turn of -90 degrees about
    // z.
    return glm::normalize(glm::quat(1.0f + d, c.x, c.y, c.z));
}

void Append(engine::Mesh& into, const engine::Mesh& part, const glm::quat& rotation,
            const glm::vec3& offset) {
    // Must be read before the vertices are added, since the part's indices count from its own
    // first vertex. If `into` already holds 100 vertices, the part's index 3 becomes 103. The part
    // turns about its own origin before it is shifted, and a pure rotation leaves its winding
    // valid.
    const auto base = static_cast<std::uint32_t>(into.Positions.size());
    for (std::size_t i = 0; i < part.Positions.size(); ++i) {
        into.Positions.push_back(rotation * part.Positions[i] + offset);
        into.Normals.push_back(rotation * part.Normals[i]);
    }
    for (const std::uint32_t index : part.Indices) {
        into.Indices.push_back(base + index);
    }
}

std::uint8_t Byte(float v) {
    // Rounds to the nearest step instead of cutting off, so 0.5 gives 128. Values outside 0 to 1
    // are clamped first, as they would not fit the byte.
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// Multiplies the alpha of every pixel by mask(x, y) (pixel centres, y down).
template <class Mask>
void MaskAlpha(engine::Image& image, Mask&& mask) {
    for (int y = 0; y < image.Height; ++y) {
        for (int x = 0; x < image.Width; ++x) {
            engine::Rgba8 c = image.At(x, y);
            const float keep =
                std::clamp(mask(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f), 0.0f, 1.0f);
            // Scales the alpha already there, so the soft edges of the picture survive the mask.
            c.A = Byte(static_cast<float>(c.A) / 255.0f * keep);
            image.Set(x, y, c);
        }
    }
}

}  // namespace

engine::Mesh MakeRoundedSlab(const glm::vec3& size, float cornerRadius, int cornerSegments) {
    cornerSegments = std::max(cornerSegments, 1);
    const float hx = size.x * 0.5f;
    const float hy = size.y * 0.5f;
    const float hz = size.z * 0.5f;
    // A radius larger than the shorter half side is cut down to it: a slab 2 wide and 1 deep with
    // radius 0.8 gets 0.5, and its ends become half circles.
    const float r = std::clamp(cornerRadius, 0.0f, std::min(hx, hz));
    // The outline in xz, corner by corner, with the outward normal of each point.
    std::vector<glm::vec3> outline;
    std::vector<glm::vec3> normals;
    const glm::vec2 centres[4] = {
        {hx - r, hz - r}, {-(hx - r), hz - r}, {-(hx - r), -(hz - r)}, {hx - r, -(hz - r)}};
    for (int corner = 0; corner < 4; ++corner) {
        // Both ends of the quarter turn are included, so each corner adds cornerSegments + 1
        // points (28 in all for 6 segments). The last point of one corner and the first of the
        // next share a normal, which keeps the side between them flat.
        for (int s = 0; s <= cornerSegments; ++s) {
            const float a =
                Pi * 0.5f *
                (static_cast<float>(corner) + static_cast<float>(s) / static_cast<float>(cornerSegments));
            const glm::vec3 n(std::cos(a), 0.0f, std::sin(a));
            outline.push_back(glm::vec3(centres[corner].x, 0.0f, centres[corner].y) + n * r);
            normals.push_back(n);
        }
    }
    engine::Mesh m;
    const auto count = static_cast<std::uint32_t>(outline.size());
    // Caps: a fan round the centre.
    for (const float side : {1.0f, -1.0f}) {
        const glm::vec3 up(0.0f, side, 0.0f);
        // The caps get their own copies of the outline points, because their normals point up or
        // down while the walls need horizontal ones; shared vertices would blur the edge in the
        // lighting.
        const std::uint32_t centre = AddVertex(m, {0.0f, hy * side, 0.0f}, up);
        const auto first = static_cast<std::uint32_t>(m.Positions.size());
        for (const glm::vec3& p : outline) {
            AddVertex(m, p + glm::vec3(0.0f, hy * side, 0.0f), up);
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            AddTriangle(m, centre, first + i, first + (i + 1) % count, up);
        }
    }
    // Walls: smooth round the corners.
    const auto wall = static_cast<std::uint32_t>(m.Positions.size());
    for (std::uint32_t i = 0; i < count; ++i) {
        AddVertex(m, outline[i] + glm::vec3(0.0f, hy, 0.0f), normals[i]);
        AddVertex(m, outline[i] - glm::vec3(0.0f, hy, 0.0f), normals[i]);
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t j = (i + 1) % count;
        // Wall vertices lie in pairs, top then bottom, so outline point i owns wall + 2i and wall
        // + 2i + 1. The last point joins back to the first through j.
        const std::uint32_t t0 = wall + 2 * i;
        const std::uint32_t b0 = t0 + 1;
        const std::uint32_t t1 = wall + 2 * j;
        const std::uint32_t b1 = t1 + 1;
        const glm::vec3 out = normals[i] + normals[j];
        AddTriangle(m, t0, b0, b1, out);
        AddTriangle(m, t0, b1, t1, out);
    }
    return m;
}

engine::Mesh MakeSphere(float radius, int segments) {
    segments = std::max(segments, 4);
    const int rings = std::max(segments / 2, 2);
    engine::Mesh m;
    for (int ring = 0; ring <= rings; ++ring) {
        const float v = Pi * static_cast<float>(ring) / static_cast<float>(rings);
        // The last column repeats the place of the first, which is why a row holds segments + 1
        // vertices. With 12 segments there are 6 rings and 7 rows of 13 vertices.
        for (int s = 0; s <= segments; ++s) {
            const float u = Tau * static_cast<float>(s) / static_cast<float>(segments);
            const glm::vec3 n(std::sin(v) * std::cos(u), std::cos(v), std::sin(v) * std::sin(u));
            AddVertex(m, n * radius, n);
        }
    }
    const auto row = static_cast<std::uint32_t>(segments + 1);
    for (std::uint32_t ring = 0; ring < static_cast<std::uint32_t>(rings); ++ring) {
        for (std::uint32_t s = 0; s < static_cast<std::uint32_t>(segments); ++s) {
            const std::uint32_t a = ring * row + s;
            const std::uint32_t b = a + row;
            const glm::vec3 out = m.Positions[a] + m.Positions[b + 1];
            // At the first ring a and a + 1 are both the pole, and at the last ring b and b + 1
            // are, so the triangle using both would have no area and is left out.
            if (ring != 0) {
                AddTriangle(m, a, b, a + 1, out);
            }
            if (ring + 1 != static_cast<std::uint32_t>(rings)) {
                AddTriangle(m, a + 1, b, b + 1, out);
            }
        }
    }
    return m;
}

engine::Mesh MakeTorusBands(float majorRadius, float minorRadius, int count, float bandWidth) {
    engine::Mesh m;
    // Each band is a thin ring hugging the tube, turned so that it circles the tube's direction.
    const engine::Mesh band = engine::MakeTorus(minorRadius * 1.04f, bandWidth * 0.5f, 18, 8);
    for (int k = 0; k < count; ++k) {
        // The half step puts four bands at 45, 135, 225 and 315 degrees. A count of zero or less
        // skips the loop and returns an empty mesh.
        const float a = Tau * (static_cast<float>(k) + 0.5f) / static_cast<float>(std::max(count, 1));
        const glm::vec3 centre(std::cos(a) * majorRadius, 0.0f, std::sin(a) * majorRadius);
        const glm::vec3 tangent(-std::sin(a), 0.0f, std::cos(a));
        const glm::quat turn = TurnBetween(glm::vec3(0.0f, 1.0f, 0.0f), tangent);
        Append(m, band, turn, centre);
    }
    return m;
}

engine::Mesh MakeTorusDots(float majorRadius, float minorRadius, int count, float dotRadius) {
    engine::Mesh m;
    const engine::Mesh dot = MakeSphere(dotRadius, 10);
    const float lift = std::sqrt(0.5f);
    for (int k = 0; k < count; ++k) {
        const float a = Tau * (static_cast<float>(k) + 0.25f) / static_cast<float>(std::max(count, 1));
        const glm::vec3 radial(std::cos(a), 0.0f, std::sin(a));
        // The dots sit 45 degrees up the outer side of the tube. For radii 1 and 0.2 the centre
        // lands about 1.141 from the axis at height 0.141, so half of each sphere is roughly sunk
        // into the tube.
        const glm::vec3 surface =
            radial * majorRadius + (radial * lift + glm::vec3(0.0f, lift, 0.0f)) * minorRadius;
        Append(m, dot, glm::quat(1.0f, 0.0f, 0.0f, 0.0f), surface);
    }
    return m;
}

engine::Mesh MakeRoundedTip(float radius, float height, int segments) {
    engine::Mesh m = engine::MakeCylinder(radius, height, segments, false, 1);
    for (glm::vec3& p : m.Positions) {
        // Moves the cylinder's base to y = 0; the cap centred at `height` then brings the whole
        // tip to height + radius.
        p.y += height * 0.5f;
    }
    engine::Mesh cap = MakeSphere(radius, segments);
    // Only the upper half of the sphere shows above the cylinder; the rest hides inside it.
    Append(m, cap, glm::quat(1.0f, 0.0f, 0.0f, 0.0f), {0.0f, height, 0.0f});
    return m;
}

// Keeps the upper (back) or lower (front) half of a square picture, with a one-pixel soft seam so
// the halves meet without a gap or a dark line.
void KeepHalf(engine::Image& image, RingPart part) {
    if (part == RingPart::Whole) {
        return;
    }
    const float centre = static_cast<float>(image.Height) * 0.5f;
    MaskAlpha(image, [&](float, float y) {
        // The weights of the two halves add up to 1 in every row. With 65 rows the middle one
        // gives half to each part; with 64, row 31 belongs wholly to the back and row 32 to the
        // front.
        const float below = std::clamp(y - centre + 0.5f, 0.0f, 1.0f);
        return part == RingPart::Front ? below : 1.0f - below;
    });
}

engine::Image MakeRingPartImage(int diameter, float thickness, RingPart part) {
    engine::Image image = engine::MakeRingImage(diameter, thickness);
    KeepHalf(image, part);
    return image;
}

engine::Image MakeRingStripesImage(int diameter, float thickness, int count, float barWidth) {
    engine::Image image = engine::MakeRingImage(diameter, thickness);
    const float c = static_cast<float>(image.Width) * 0.5f;
    const float outer = c;
    MaskAlpha(image, [&](float x, float y) {
        if (y < c) {
            return 0.0f;
        }
        float best = 1e9f;
        // Three bars fall at 45, 90 and 135 degrees, where 90 points straight down the picture.
        // Without bars `best` keeps its huge start value and the image ends up transparent.
        for (int k = 0; k < count; ++k) {
            // Spread across the front half, away from its two ends.
            const float a = Pi * (static_cast<float>(k) + 1.0f) / static_cast<float>(count + 1);
            const float dx = std::cos(a);
            const float dy = std::sin(a);
            // Distance from the pixel to the ray from the centre at angle a.
            const float px = x - c;
            const float py = y - c;
            const float along = px * dx + py * dy;
            // A bar only counts for pixels at least as far out along its ray as the band, less a
            // margin of 2 pixels.
            if (along < outer - thickness - 2.0f) {
                continue;
            }
            best = std::min(best, std::abs(px * dy - py * dx));
        }
        // The edge fades over one pixel: a bar 6 wide is solid up to 2.5 from its middle line and
        // gone at 3.5.
        return std::clamp(barWidth * 0.5f - best + 0.5f, 0.0f, 1.0f);
    });
    return image;
}

engine::Image MakeRingDotsImage(int diameter, float thickness, int count, float dotDiameter, RingPart part) {
    engine::Image image(std::max(diameter, 1), std::max(diameter, 1));
    const float c = static_cast<float>(image.Width) * 0.5f;
    const float mid = c - thickness * 0.5f;
    const float r = dotDiameter * 0.5f;
    count = std::max(count, 1);
    for (int y = 0; y < image.Height; ++y) {
        for (int x = 0; x < image.Width; ++x) {
            float best = 1e9f;
            for (int k = 0; k < count; ++k) {
                // Offset by half a step so that no dot sits on the seam between the halves.
                const float a = Tau * (static_cast<float>(k) + 0.5f) / static_cast<float>(count);
                const float dx = static_cast<float>(x) + 0.5f - (c + std::cos(a) * mid);
                const float dy = static_cast<float>(y) + 0.5f - (c + std::sin(a) * mid);
                // Signed distance to the rim of the nearest dot, negative inside it. Half a pixel
                // inside gives full alpha, half a pixel outside none.
                best = std::min(best, std::hypot(dx, dy) - r);
            }
            image.Set(x, y, {255, 255, 255, Byte(0.5f - best)});
        }
    }
    KeepHalf(image, part);
    return image;
}

engine::Image MakeSoftDiscImage(int diameter) {
    engine::Image image(std::max(diameter, 1), std::max(diameter, 1));
    const float c = static_cast<float>(image.Width) * 0.5f;
    for (int y = 0; y < image.Height; ++y) {
        for (int x = 0; x < image.Width; ++x) {
            const float d =
                std::hypot(static_cast<float>(x) + 0.5f - c, static_cast<float>(y) + 0.5f - c) / c;
            // Solid in the middle, fading over the outer two thirds.
            const float t = std::clamp((1.0f - d) / 0.65f, 0.0f, 1.0f);
            // The smoothstep curve starts and ends with zero slope, so neither the edge of the
            // solid core at 0.35 of the radius nor the rim shows as a line.
            image.Set(x, y, {255, 255, 255, Byte(t * t * (3.0f - 2.0f * t))});
        }
    }
    return image;
}

}  // namespace zolvane
