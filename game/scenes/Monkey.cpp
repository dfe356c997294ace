/*
 * Turns one seeded random stream into platform input events. Run makes its own frames and Join
 * adds to a window's; both go through AddFrame, which points _out at the events being filled so
 * that the helpers can append to them. Touches and interruptions last several frames, so their
 * state stays in _gestures and _interruptedFor between calls, and AddLetGo closes whatever is
 * still open at the end. The helpers share one generator, so adding, dropping or reordering a draw
 * changes what follows for the same seed.
 */
#include "game/scenes/Monkey.h"

#include <algorithm>
#include <array>
#include <ostream>

#include "engine/physics/Collider.h"
#include "engine/render/DrawList.h"
#include "engine/scene/World.h"
#include "engine/view/Camera.h"
#include "engine/view/Screen.h"
#include "game/board/Level.h"
#include "game/board/Tower.h"
#include "game/flow/GameManager.h"
#include "game/flow/LevelManager.h"
#include "game/scenes/GameSession.h"
#include "sdk/ads/AdMediation.h"
#include "sdk/ads/AdOverlayPresenter.h"
#include "sdk/services/LocalServices.h"

namespace zolvane {

namespace {

using engine::Key;
using engine::LifecycleEvent;
using engine::PointerPhase;

// Chances per frame, in tenths of a percent.
constexpr int GestureChance = 120;
// Drawn only while the first finger is down and the second is up: 5 in 1000, about one such frame
// in 200.
constexpr int SecondFingerChance = 5;
constexpr int KeyChance = 15;
constexpr int ResizeChance = 3;
constexpr int InterruptChance = 2;
constexpr int HitchChance = 5;

constexpr int MinSide = 160;
constexpr int MaxSide = 2000;

constexpr std::array Keys{Key::Escape, Key::Back,  Key::Enter, Key::Space, Key::Backspace, Key::Tab,
                          Key::Left,   Key::Right, Key::Up,    Key::Down,  Key::Character, Key::Unknown};

}  // namespace

// The ids stay fixed, so the began, moved and ended events of one finger carry the same id.
Monkey::Monkey(GameSession& session, std::uint32_t seed) : _session(session), _seed(seed), _random(seed) {
    _gestures[0].Id = 0;
    _gestures[1].Id = 1;
}

int Monkey::Below(int n) {
    // A window not yet sized reports 0 by 0.
    if (n <= 1) {
        return 0;
    }
    // The remainder maps a 32-bit word to 0 to n - 1. The early return above uses up no word.
    return static_cast<int>(_random() % static_cast<std::uint32_t>(n));
}

bool Monkey::Chance(int percentTimesTen) {
    return Below(1000) < percentTimesTen;
}

glm::vec2 Monkey::AnyPoint() {
    return {static_cast<float>(Below(_out->Width)), static_cast<float>(Below(_out->Height))};
}

// Needs _out set, since the points depend on the frame's size. Without a tower it can aim at, it
// falls back to a point anywhere on the screen.
glm::vec2 Monkey::TouchPoint() {
    // While a full-screen ad is up, a third of the touches go to its close button: random points
    // alone would leave the game under the ad for most of the run.
    sdk::LocalServices* services = _session.Services();
    if (services && services->AdNetwork.IsShowingFullScreenAd() && Below(3) == 0) {
        const engine::RectF close =
            sdk::ads::AdOverlayPresenter(services->AdNetwork)
                .LayoutFor({static_cast<float>(_out->Width), static_cast<float>(_out->Height)},
                           engine::Screen::Of(_session.World()).Dpi() / engine::Screen::DefaultDpi)
                .CloseButton;
        return {close.X + close.Width * 0.5f, close.Y + close.Height * 0.5f};
    }
    // Half the touches go near a tower: random points alone would seldom move a hoop.
    const bool nearTower = Below(2) == 0;
    GameManager* manager = GameManager::Instance();
    Level* level = manager && manager->LevelManager ? manager->LevelManager->CurrentLevel() : nullptr;
    engine::Camera* camera = engine::Camera::MainOf(_session.World());
    if (!nearTower || !level || level->Towers().empty() || !camera) {
        return AnyPoint();
    }
    const auto& towers = level->Towers();
    const Tower* tower = towers[static_cast<std::size_t>(Below(static_cast<int>(towers.size())))].Get();
    const engine::BoxCollider* collider = tower ? tower->Collider() : nullptr;
    if (!collider) {
        return AnyPoint();
    }
    const glm::vec3 screen = camera->WorldToScreenPoint(collider->WorldBounds().Center);
    // A point at or behind the camera has no usable screen position.
    if (screen.z <= 0.0f) {
        return AnyPoint();
    }
    // Spreads the touch by -20 to 20 pixels across and -40 to 40 up or down around the tower's
    // centre.
    const glm::vec2 jitter{static_cast<float>(Below(41) - 20), static_cast<float>(Below(81) - 40)};
    return glm::vec2{screen.x, screen.y} + jitter;
}

void Monkey::StartGesture(Gesture& gesture, bool second) {
    gesture.Active = true;
    gesture.Elapsed = 0;
    gesture.Drag = Below(100) < 45;
    gesture.Cancel = Below(100) < 5;
    gesture.From = TouchPoint();
    if (gesture.Drag) {
        gesture.Length = 6 + Below(45);
        // A few drags leave the screen, as a finger slides off its edge.
        gesture.To = Below(100) < 5 ? glm::vec2{static_cast<float>(Below(_out->Width + 80) - 40),
                                                static_cast<float>(Below(_out->Height + 80) - 40)}
                                    : TouchPoint();
        ++_report.Drags;
    } else {
        gesture.Length = Below(13);
        gesture.To = gesture.From;
        ++_report.Taps;
    }
    if (second) {
        ++_report.MultiTouches;
    }
    _out->Pointers.push_back({gesture.Id, PointerPhase::Began, gesture.From});
}

// Counts the frame first, so a tap of length 0 or 1 ends on the frame after it began. A drag of
// length 10 is halfway at its fifth step and reaches its end with the closing event; a held tap
// sends nothing in between.
void Monkey::StepGesture(Gesture& gesture) {
    if (!gesture.Active) {
        return;
    }
    ++gesture.Elapsed;
    if (gesture.Elapsed >= gesture.Length) {
        gesture.Active = false;
        _out->Pointers.push_back(
            {gesture.Id, gesture.Cancel ? PointerPhase::Canceled : PointerPhase::Ended, gesture.To});
        return;
    }
    if (gesture.Drag) {
        const float t = static_cast<float>(gesture.Elapsed) / static_cast<float>(gesture.Length);
        _out->Pointers.push_back(
            {gesture.Id, PointerPhase::Moved, gesture.From + (gesture.To - gesture.From) * t});
    }
}

void Monkey::MaybeKey() {
    if (!Chance(KeyChance)) {
        return;
    }
    engine::KeyEvent key;
    key.Code = Keys[static_cast<std::size_t>(Below(static_cast<int>(Keys.size())))];
    if (key.Code == Key::Character) {
        // Space is 32, so adding 0 to 94 covers the printable ASCII characters up to '~' at 126.
        key.Character = static_cast<char32_t>(' ' + Below(95));
    }
    _out->Keys.push_back(key);
    // Now and then the key is held long enough to repeat.
    if (Below(100) < 10) {
        key.Repeat = true;
        _out->Keys.push_back(key);
        key.Repeat = false;
    }
    key.Down = false;
    _out->Keys.push_back(key);
    ++_report.Keys;
}

void Monkey::MaybeResize() {
    if (!Chance(ResizeChance)) {
        return;
    }
    if (Below(100) < 30) {
        std::swap(_out->Width, _out->Height);
    } else {
        // The + 1 makes MaxSide itself possible: 160 + Below(1841) gives 160 to 2000.
        _out->Width = MinSide + Below(MaxSide - MinSide + 1);
        _out->Height = MinSide + Below(MaxSide - MinSide + 1);
    }
    _out->Resized = true;
    ++_report.Resizes;
}

void Monkey::MaybeInterrupt() {
    if (_interruptedFor > 0) {
        // Counts down one per frame; at zero it sends the event that matches the start, which
        // _interruptionIsPause remembers. No new interruption can start until a later frame.
        if (--_interruptedFor == 0) {
            _out->Lifecycle.push_back(_interruptionIsPause ? LifecycleEvent::Resumed
                                                           : LifecycleEvent::FocusGained);
        }
        return;
    }
    if (!Chance(InterruptChance)) {
        return;
    }
    _interruptionIsPause = Below(2) == 0;
    _interruptedFor = 1 + Below(90);
    _out->Lifecycle.push_back(_interruptionIsPause ? LifecycleEvent::Paused : LifecycleEvent::FocusLost);
    ++_report.Interruptions;
}

void Monkey::AddFrame(engine::PlatformEvents& events, bool resizes) {
    _out = &events;
    if (Chance(HitchChance)) {
        events.DeltaSeconds = 0.1 + static_cast<double>(Below(500)) / 1000.0;
        ++_report.Hitches;
    }
    // Resizing comes before the touches, so that new points are picked within the new size.
    if (resizes) {
        MaybeResize();
    }
    MaybeInterrupt();
    // Running gestures move on before new ones start, so a new touch is not stepped in its first
    // frame. A finger that lifts here may go down again in the same frame, its ended event ahead
    // of the new began.
    for (Gesture& gesture : _gestures) {
        StepGesture(gesture);
    }
    if (!_gestures[0].Active && Chance(GestureChance)) {
        // The second finger can outlast the first, so a new first touch may count as a multi-touch
        // too.
        StartGesture(_gestures[0], _gestures[1].Active);
    } else if (_gestures[0].Active && !_gestures[1].Active && Chance(SecondFingerChance)) {
        StartGesture(_gestures[1], true);
    }
    MaybeKey();
    ++_report.Frames;
    _out = nullptr;
}

// Writes to its argument, as _out is null outside AddFrame. The state is cleared as it goes, so a
// second call adds nothing.
void Monkey::AddLetGo(engine::PlatformEvents& events) {
    for (Gesture& gesture : _gestures) {
        if (gesture.Active) {
            gesture.Active = false;
            events.Pointers.push_back({gesture.Id, PointerPhase::Ended, gesture.To});
        }
    }
    if (_interruptedFor > 0) {
        _interruptedFor = 0;
        events.Lifecycle.push_back(_interruptionIsPause ? LifecycleEvent::Resumed
                                                        : LifecycleEvent::FocusGained);
    }
}

// Works on a copy, which the next call overwrites. Only AddFrame raises the frame count, so once
// it reaches `frames` each further call asks to quit.
const engine::PlatformEvents& Monkey::Join(const engine::PlatformEvents& events, int frames) {
    _joined = events;
    if (_report.Frames < frames) {
        AddFrame(_joined, false);
    } else {
        AddLetGo(_joined);
        _joined.QuitRequested = true;
    }
    return _joined;
}

void Monkey::WriteSummary(std::ostream& out) const {
    GameManager* manager = GameManager::Instance();
    out << "monkey: " << _report.Frames << " frames, seed " << _seed << ": " << _report.Taps << " taps, "
        << _report.Drags << " drags, " << _report.MultiTouches << " second fingers, " << _report.Keys
        << " keys, " << _report.Resizes << " resizes, " << _report.Interruptions << " interruptions, "
        << _report.Hitches << " hitches; at level " << (manager ? manager->GetCurrentLevel() + 1 : 0)
        << std::endl;
}

MonkeyReport Monkey::Run(int frames) {
    _session.World().MakeCurrent();
    engine::PlatformEvents events;
    events.Width = _session.Options().Width;
    events.Height = _session.Options().Height;
    engine::DrawList draw;
    // Runs one frame more than asked: Run(600) sends 601, while the report counts the 600 that
    // AddFrame filled.
    for (int frame = 0; frame <= frames; ++frame) {
        events.ClearEvents();
        // Set afresh each frame, or a hitch's long step would carry over into the next ones.
        events.DeltaSeconds = engine::World::DefaultStep;
        if (frame < frames) {
            AddFrame(events, true);
        } else {
            // One more frame lifts whatever is still down and gives the screen back its size, so
            // that the game is left as a player would find it.
            AddLetGo(events);
            // Compared before the size is put back, or the two would always match.
            events.Resized =
                events.Width != _session.Options().Width || events.Height != _session.Options().Height;
            events.Width = _session.Options().Width;
            events.Height = _session.Options().Height;
        }
        draw.Reset(events.Width, events.Height);
        _session.Frame(events, draw);
    }
    return _report;
}

}  // namespace zolvane
