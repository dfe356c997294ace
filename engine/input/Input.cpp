/*
 * Turns pointer, key and text events from the platform and from scripts into a per-frame picture
 * of touches, keys and typed text. Feed and the Script methods only queue events; Update, hooked
 * into the world's Input step, applies them in order and rebuilds what the queries read. A finger
 * or key shows one beginning or end per frame, so an event that would hide one goes back into the
 * queue, along with that finger's or key's later events. Queries therefore give the same answers
 * between two Updates, except that UseTouch marks a touch at once.
 */
#include "engine/input/Input.h"

#include <algorithm>

#include "engine/log/Logger.h"
#include "engine/scene/World.h"

namespace engine {

namespace {

// Appends one code point as one to four UTF-8 bytes: U+00E9 becomes C3 A9, since E9 >> 6 is 3 and
// E9 & 3F is 29. Values from 0x110000 up append nothing, so the caller must expect an unchanged
// string.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        if (c >= 0xD800 && c <= 0xDFFF) {
            return;  // a lone surrogate is no character
        }
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x110000) {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

bool IsOver(TouchPhase phase) {
    return phase == TouchPhase::Ended || phase == TouchPhase::Canceled;
}

}  // namespace

Input& Input::Of(World& world) {
    Input& input = world.Statics<Input>();
    // A null _world marks an Input that is not attached yet, which keeps the frame hook from being
    // added twice.
    if (!input._world) {
        input.Attach(world);
    }
    return input;
}

Input& Input::Current() {
    return Of(World::Current());
}

void Input::Attach(World& world) {
    _world = &world;
    // The hook captures this, so the object must stay at its address for as long as the world may
    // run the hook.
    world.AddFrameHook(FrameHook::Input, [this] { Update(); });
}

// ---- queries ------------------------------------------------------------------------------------

const Touch& Input::GetTouch(int index) const {
    if (index < 0 || index >= TouchCount()) {
        // The result is a reference, so a bad index needs an object that outlives the call; the
        // static one serves all such calls.
        static const Touch none;
        Log().Error("Input::GetTouch(" + std::to_string(index) + ") with " + std::to_string(TouchCount()) +
                    " touches this frame");
        return none;
    }
    return _touches[static_cast<std::size_t>(index)];
}

// Searches the list built by the last Update, so a press queued since then is not found. The
// pointer is good only until the next Update rebuilds that list.
const Touch* Input::FindTouch(int fingerId) const {
    for (const Touch& touch : _touches) {
        if (touch.FingerId == fingerId) {
            return &touch;
        }
    }
    return nullptr;
}

bool Input::GetMouseButtonDown(int button) const {
    // The mouse is finger 0, whichever source holds that id; any other button finds no touch and
    // reads as up.
    const Touch* touch = button == 0 ? FindTouch(0) : nullptr;
    return touch && touch->Phase == TouchPhase::Began;
}

bool Input::GetMouseButton(int button) const {
    const Touch* touch = button == 0 ? FindTouch(0) : nullptr;
    return touch && !IsOver(touch->Phase);
}

bool Input::GetMouseButtonUp(int button) const {
    const Touch* touch = button == 0 ? FindTouch(0) : nullptr;
    return touch && IsOver(touch->Phase);
}

bool Input::GetKeyDown(Key key) const {
    // Only the code is compared, so Key::Character matches whichever character key went down.
    return std::any_of(_keysDown.begin(), _keysDown.end(), [key](const HeldKey& k) { return k.Code == key; });
}

bool Input::GetKey(Key key) const {
    return std::any_of(_held.begin(), _held.end(), [key](const HeldKey& k) { return k.Code == key; });
}

bool Input::GetKeyUp(Key key) const {
    return std::any_of(_keysUp.begin(), _keysUp.end(), [key](const HeldKey& k) { return k.Code == key; });
}

bool Input::IsPointerOverUI(int pointerId) const {
    if (!_overUI) {
        return false;
    }
    if (const Touch* touch = FindTouch(pointerId)) {
        return _overUI(pointerId, touch->Position);
    }
    // With no finger 0 on the screen, the mouse is tested where finger 0 was last seen; other
    // absent pointers are over nothing.
    return pointerId == 0 && _overUI(pointerId, _mousePosition);
}

