#pragma once

#include <cstdint>

namespace engine {

// The two clocks of a World. Game time is real time multiplied by TimeScale; real (unscaled) time
// follows the steps the back end reports. Times since start are kept in double so that waits stay
// exact over long sessions; the float views are what game code reads.
class Clock {
public:
    static constexpr float DefaultFixedDeltaTime = 0.02f;
    static constexpr float DefaultMaximumDeltaTime = 1.0f / 3.0f;

    float TimeScale() const { return _timeScale; }
    // Negative values are taken as 0.
    void SetTimeScale(float scale);

    // The step of the current frame; inside FixedUpdate, the fixed step instead.
    float DeltaTime() const { return _inFixedStep ? _fixedDeltaTime : _deltaTime; }
    float UnscaledDeltaTime() const { return _inFixedStep ? _fixedDeltaTime : _unscaledDeltaTime; }
    // Game time at the start of the current frame; inside FixedUpdate, the time of the fixed step.
    double GameTime() const { return _inFixedStep ? _fixedTime : _gameTime; }
    double RealTime() const { return _realTime; }

    float FixedDeltaTime() const { return _fixedDeltaTime; }
    // Values of 0 or less are refused.
    void SetFixedDeltaTime(float seconds);
    double FixedTime() const { return _fixedTime; }
    // Fixed steps stop catching up with game time beyond this much per frame.
    float MaximumDeltaTime() const { return _maximumDeltaTime; }
    void SetMaximumDeltaTime(float seconds);
    bool InFixedStep() const { return _inFixedStep; }

    // Frames begun since the World was made; 0 before the first frame.
    std::int64_t FrameCount() const { return _frameCount; }

    // The frame rate the back end should aim for; -1 leaves it to the platform.
    int TargetFrameRate() const { return _targetFrameRate; }
    void SetTargetFrameRate(int framesPerSecond) { _targetFrameRate = framesPerSecond; }

    // Frame loop only.
    void BeginFrame(float realDeltaTime);
    // Whether another fixed step is due; if so, enters it (FixedTime advances).
    bool BeginFixedStep();
    void EndFixedStep() { _inFixedStep = false; }
    // Drops fixed steps that fell behind by more than MaximumDeltaTime.
    void LimitFixedBacklog();

private:
    float _timeScale = 1.0f;
    float _deltaTime = 0.0f;
    float _unscaledDeltaTime = 0.0f;
    double _gameTime = 0.0;
    double _realTime = 0.0;
    float _fixedDeltaTime = DefaultFixedDeltaTime;
    double _fixedTime = 0.0;
    float _maximumDeltaTime = DefaultMaximumDeltaTime;
    bool _inFixedStep = false;
    std::int64_t _frameCount = 0;
    int _targetFrameRate = -1;
};

}  // namespace engine
