#pragma once

#include "engine/render/Sprite.h"

namespace engine {

class World;

// The drawable area the frame is drawn into, in pixels. The back end sets it every frame from the
// platform; headless runs keep the portrait phone size they start with.
class Screen {
public:
    static constexpr int DefaultWidth = 540;
    static constexpr int DefaultHeight = 960;
    // The density of the baseline phone screen that layouts are made for.
    static constexpr float DefaultDpi = 160.0f;

    static Screen& Of(World& world);
    static Screen& Current();

    int Width() const { return _width; }
    int Height() const { return _height; }
    float Dpi() const { return _dpi; }
    // The part of the screen that no notch, rounded corner or system bar covers; the whole screen
    // unless the back end says otherwise. Pixels, origin top-left, y down.
    RectF SafeArea() const;
    float Aspect() const { return static_cast<float>(_width) / static_cast<float>(_height); }

    // Sizes below one pixel are refused (kept as they were), so nothing divides by zero.
    void SetSize(int width, int height);
    void SetDpi(float dpi);
    // Insets from the edges, kept when the size changes; negative values count as 0.
    void SetSafeAreaInsets(float left, float top, float right, float bottom);

private:
    int _width = DefaultWidth;
    int _height = DefaultHeight;
    float _dpi = DefaultDpi;
    float _insetLeft = 0.0f;
    float _insetTop = 0.0f;
    float _insetRight = 0.0f;
    float _insetBottom = 0.0f;
};

}  // namespace engine