void Input::SetPointerOverUIProvider(std::function<bool(int pointerId, glm::vec2 position)> provider) {
    _overUI = std::move(provider);
}

// ---- feeding ------------------------------------------------------------------------------------

void Input::Feed(const PlatformEvents& platformEvents) {
    PlatformEvents filtered;
    if (_filter) {
        // The filter edits a copy because the caller's events are const; without a filter the copy
        // is skipped.
        filtered = platformEvents;
        _filter(filtered);
    }
    const PlatformEvents& events = _filter ? filtered : platformEvents;
    for (const PointerEvent& pointer : events.Pointers) {
        // Press is only a placeholder here; the switch below sets the real kind from the phase.
        Event e = PointerEventOf(EventKind::Press, Source{false, pointer.Id}, &pointer.Position);
        e.Clicks = pointer.Clicks;
        switch (pointer.Phase) {
            case PointerPhase::Began:
                e.Kind = EventKind::Press;
                break;
            case PointerPhase::Moved:
                e.Kind = EventKind::Move;
                break;
            case PointerPhase::Ended:
                e.Kind = EventKind::Release;
                break;
            case PointerPhase::Canceled:
                e.Kind = EventKind::Cancel;
                break;
        }
        Enqueue(std::move(e));
    }
    if (!events.Text.empty()) {
        ScriptText(events.Text);
    }
    for (const KeyEvent& key : events.Keys) {
        if (key.Down) {
            std::string text;
            // A platform that delivers text itself already has these characters in events.Text,
            // and adding them here would type them twice. Backspace and Enter are added as control
            // characters either way.
            if (key.Code == Key::Character && !events.DeliversText) {
                AppendUtf8(text, key.Character);
            } else if (key.Code == Key::Backspace) {
                text = "\b";
            } else if (key.Code == Key::Enter) {
                text = "\n";
            }
            if (!text.empty()) {
                ScriptText(text);
            }
        }
        // A repeat has already added its text above, so a held key keeps typing, but it is not a
        // new key press.
        if (key.Down && key.Repeat) {
            continue;
        }
        Event e;
        e.Kind = key.Down ? EventKind::KeyDown : EventKind::KeyUp;
        e.Code = key.Code;
        e.Character = key.Code == Key::Character ? key.Character : 0;
        Enqueue(std::move(e));
    }
    // Pointers first: the platform reports the touches of the frame in which the app went away.
    for (const LifecycleEvent change : events.Lifecycle) {
        // The cancel is queued behind this batch's pointer events, so it also covers a finger that
        // went down in the same batch.
        if (change == LifecycleEvent::FocusLost || change == LifecycleEvent::Paused) {
            CancelAllTouches();
        }
    }
}

Input::Event Input::PointerEventOf(EventKind kind, Source from, const glm::vec2* position) {
    Event e;
    e.Kind = kind;
    e.From = from;
    if (position) {
        e.Position = *position;
        e.HasPosition = true;
    }
    return e;
}

void Input::ScriptPress(int fingerId, glm::vec2 position) {
    // The true in Source keeps scripted fingers apart from platform pointers: scripted finger 0
    // and platform pointer 0 are two separate touches.
    Enqueue(PointerEventOf(EventKind::Press, Source{true, fingerId}, &position));
}

void Input::ScriptMove(int fingerId, glm::vec2 position) {
    Enqueue(PointerEventOf(EventKind::Move, Source{true, fingerId}, &position));
}

void Input::ScriptRelease(int fingerId) {
    // Without a position the touch ends where it last was, with no movement added by the release.
    Enqueue(PointerEventOf(EventKind::Release, Source{true, fingerId}, nullptr));
}

void Input::ScriptRelease(int fingerId, glm::vec2 position) {
    Enqueue(PointerEventOf(EventKind::Release, Source{true, fingerId}, &position));
}

void Input::ScriptCancel(int fingerId) {
    Enqueue(PointerEventOf(EventKind::Cancel, Source{true, fingerId}, nullptr));
}

void Input::ScriptKeyDown(Key key) {
    Event e;
    e.Kind = EventKind::KeyDown;
    e.Code = key;
    Enqueue(std::move(e));
}

void Input::ScriptKeyUp(Key key) {
    Event e;
    e.Kind = EventKind::KeyUp;
    e.Code = key;
    Enqueue(std::move(e));
}

