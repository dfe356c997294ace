/*
 * Draws shapes into RGBA images by evaluating a signed distance at each pixel centre and turning
 * it into alpha. The simple shapes pass a distance function to FromDistance, while the hand runs
 * its own loop because it also varies the grey level. Distances are negative inside, so a minimum
 * joins shapes, a maximum intersects them and subtracting a constant grows them. Coverage expects
 * pixels, so distances computed on another scale must be converted first.
 */
#include "engine/render/SpriteShapes.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine {

namespace {

constexpr float Pi = 3.14159265358979323846f;

// A linear ramp one pixel wide centred on the edge: -0.5 gives 1, 0 gives 0.5 and 0.5 gives 0.
float Coverage(float distance) {
    return std::clamp(0.5f - distance, 0.0f, 1.0f);
}

std::uint8_t Byte(float v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// Fills an image from a distance function of the pixel centre.
template <typename Fn>
Image FromDistance(int width, int height, Fn&& distance) {
    // Sizes below one become one, so the result has at least one pixel. The distance functions are
    // still built from the caller's unclamped size.
    Image image(std::max(width, 1), std::max(height, 1));
    for (int y = 0; y < image.Height; ++y) {
        for (int x = 0; x < image.Width; ++x) {
            const float d = distance(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
            image.Set(x, y, {255, 255, 255, Byte(Coverage(d))});
        }
    }
    return image;
}

float SegmentDistance(float px, float py, float ax, float ay, float bx, float by) {
    const float abx = bx - ax;
    const float aby = by - ay;
    const float len2 = abx * abx + aby * aby;
    // t is the position of the nearest point along the segment, clamped so that points past an end
    // measure to that end. A segment of zero length uses t = 0 and acts as a point, which avoids
    // dividing by zero.
    const float t = len2 > 0.0f ? std::clamp(((px - ax) * abx + (py - ay) * aby) / len2, 0.0f, 1.0f) : 0.0f;
    return std::hypot(px - ax - abx * t, py - ay - aby * t);
}

// Signed distance to a simple polygon: nearest edge, sign from the even-odd crossing count.
float PolygonDistance(float px, float py, const std::vector<float>& xy) {
    const std::size_t n = xy.size() / 2;
    float best = 1e30f;
    bool inside = false;
    // j trails i by one and starts at the last vertex, so the closing edge is included. With no
    // vertices the loop does not run and the result is 1e30, far outside.
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const float xi = xy[2 * i];
        const float yi = xy[2 * i + 1];
        const float xj = xy[2 * j];
        const float yj = xy[2 * j + 1];
        best = std::min(best, SegmentDistance(px, py, xi, yi, xj, yj));
        // Toggles for each edge crossed by a ray going right from the point. The strict comparison
        // on both ends counts a shared vertex once and skips horizontal edges, so yj - yi is never
        // zero in the division.
        if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi) {
            inside = !inside;
        }
    }
    return inside ? -best : best;
}

// Polynomial smooth minimum: joins shapes with a rounded fillet of width k.
float SmoothMin(float a, float b, float k) {
    // k must not be zero. Where a and b differ by k or more this is the plain minimum; where they
    // are equal it dips by a quarter of k, so a = b = 0 with k = 4 gives -1.
    const float h = std::clamp(0.5f + 0.5f * (b - a) / k, 0.0f, 1.0f);
    return b + (a - b) * h - k * h * (1.0f - h);
}

}  // namespace

float RoundedRectDistance(float px, float py, float halfWidth, float halfHeight, float radius) {
    // A radius beyond the shorter half side would turn the inner rectangle inside out, so it stops
    // there and the ends become semicircles.
    radius = std::clamp(radius, 0.0f, std::min(halfWidth, halfHeight));
    // qx and qy are measured from the rectangle left after shrinking by the radius. For half sizes
    // 10 and 5 with radius 2, the centre gives qx = -8 and qy = -3, hence 0 - 3 - 2 = -5, the
    // distance to the nearer side.
    const float qx = std::fabs(px) - (halfWidth - radius);
    const float qy = std::fabs(py) - (halfHeight - radius);
    const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - radius;
}

float CapsuleDistance(float px, float py, float ax, float ay, float bx, float by, float radius) {
    return SegmentDistance(px, py, ax, ay, bx, by) - radius;
}

Image MakeRoundedRectImage(int width, int height, float cornerRadius) {
    const float hw = static_cast<float>(width) * 0.5f;
    const float hh = static_cast<float>(height) * 0.5f;
    return FromDistance(width, height, [&](float x, float y) {
        // The half pixel inset runs the edge through the centres of the border pixels. Straight
        // sides get alpha 128 there, and the fade ends at the image bounds instead of being cut
        // off.
        return RoundedRectDistance(x - hw, y - hh, hw - 0.5f, hh - 0.5f, cornerRadius);
    });
}

Image MakeCircleImage(int diameter) {
    const float r = static_cast<float>(diameter) * 0.5f;
    return FromDistance(diameter, diameter,
                        [&](float x, float y) { return std::hypot(x - r, y - r) - (r - 0.5f); });
}

