#pragma once

#include "engine/time/Clock.h"

namespace engine {

// The clocks of the current World, the way game code reads them: Time::DeltaTime() and so on.
class Time {
public:
    Time() = delete;

    static float DeltaTime();
    static float UnscaledDeltaTime();
    // Game (scaled) seconds since the World started; inside FixedUpdate, the fixed step's time.
    static float TimeSinceStart();
    // Real seconds since the World started, unaffected by TimeScale.
    static float UnscaledTimeSinceStart();
    static float TimeScale();
    static void SetTimeScale(float scale);
    static float FixedDeltaTime();
    static void SetFixedDeltaTime(float seconds);
    static int FrameCount();
    static int TargetFrameRate();
    static void SetTargetFrameRate(int framesPerSecond);

    static Clock& Current();
};

}  // namespace engine
