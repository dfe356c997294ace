/*
 * Forwards static calls to the clock of the current World, looked up afresh on each call; it keeps
 * no state, so a current World must exist first.
 */
#include "engine/time/Time.h"

#include "engine/scene/World.h"

namespace engine {

Clock& Time::Current() {
    return World::Current().GetClock();
}

float Time::DeltaTime() {
    return Current().DeltaTime();
}
float Time::UnscaledDeltaTime() {
    return Current().UnscaledDeltaTime();
}
float Time::TimeSinceStart() {
    // Narrowing to float coarsens long runs: from 131072 seconds on, neighbouring values lie 1/64
    // second apart, so long waits are better measured on the Clock's double.
    return static_cast<float>(Current().GameTime());
}
float Time::UnscaledTimeSinceStart() {
    return static_cast<float>(Current().RealTime());
}
float Time::TimeScale() {
    return Current().TimeScale();
}
void Time::SetTimeScale(float scale) {
    Current().SetTimeScale(scale);
}
float Time::FixedDeltaTime() {
    return Current().FixedDeltaTime();
}
void Time::SetFixedDeltaTime(float seconds) {
    Current().SetFixedDeltaTime(seconds);
}
int Time::FrameCount() {
    return static_cast<int>(Current().FrameCount());
}
int Time::TargetFrameRate() {
    return Current().TargetFrameRate();
}
void Time::SetTargetFrameRate(int framesPerSecond) {
    Current().SetTargetFrameRate(framesPerSecond);
}

}  // namespace engine
