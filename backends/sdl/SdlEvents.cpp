/*
 * Turns SDL events, one at a time, into entries appended to an engine::PlatformEvents that the
 * caller owns and clears between frames. Mouse positions arrive in window points and finger
 * positions as fractions of the window; both leave in drawable pixels, so SetSizes has to run
 * before pointers are translated and again when the window changes size. Button, pause and focus
 * state outlives each call and filters out events that would repeat what was already reported.
 */
#include "backends/sdl/SdlEvents.h"

#include <algorithm>

#include <SDL.h>

namespace backends {

namespace {

// A key with no case here that is not printable either, such as F1, keeps the Code a fresh
// KeyEvent starts with; Translate still appends it.
engine::KeyEvent TranslateKey(const SDL_KeyboardEvent& key) {
    engine::KeyEvent k;
    k.Down = key.type == SDL_KEYDOWN;
    k.Repeat = key.repeat != 0;
    const SDL_Keycode sym = key.keysym.sym;
    switch (sym) {
        case SDLK_ESCAPE:
            k.Code = engine::Key::Escape;
            break;
        case SDLK_AC_BACK:
            k.Code = engine::Key::Back;
            break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            k.Code = engine::Key::Enter;
            break;
        case SDLK_SPACE:
            k.Code = engine::Key::Space;
            break;
        case SDLK_BACKSPACE:
            k.Code = engine::Key::Backspace;
            break;
        case SDLK_TAB:
            k.Code = engine::Key::Tab;
            break;
        case SDLK_LEFT:
            k.Code = engine::Key::Left;
            break;
        case SDLK_RIGHT:
            k.Code = engine::Key::Right;
            break;
        case SDLK_UP:
            k.Code = engine::Key::Up;
            break;
        case SDLK_DOWN:
            k.Code = engine::Key::Down;
            break;
        default:
            // Printable keys carry their character; SDL keycodes of those are the character.
            if (sym > 32 && sym < 127) {
                // The bounds leave out space (32), which has its own case, and delete (127). SDL
                // keycodes ignore modifiers: Shift+A still has keycode 97 and gives 'a', so typed
                // capitals come from SDL_TEXTINPUT instead.
                k.Code = engine::Key::Character;
                k.Character = static_cast<char32_t>(sym);
            }
            break;
    }
    return k;
}

}  // namespace

void SdlEventTranslator::SetSizes(int windowWidth, int windowHeight, int drawableWidth, int drawableHeight) {
    // A 540-point window with a 1080-pixel drawable gets scale 2, so a mouse x of 100 becomes 200.
    // A zero-sized window falls back to 1 instead of dividing by zero.
    _scaleX = windowWidth > 0 ? static_cast<float>(drawableWidth) / static_cast<float>(windowWidth) : 1.0f;
    _scaleY = windowHeight > 0 ? static_cast<float>(drawableHeight) / static_cast<float>(windowHeight) : 1.0f;
    _drawableWidth = static_cast<float>(drawableWidth);
    _drawableHeight = static_cast<float>(drawableHeight);
}

void SdlEventTranslator::SetPaused(bool paused, engine::PlatformEvents& out) {
    // Several SDL events can mean the same pause: minimising and then entering the background
    // appends a single Paused.
    if (_paused != paused) {
        _paused = paused;
        out.Lifecycle.push_back(paused ? engine::LifecycleEvent::Paused : engine::LifecycleEvent::Resumed);
    }
}

void SdlEventTranslator::SetFocused(bool focused, engine::PlatformEvents& out) {
    // _focused starts true, so a focus gain that comes first appends nothing.
    if (_focused != focused) {
        _focused = focused;
        out.Lifecycle.push_back(focused ? engine::LifecycleEvent::FocusGained
                                        : engine::LifecycleEvent::FocusLost);
    }
}

void SdlEventTranslator::Translate(const SDL_Event& event, engine::PlatformEvents& out) {
    using engine::PointerEvent;
    using engine::PointerPhase;
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const SDL_MouseButtonEvent& b = event.button;
            if (b.which == SDL_TOUCH_MOUSEID || b.button != SDL_BUTTON_LEFT) {
                break;
            }
            const bool down = event.type == SDL_MOUSEBUTTONDOWN;
            // Keeps Began and its end paired. After a focus loss has canceled the press, the late
            // button release finds _mouseDown false and is dropped, so one press never ends twice.
            if (down == _mouseDown) {
                break;
            }
            _mouseDown = down;
            // The last value is the click count: 2 on the second press of a double click, raised
            // to 1 if SDL reports 0. A release carries 1 whatever the press had.
            out.Pointers.push_back({PointerEvent::MouseId,
                                    down ? PointerPhase::Began : PointerPhase::Ended,
                                    {static_cast<float>(b.x) * _scaleX, static_cast<float>(b.y) * _scaleY},
                                    down ? std::max(1, static_cast<int>(b.clicks)) : 1});
            break;
        }
        case SDL_MOUSEMOTION: {
            const SDL_MouseMotionEvent& m = event.motion;
            // Hovering is not reported: mouse moves count only between a press and its end.
            if (m.which == SDL_TOUCH_MOUSEID || !_mouseDown) {
                break;
            }
            out.Pointers.push_back({PointerEvent::MouseId,
                                    PointerPhase::Moved,
                                    {static_cast<float>(m.x) * _scaleX, static_cast<float>(m.y) * _scaleY}});
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            const SDL_TouchFingerEvent& f = event.tfinger;
            if (f.touchId == SDL_MOUSE_TOUCHID) {
                break;
            }
            const PointerPhase phase = event.type == SDL_FINGERDOWN ? PointerPhase::Began
                                       : event.type == SDL_FINGERUP ? PointerPhase::Ended
                                                                    : PointerPhase::Moved;
            // The finger id keeps simultaneous touches apart. SDL gives finger positions from 0 to
            // 1, so x 0.25 on a 1080-pixel drawable becomes 270; the point scale used for the
            // mouse does not apply.
            out.Pointers.push_back({static_cast<std::int64_t>(f.fingerId),
                                    phase,
                                    {f.x * _drawableWidth, f.y * _drawableHeight}});
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            out.Keys.push_back(TranslateKey(event.key));
            // Keys and text go to separate containers, so this records their order: a key pressed
            // after "ab" was typed gets 2, the length of Text at that moment. It must be read
            // before later text is appended.
            out.Keys.back().TextBefore = out.Text.size();
            out.DeliversText = true;
            break;
        case SDL_TEXTINPUT:
            out.Text += event.text.text;
            out.DeliversText = true;
            break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    SetFocused(true, out);
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    // A drag that leaves with the focus would never see its button come up.
                    if (_mouseDown) {
                        _mouseDown = false;
                        // A focus event has no pointer position, so the zeros are a filler and not
                        // a place on the screen.
                        out.Pointers.push_back({PointerEvent::MouseId, PointerPhase::Canceled, {0.0f, 0.0f}});
                    }
                    SetFocused(false, out);
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN:
                    SetPaused(true, out);
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_MAXIMIZED:
                    SetPaused(false, out);
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    // Only a flag: the new size reaches this class when its owner calls SetSizes.
                    out.Resized = true;
                    break;
                default:
                    break;
            }
            break;
        case SDL_APP_WILLENTERBACKGROUND:
        case SDL_APP_DIDENTERBACKGROUND:
            SetPaused(true, out);
            break;
        case SDL_APP_WILLENTERFOREGROUND:
        case SDL_APP_DIDENTERFOREGROUND:
            SetPaused(false, out);
            break;
        case SDL_QUIT:
        case SDL_APP_TERMINATING:
            // SdlWindow::Tick still runs the frame callback with this flag set and returns false
            // afterwards, so the game sees one last frame.
            out.QuitRequested = true;
            break;
        default:
            break;
    }
}

}  // namespace backends