void Input::ScriptText(std::string_view utf8) {
    Event e;
    e.Kind = EventKind::Text;
    e.Text = std::string(utf8);
    Enqueue(std::move(e));
}

void Input::CancelAllTouches() {
    Enqueue(PointerEventOf(EventKind::CancelAll, Source{}, nullptr));
}

// ---- the Input step -----------------------------------------------------------------------------

Input::LiveTouch* Input::Find(const Source& source) {
    for (LiveTouch& live : _live) {
        if (live.From == source) {
            return &live;
        }
    }
    return nullptr;
}

// Gives the preferred id if no live touch has it, otherwise the lowest free one: with 0 and 2
// taken, the answer is 1. A touch that ended this frame still holds its id until the next Update,
// so two touches in one frame never share one.
int Input::FreeFingerId(int preferred) const {
    auto used = [this](int id) {
        return std::any_of(_live.begin(), _live.end(),
                           [id](const LiveTouch& t) { return t.State.FingerId == id; });
    };
    if (preferred >= 0 && !used(preferred)) {
        return preferred;
    }
    int id = 0;
    while (used(id)) {
        ++id;
    }
    return id;
}

// Applies one pointer event, or moves it to later when its finger has already begun or ended this
// frame, which Blocked records. A press and release in one batch thus take two frames: Began in
// the first, Ended in the second, and the touch is gone in the third.
void Input::Apply(Event& event, std::deque<Event>& later, std::vector<Source>& waiting) {
    auto wait = [&] {
        if (std::find(waiting.begin(), waiting.end(), event.From) == waiting.end()) {
            waiting.push_back(event.From);
        }
        later.push_back(std::move(event));
    };
    // Once one event of a finger waits, its later ones must wait too, or they would overtake it.
    if (std::find(waiting.begin(), waiting.end(), event.From) != waiting.end()) {
        later.push_back(std::move(event));
        return;
    }
    LiveTouch* live = Find(event.From);
    switch (event.Kind) {
        case EventKind::Press:
            if (!live) {
                LiveTouch fresh;
                fresh.From = event.From;
                // A script asks for its own finger number, while platform pointers pass -1 and
                // take the lowest free id. Later events are matched by source, so they reach the
                // touch even if it got another id.
                fresh.State.FingerId =
                    FreeFingerId(event.From.Scripted ? static_cast<int>(event.From.Id) : -1);
                fresh.State.Position = event.Position;
                fresh.State.Phase = TouchPhase::Began;
                // A repeated click from the same source keeps the PressFrame of the first: clicks
                // at frames 10, 18 and 25 counted 1, 2 and 3 all carry 10.
                fresh.State.PressFrame =
                    event.Clicks > 1 && _lastPressFrom == event.From ? _lastPressFrame : event.Frame;
                fresh.Blocked = true;
                _lastPressFrom = event.From;
                _lastPressFrame = fresh.State.PressFrame;
                _live.push_back(fresh);
                return;
            }
            // The touch began or ended this frame. If it ended, the next Update removes it, and
            // the waiting press then starts a new touch.
            if (live->Blocked) {
                wait();
                return;
            }
            // A second press of a finger that is down is taken as a move there.
            [[fallthrough]];
        case EventKind::Move:
            if (!live) {
                return;
            }
            if (live->Blocked) {
                wait();
                return;
            }
            if (event.Position != live->State.Position) {
                // Deltas add up over the frame's moves: x going from 10 to 14 and then to 20
                // leaves a delta of 10. A move to the same place leaves the touch Stationary.
                live->State.DeltaPosition += event.Position - live->State.Position;
                live->State.Position = event.Position;
                live->State.Phase = TouchPhase::Moved;
            }
            return;
        case EventKind::Release:
        case EventKind::Cancel:
            if (!live) {
                return;
            }
            if (live->Blocked) {
                wait();
                return;
            }
            if (event.HasPosition && event.Position != live->State.Position) {
                live->State.DeltaPosition += event.Position - live->State.Position;
                live->State.Position = event.Position;
            }
            live->State.Phase = event.Kind == EventKind::Release ? TouchPhase::Ended : TouchPhase::Canceled;
            // Blocking makes a new press of this finger wait, so the end stays visible for this
            // whole frame.
            live->Blocked = true;
            return;
        case EventKind::CancelAll: {
            // Every finger that is down now, or whose earlier events wait for a later frame.
            std::vector<Source> sources = waiting;
            for (const LiveTouch& t : _live) {
                if (!IsOver(t.State.Phase) &&
                    std::find(sources.begin(), sources.end(), t.From) == sources.end()) {
                    sources.push_back(t.From);
                }
            }
            // The loop runs over a copy because the nested Apply may add to waiting. Each cancel
            // obeys the usual rules, so a finger that began this frame is cancelled in the next.
            for (const Source& source : sources) {
                Event cancel = PointerEventOf(EventKind::Cancel, source, nullptr);
                Apply(cancel, later, waiting);
            }
            return;
        }
        default:
            return;
    }
}

