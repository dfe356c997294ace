/*
 * Advances real and scaled game time once per frame, then lets fixed time catch up one step per
 * successful BeginFixedStep, each to be closed with EndFixedStep.
 */
#include "engine/time/Clock.h"

#include <algorithm>

namespace engine {

void Clock::SetTimeScale(float scale) {
    _timeScale = std::max(scale, 0.0f);
}

void Clock::SetFixedDeltaTime(float seconds) {
    if (seconds > 0.0f) {
        _fixedDeltaTime = seconds;
    }
}

void Clock::SetMaximumDeltaTime(float seconds) {
    if (seconds > 0.0f) {
        _maximumDeltaTime = seconds;
    }
}

void Clock::BeginFrame(float realDeltaTime) {
    ++_frameCount;
    _unscaledDeltaTime = std::max(realDeltaTime, 0.0f);
    _deltaTime = _unscaledDeltaTime * _timeScale;
    _realTime += _unscaledDeltaTime;
    _gameTime += _deltaTime;
    LimitFixedBacklog();
}

bool Clock::BeginFixedStep() {
    // A hair of tolerance so that a frame of exactly n fixed steps runs all n.
    if (_fixedTime + _fixedDeltaTime > _gameTime + 1e-9) {
        return false;
    }
    _fixedTime += _fixedDeltaTime;
    _inFixedStep = true;
    return true;
}

void Clock::LimitFixedBacklog() {
    if (_gameTime - _fixedTime > _maximumDeltaTime) {
        // Fixed time jumps forward, so the skipped steps do not run later. With game time 2.0,
        // fixed time 1.0 and a limit of 1/3, it moves to about 1.667, leaving 16 steps of 0.02.
        _fixedTime = _gameTime - _maximumDeltaTime;
    }
}

}  // namespace engine