Image MakeRingImage(int diameter, float thickness) {
    const float r = static_cast<float>(diameter) * 0.5f;
    const float outer = r - 0.5f;
    const float inner = std::max(outer - thickness, 0.0f);
    return FromDistance(diameter, diameter, [&](float x, float y) {
        const float d = std::hypot(x - r, y - r);
        // The intersection of the outer disc and the outside of the inner one. With diameter 20
        // and thickness 3 the radii are 9.5 and 6.5, so d = 8 gives -1.5, fully covered.
        return std::max(d - outer, inner - d);
    });
}

Image MakeStarImage(int size, int points, float innerRatio) {
    points = std::max(points, 3);
    const float c = static_cast<float>(size) * 0.5f;
    // The tips are rounded by drawing a slightly smaller star and growing it by the rounding.
    const float rounding = static_cast<float>(size) * 0.04f;
    const float outer = c - 0.5f - rounding;
    const float inner = outer * std::clamp(innerRatio, 0.1f, 1.0f);
    std::vector<float> xy;
    for (int i = 0; i < points * 2; ++i) {
        // Starts at -90 degrees, which is the top because y points down. Even steps are tips and
        // odd steps are notches.
        const float a = -Pi * 0.5f + Pi * static_cast<float>(i) / static_cast<float>(points);
        const float r = i % 2 == 0 ? outer : inner;
        xy.push_back(c + std::cos(a) * r);
        xy.push_back(c + std::sin(a) * r);
    }
    // The star's visual centre sits a little below the image centre for an odd tip count.
    const float shift =
        points % 2 == 1 ? (outer - outer * std::cos(Pi / static_cast<float>(points))) * 0.5f : 0.0f;
    // Only the y values, at odd indices, move. For size 100 and five points, outer is 45.5 and the
    // lowest tips reach only 36.8 below the centre; moving down by about 4.3 leaves 41.2 on both
    // sides.
    for (std::size_t i = 1; i < xy.size(); i += 2) {
        xy[i] += shift;
    }
    return FromDistance(size, size, [&](float x, float y) { return PolygonDistance(x, y, xy) - rounding; });
}

Image MakeHandImage(int size) {
    size = std::max(size, 8);
    const float s = static_cast<float>(size) / 100.0f;  // the silhouette is laid out on a 100×100 grid
    // In pixels, unlike the grid distances below. The floor of 1.5 applies under size 50, so small
    // icons keep a visible outline.
    const float outline = std::max(1.5f, 3.0f * s);
    Image image(size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float px = (static_cast<float>(x) + 0.5f) / s;
            const float py = (static_cast<float>(y) + 0.5f) / s;
            const float index = CapsuleDistance(px, py, 42.0f, 12.0f, 42.0f, 52.0f, 8.5f);
            const float palm = RoundedRectDistance(px - 55.0f, py - 64.0f, 21.0f, 17.0f, 11.0f);
            const float middle = CapsuleDistance(px, py, 57.0f, 47.0f, 58.0f, 53.0f, 8.0f);
            const float ring = CapsuleDistance(px, py, 69.0f, 50.0f, 69.0f, 56.0f, 7.5f);
            const float little = CapsuleDistance(px, py, 78.5f, 55.0f, 77.5f, 61.0f, 6.5f);
            const float thumb = CapsuleDistance(px, py, 38.0f, 70.0f, 25.0f, 55.0f, 7.5f);
            const float cuff = RoundedRectDistance(px - 56.0f, py - 87.0f, 18.5f, 7.0f, 3.5f);
            // The order and the widths matter: each join works on the shape built so far, with
            // wider fillets for the index finger and thumb than for the folded fingers.
            float hand = SmoothMin(index, palm, 4.0f);
            hand = SmoothMin(hand, middle, 2.0f);
            hand = SmoothMin(hand, ring, 2.0f);
            hand = SmoothMin(hand, little, 2.0f);
            hand = SmoothMin(hand, thumb, 4.0f);
            // The cuff uses a plain minimum, which keeps a hard edge against the hand. Scaling by
            // s turns grid units into the pixels that Coverage expects.
            const float body = std::min(hand, cuff) * s;  // pixels
            // Folded fingers keep a visible gap line so the shape reads as a fist.
            const float crease = std::min(std::min(std::fabs(middle - ring), std::fabs(ring - little)),
                                          std::fabs(index - middle)) *
                                 s;
            // The crease value is zero where two neighbouring fingers are equally near. The limits
            // keep the line in the upper part of the hand and inside the outline band; hand is in
            // grid units, so the outline is divided by s.
            const float creaseLine =
                py < 56.0f && hand < -outline / s ? Coverage(crease - outline * 0.45f) : 0.0f;
            const float edge = Coverage(body + outline);  // 1 well inside, 0 on the outline band
            const float cuffShade = cuff < hand ? 0.86f : 1.0f;
            const float grey = 0.32f;
            // At size 100 the outline is 3: body -1 gives edge 0 and grey 82, while body -5 gives
            // edge 1 and white, or 219 on the cuff. Alpha comes from body alone, so the outline is
            // opaque.
            float shade = grey + (cuffShade - grey) * edge;
            shade = shade + (grey - shade) * creaseLine;
            const std::uint8_t v = Byte(shade);
            image.Set(x, y, {v, v, v, Byte(Coverage(body))});
        }
    }
    return image;
}

std::shared_ptr<Texture> MakeTexture(Image image) {
    return std::make_shared<Texture>(std::move(image));
}

}  // namespace engine
