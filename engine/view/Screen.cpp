/*
 * Stores one world's screen size, density and safe-area insets, and refuses or cleans values that
 * would break later arithmetic. Cameras and the frame builder read the size from here.
 */
#include "engine/view/Screen.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/World.h"

namespace engine {

Screen& Screen::Of(World& world) {
    return world.Statics<Screen>();
}

Screen& Screen::Current() {
    return Of(World::Current());
}

RectF Screen::SafeArea() const {
    const float w = static_cast<float>(_width);
    const float h = static_cast<float>(_height);
    const float left = std::min(_insetLeft, w);
    const float top = std::min(_insetTop, h);
    // Insets larger than the screen give an empty area, not a negative one: width 1000 with left
    // 100 and right 950 gives width 0.
    return RectF{left, top, std::max(0.0f, w - left - _insetRight), std::max(0.0f, h - top - _insetBottom)};
}

void Screen::SetSize(int width, int height) {
    if (width < 1 || height < 1) {
        return;
    }
    _width = width;
    _height = height;
}

void Screen::SetDpi(float dpi) {
    if (std::isfinite(dpi) && dpi > 0.0f) {
        _dpi = dpi;
    }
}

void Screen::SetSafeAreaInsets(float left, float top, float right, float bottom) {
    // Unlike the other setters, bad values become 0 here and don't keep the old inset.
    auto clean = [](float v) { return std::isfinite(v) ? std::max(0.0f, v) : 0.0f; };
    _insetLeft = clean(left);
    _insetTop = clean(top);
    _insetRight = clean(right);
    _insetBottom = clean(bottom);
}

}  // namespace engine
