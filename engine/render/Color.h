#pragma once

#include <cstdint>

namespace engine {

// Eight-bit RGBA as the back ends consume it; laid out like SDL_Color.
struct Rgba8 {
    std::uint8_t R = 255;
    std::uint8_t G = 255;
    std::uint8_t B = 255;
    std::uint8_t A = 255;

    friend bool operator==(const Rgba8&, const Rgba8&) = default;
};

// Straight (not premultiplied) RGBA in 0..1; values outside the range are kept until packed.
struct Color {
    float R = 1.0f;
    float G = 1.0f;
    float B = 1.0f;
    float A = 1.0f;

    static constexpr Color White() { return {1.0f, 1.0f, 1.0f, 1.0f}; }
    static constexpr Color Black() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
    static constexpr Color Clear() { return {0.0f, 0.0f, 0.0f, 0.0f}; }
    // From 0xRRGGBBAA.
    static constexpr Color FromHex(std::uint32_t rrggbbaa) {
        return {static_cast<float>((rrggbbaa >> 24) & 0xFFu) / 255.0f,
                static_cast<float>((rrggbbaa >> 16) & 0xFFu) / 255.0f,
                static_cast<float>((rrggbbaa >> 8) & 0xFFu) / 255.0f,
                static_cast<float>(rrggbbaa & 0xFFu) / 255.0f};
    }
    static Color FromRgba8(Rgba8 c);

    Rgba8 ToRgba8() const;
    Color WithAlpha(float alpha) const { return {R, G, B, alpha}; }
    // Mixes towards white (amount > 0) or black (amount < 0), alpha unchanged.
    Color Lightened(float amount) const;

    friend bool operator==(const Color&, const Color&) = default;
};

Color Lerp(const Color& a, const Color& b, float t);
// Component-wise product, the way a tint modulates a texture.
Color operator*(const Color& a, const Color& b);
Color operator*(const Color& c, float s);
Color operator+(const Color& a, const Color& b);

}  // namespace engine