// Does for keys what Apply does for fingers: a key goes down or up at most once per frame, and
// further changes wait in order.
void Input::ApplyKey(Event& event, std::deque<Event>& later, std::vector<HeldKey>& waitingKeys) {
    const HeldKey key{event.Code, event.Character};
    // This must come before the held test, which knows nothing of waiting events. For down, up,
    // down in one batch, the up waits while the key is still held, and the second down would be
    // dropped as a repeat.
    if (std::find(waitingKeys.begin(), waitingKeys.end(), key) != waitingKeys.end()) {
        later.push_back(std::move(event));
        return;
    }
    const bool changed = std::find(_keysDown.begin(), _keysDown.end(), key) != _keysDown.end() ||
                         std::find(_keysUp.begin(), _keysUp.end(), key) != _keysUp.end();
    const bool held = std::find(_held.begin(), _held.end(), key) != _held.end();
    const bool down = event.Kind == EventKind::KeyDown;
    if (down == held) {
        return;  // a press of a held key or a release of a key that is up
    }
    if (changed) {
        waitingKeys.push_back(key);
        later.push_back(std::move(event));
        return;
    }
    if (down) {
        _held.push_back(key);
        _keysDown.push_back(key);
    } else {
        _held.erase(std::remove(_held.begin(), _held.end(), key), _held.end());
        _keysUp.push_back(key);
    }
}

// Marks both copies: _touches for readers in this frame, and _live so that the mark survives the
// next rebuild and lasts as long as the touch.
void Input::UseTouch(int fingerId) {
    for (LiveTouch& live : _live) {
        if (live.State.FingerId == fingerId) {
            live.State.Used = true;
        }
    }
    for (Touch& touch : _touches) {
        if (touch.FingerId == fingerId) {
            touch.Used = true;
        }
    }
}

void Input::Update() {
    ++_frame;
    // Last frame's ends are gone; what stays down starts the frame still.
    std::erase_if(_live, [](const LiveTouch& t) { return IsOver(t.State.Phase); });
    // Ended touches must be erased before this loop, which would otherwise turn them back into
    // Stationary ones that never go away.
    for (LiveTouch& t : _live) {
        t.State.Phase = TouchPhase::Stationary;
        t.State.DeltaPosition = glm::vec2(0.0f);
        t.Blocked = false;
    }
    _keysDown.clear();
    _keysUp.clear();
    _inputString.clear();

    std::deque<Event> pending = std::move(_pending);
    // A moved-from deque has unspecified contents, so it is emptied explicitly.
    _pending.clear();
    std::deque<Event> later;
    std::vector<Source> waiting;
    std::vector<HeldKey> waitingKeys;
    for (Event& event : pending) {
        switch (event.Kind) {
            case EventKind::KeyDown:
            case EventKind::KeyUp:
                ApplyKey(event, later, waitingKeys);
                break;
            case EventKind::Text:
                // Text never waits, even when the key event that came with it is put off to a
                // later frame.
                _inputString += event.Text;
                break;
            default:
                Apply(event, later, waiting);
                break;
        }
    }
    // Waiting events return to the queue before new ones arrive, so they are applied first in the
    // next Update.
    _pending = std::move(later);
    RebuildTouchList();
}

void Input::RebuildTouchList() {
    _touches.clear();
    for (const LiveTouch& t : _live) {
        _touches.push_back(t.State);
        // The position is kept after finger 0 lifts, so the mouse stays where it was last seen.
        if (t.State.FingerId == 0) {
            _mousePosition = t.State.Position;
        }
    }
}

}  // namespace engine
