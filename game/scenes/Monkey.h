#pragma once

#include <cstdint>
#include <iosfwd>
#include <random>

#include <glm/vec2.hpp>

#include "engine/render/PlatformEvents.h"

namespace zolvane {

class GameSession;

struct MonkeyReport {
    int Frames = 0;
    int Taps = 0;
    int Drags = 0;
    // Gestures a second finger made while the first was down.
    int MultiTouches = 0;
    int Keys = 0;
    int Resizes = 0;
    // Pauses and focus losses, each followed later by its resume or focus gain.
    int Interruptions = 0;
    // Frames far longer than 1/60 s, as a phone shows after a stall.
    int Hitches = 0;
};

// Plays the game as a careless hand would: each frame it may start or go on with random taps,
// drags and second-finger touches (some cancelled), press keys, resize or rotate the screen, pause
// and resume the app, or stall a frame. Touches favour the towers, so that hoops move. The same seed
// gives the same events, and with the game's own random seed fixed, the same run.
class Monkey {
public:
    Monkey(GameSession& session, std::uint32_t seed);

    // Runs `frames` frames through the session as a back end would (headless).
    MonkeyReport Run(int frames);

    // Adds one frame of input to the events a window gathered; with `resizes` it may also change
    // their size, which only a headless run can do.
    void AddFrame(engine::PlatformEvents& events, bool resizes);
    // Lifts every finger still down and ends an interruption.
    void AddLetGo(engine::PlatformEvents& events);
    // A window's events of one frame with the monkey's added, for `frames` frames; after them the
    // monkey lets go and closes the window, as its close button does.
    const engine::PlatformEvents& Join(const engine::PlatformEvents& events, int frames);
    const MonkeyReport& Report() const { return _report; }
    // "monkey: N frames, seed S: ...; at level L", the level as the player sees it.
    void WriteSummary(std::ostream& out) const;

private:
    struct Gesture {
        std::int64_t Id = 0;
        bool Active = false;
        glm::vec2 From{0.0f};
        glm::vec2 To{0.0f};
        int Length = 0;
        int Elapsed = 0;
        bool Drag = false;
        bool Cancel = false;
    };

    // A value in [0, n): the generator's words are fixed by the standard, so a seed repeats anywhere.
    int Below(int n);
    bool Chance(int percentTimesTen);
    glm::vec2 TouchPoint();
    glm::vec2 AnyPoint();
    void StartGesture(Gesture& gesture, bool second);
    void StepGesture(Gesture& gesture);
    void MaybeKey();
    void MaybeResize();
    void MaybeInterrupt();

    GameSession& _session;
    std::uint32_t _seed;
    std::mt19937 _random;
    engine::PlatformEvents _joined;
    // The events being filled, during AddFrame.
    engine::PlatformEvents* _out = nullptr;
    Gesture _gestures[2];
    // Frames until a pause or a focus loss ends; 0 when none is on.
    int _interruptedFor = 0;
    bool _interruptionIsPause = false;
    MonkeyReport _report;
};

}  // namespace zolvane
