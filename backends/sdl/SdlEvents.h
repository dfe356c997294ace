#pragma once

#include "engine/render/PlatformEvents.h"

union SDL_Event;

namespace backends {

// Turns SDL events into PlatformEvents. Touches and the mouse come through one path: the mouse
// events SDL makes from touches (SDL_TOUCH_MOUSEID) and the touch events it makes from the mouse
// (SDL_MOUSE_TOUCHID) are dropped. Focus and pause are reported only when they change.
class SdlEventTranslator {
public:
    // Window size in points and drawable size in pixels; they differ on high-density screens.
    void SetSizes(int windowWidth, int windowHeight, int drawableWidth, int drawableHeight);
    void Translate(const SDL_Event& event, engine::PlatformEvents& out);

    bool Paused() const { return _paused; }
    bool Focused() const { return _focused; }

private:
    void SetPaused(bool paused, engine::PlatformEvents& out);
    void SetFocused(bool focused, engine::PlatformEvents& out);

    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    float _drawableWidth = 1.0f;
    float _drawableHeight = 1.0f;
    bool _mouseDown = false;
    bool _paused = false;
    bool _focused = true;
};

}  // namespace backends
