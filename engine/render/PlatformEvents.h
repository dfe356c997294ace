#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

namespace engine {

// What the platform reports for one frame, gathered by the back end before the frame runs and
// consumed by the input layer. Positions are in drawable pixels (origin top-left, y down), the
// same space the draw list uses, so a touch lands where it is drawn on high-density screens.
//
// Touches and the mouse arrive through one path: the back end drops the events a platform
// synthesises from the other kind, so a tap never fires twice. The mouse is pointer MouseId and
// reports only while its left button is held, like a finger.

enum class PointerPhase { Began, Moved, Ended, Canceled };

struct PointerEvent {
    static constexpr std::int64_t MouseId = -1;

    std::int64_t Id = MouseId;  // a finger's id for as long as it touches, or MouseId
    PointerPhase Phase = PointerPhase::Began;
    glm::vec2 Position{0.0f};
    // For a press: 2 for the second click of a double-click and so on, as the platform counts them.
    int Clicks = 1;
};

enum class Key { Unknown, Escape, Back, Enter, Space, Backspace, Tab, Left, Right, Up, Down, Character };

struct KeyEvent {
    Key Code = Key::Unknown;
    char32_t Character = 0;  // for Key::Character: the key's unshifted character
    bool Down = true;
    bool Repeat = false;
    // On platforms that deliver text: how many bytes of the frame's Text came before this key, so
    // that a line typed and ended within one frame reaches its Enter whole.
    std::size_t TextBefore = 0;
};

enum class LifecycleEvent {
    FocusGained,
    FocusLost,
    Paused,   // minimised or sent to the background
    Resumed,  // restored or back in the foreground
};

struct PlatformEvents {
    double DeltaSeconds = 0.0;  // real time since the previous frame
    int Width = 0;              // drawable size in pixels
    int Height = 0;
    bool Resized = false;
    std::vector<PointerEvent> Pointers;  // in arrival order
    std::vector<KeyEvent> Keys;
    // Text typed this frame (UTF-8, with shift and composition applied), from platforms that report
    // text apart from keys; on the others the input layer makes text from Key::Character keys.
    std::string Text;
    bool DeliversText = false;
    std::vector<LifecycleEvent> Lifecycle;  // each change once, in order
    bool QuitRequested = false;

    void ClearEvents() {
        Resized = false;
        Pointers.clear();
        Keys.clear();
        Text.clear();
        Lifecycle.clear();
        QuitRequested = false;
    }
};

class DrawList;

// One frame of the game, called by the back end: read the events, advance, fill the draw list
// (already reset to the drawable size). Returning false asks the back end to stop.
using FrameCallback = std::function<bool(const PlatformEvents& events, DrawList& draw)>;

}  // namespace engine
