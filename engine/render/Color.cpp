/*
 * Converts colours between bytes and floats and mixes them channel by channel, leaving results
 * such as sums unclamped until ToRgba8 packs them.
 */
#include "engine/render/Color.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

std::uint8_t ToByte(float v) {
    // Adding 0.5 before the truncating cast rounds to the nearest byte: 0.5 gives 127.5 + 0.5 =
    // 128, and 1.0 gives 255.5, which still truncates to 255.
    return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

}  // namespace

Color Color::FromRgba8(Rgba8 c) {
    return {static_cast<float>(c.R) / 255.0f, static_cast<float>(c.G) / 255.0f,
            static_cast<float>(c.B) / 255.0f, static_cast<float>(c.A) / 255.0f};
}

Rgba8 Color::ToRgba8() const {
    return {ToByte(R), ToByte(G), ToByte(B), ToByte(A)};
}

Color Color::Lightened(float amount) const {
    const Color target = amount >= 0.0f ? White() : Black();
    // An amount beyond 1 in either direction stops at the target: -0.25 goes a quarter of the way
    // to black, -3 reaches black.
    const float t = std::min(std::fabs(amount), 1.0f);
    return {R + (target.R - R) * t, G + (target.G - G) * t, B + (target.B - B) * t, A};
}

Color Lerp(const Color& a, const Color& b, float t) {
    return {a.R + (b.R - a.R) * t, a.G + (b.G - a.G) * t, a.B + (b.B - a.B) * t, a.A + (b.A - a.A) * t};
}

Color operator*(const Color& a, const Color& b) {
    return {a.R * b.R, a.G * b.G, a.B * b.B, a.A * b.A};
}

Color operator*(const Color& c, float s) {
    return {c.R * s, c.G * s, c.B * s, c.A * s};
}

Color operator+(const Color& a, const Color& b) {
    return {a.R + b.R, a.G + b.G, a.B + b.B, a.A + b.A};
}

}  // namespace engine
