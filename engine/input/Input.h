#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/render/PlatformEvents.h"

namespace engine {

class World;

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int FingerId = -1;
    glm::vec2 Position{0.0f};       // pixels, origin top-left, y down
    glm::vec2 DeltaPosition{0.0f};  // since the previous frame
    TouchPhase Phase = TouchPhase::Canceled;
    // The input frame in which the press went down (see Input::FrameCount), even when the press is
    // seen a frame later; the later clicks of a double-click keep the frame of the first.
    std::uint64_t PressFrame = 0;
    // Something took the press already (it went down on the interface, or on a screen that was
    // gone by the time it was seen); readers of fresh presses leave the touch alone until it ends.
    bool Used = false;
};

// Touches, the mouse and keys as one frame sees them. One per World: the back end feeds it the
// platform's events and the World's Input step turns everything that arrived since the last frame
// into this frame's state, which stays put until the next frame.
//
// Every touch shows each phase change for a whole frame: a press and a release that arrive in the
// same frame give a Began frame and then an Ended frame, and moves that arrive with a press wait
// for the next frame, so the press is seen where it happened. Moves within a frame coalesce.
// Finger ids are small numbers, the lowest free one at each press; the desktop mouse, which
// reports only while its button is held, is a finger like any other and so touch 0 on a desktop.
// The mouse-button queries read the touch with finger id 0.
class Input {
public:
    // The Input of a world; the first call registers it on the world's Input step, before anything
    // registered later (the UI's event system reads the touches made here).
    static Input& Of(World& world);
    static Input& Current();

    Input() = default;
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    // This frame's touches, in the order they began.
    int TouchCount() const { return static_cast<int>(_touches.size()); }
    // Outside 0..TouchCount()-1 a programming error: logged, and a cancelled touch with finger -1.
    const Touch& GetTouch(int index) const;
    const std::vector<Touch>& Touches() const { return _touches; }
    // The touch with this finger id, or null.
    const Touch* FindTouch(int fingerId) const;

    // The input frame being read: 1 in the first Input step, one more in each. Events that arrive
    // after an Input step belong to the next frame.
    std::uint64_t FrameCount() const { return _frame; }
    // Marks the touch with this finger id as used for the rest of its life; no-op without one.
    void UseTouch(int fingerId);

    // Button 0 only; other buttons never press.
    bool GetMouseButtonDown(int button) const;
    bool GetMouseButton(int button) const;
    // A cancelled press counts as released.
    bool GetMouseButtonUp(int button) const;
    // Where touch 0 is, or was last.
    glm::vec2 MousePosition() const { return _mousePosition; }

    // Key auto-repeat does not count as a new press.
    bool GetKeyDown(Key key) const;
    bool GetKey(Key key) const;
    bool GetKeyUp(Key key) const;
    bool AnyKeyDown() const { return !_keysDown.empty(); }
    // Text typed this frame, UTF-8; a backspace is '\b' and Enter '\n', repeats included.
    const std::string& InputString() const { return _inputString; }

    // Pointer, key and text events of one platform frame, applied at the next Input step. Focus
    // loss and pause cancel every touch that is down at that point.
    void Feed(const PlatformEvents& events);
    // Sees every platform frame's events before Feed applies them and may take some away: an
    // overlay that owns a press keeps it from the game. Empty removes the filter.
    using EventFilter = std::function<void(PlatformEvents& events)>;
    void SetEventFilter(EventFilter filter) { _filter = std::move(filter); }

    // Scripted input for tests and bots, queued in call order and applied at the next Input step
    // by the same rules as the platform's. A scripted finger gets the id it names when that id is
    // free. Moves and releases of a finger that is not down are dropped.
    void ScriptPress(int fingerId, glm::vec2 position);
    void ScriptMove(int fingerId, glm::vec2 position);
    void ScriptRelease(int fingerId);
    void ScriptRelease(int fingerId, glm::vec2 position);
    void ScriptCancel(int fingerId);
    void ScriptKeyDown(Key key);
    void ScriptKeyUp(Key key);
    void ScriptText(std::string_view utf8);
    // Every touch that is down when the next Input step reaches this point ends as Canceled.
    void CancelAllTouches();

    // Whether the pointer is over an interface element, as the registered provider (the UI's
    // event system) says; false without one. The position asked about is that of the touch with
    // this finger id, or the mouse position for pointer 0 when it is up.
    bool IsPointerOverUI(int pointerId = 0) const;
    void SetPointerOverUIProvider(std::function<bool(int pointerId, glm::vec2 position)> provider);

    // The Input step: what Feed and the Script calls queued becomes this frame's state. The World
    // calls it; tests without a frame loop may call it themselves.
    void Update();

private:
    EventFilter _filter;
    enum class EventKind { Press, Move, Release, Cancel, CancelAll, KeyDown, KeyUp, Text };
    struct Source {
        bool Scripted = false;
        std::int64_t Id = 0;
        friend bool operator==(const Source&, const Source&) = default;
    };
    // A key and, for character keys, which character.
    struct HeldKey {
        Key Code = Key::Unknown;
        char32_t Character = 0;
        friend bool operator==(const HeldKey&, const HeldKey&) = default;
    };
    struct Event {
        EventKind Kind = EventKind::Press;
        Source From;
        glm::vec2 Position{0.0f};
        bool HasPosition = false;
        Key Code = Key::Unknown;
        char32_t Character = 0;
        std::string Text;
        std::uint64_t Frame = 0;  // the input frame it arrived for
        int Clicks = 1;
    };
    struct LiveTouch {
        Touch State;
        Source From;
        bool Blocked = false;  // changed phase this frame; its later events wait for the next
    };

    static Event PointerEventOf(EventKind kind, Source from, const glm::vec2* position);
    void Attach(World& world);
    void Enqueue(Event event) {
        event.Frame = _frame + 1;
        _pending.push_back(std::move(event));
    }
    LiveTouch* Find(const Source& source);
    int FreeFingerId(int preferred) const;
    // Applies one event or, when it has to wait, keeps it for the next frame.
    void Apply(Event& event, std::deque<Event>& later, std::vector<Source>& waiting);
    void ApplyKey(Event& event, std::deque<Event>& later, std::vector<HeldKey>& waitingKeys);
    void RebuildTouchList();

    World* _world = nullptr;
    std::deque<Event> _pending;
    std::vector<LiveTouch> _live;
    std::vector<Touch> _touches;
    glm::vec2 _mousePosition{0.0f};
    std::vector<HeldKey> _held;
    std::vector<HeldKey> _keysDown;
    std::vector<HeldKey> _keysUp;
    std::string _inputString;
    std::function<bool(int, glm::vec2)> _overUI;
    std::uint64_t _frame = 0;
    // The last press, which a following click of the same double-click continues.
    Source _lastPressFrom;
    std::uint64_t _lastPressFrame = 0;
};

}  // namespace engine
