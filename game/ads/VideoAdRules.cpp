/*
 * Decides when an interstitial may be shown, from pacing limits, a clock and a few events that
 * callers report. The constructor settles from a stored marker whether the player is still before
 * the first interstitial. SetRules replaces the limits, while the watched and game-ended events
 * move the times and the game count that ShouldShowInterstitial reads. That check changes nothing
 * itself, so a watched interstitial must be reported through OnInterstitialWatched or the pacing
 * does not restart.
 */
#include "game/ads/VideoAdRules.h"

#include <cmath>

#include "engine/Compat.h"
#include "engine/prefs/Preferences.h"
#include "engine/scene/World.h"
#include "engine/time/Time.h"
#include "game/framework/Log.h"

namespace zolvane {

namespace {

// NaN and the infinities are spelled out first, so only finite values reach the digit conversion.
template <typename T>
std::string ShortestText(T value) {
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value > 0 ? "Infinity" : "-Infinity";
    }
    char buffer[64];
    const auto result = engine::ToChars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

}  // namespace

std::string FormatNumber(float value) {
    return ShortestText(value);
}

std::string FormatNumber(double value) {
    return ShortestText(value);
}

// The marker is read before it is written; the other way round HasKey would be true on the first
// run as well. Without a current World nothing is stored and the object starts in the
// first-interstitial phase.
VideoAdRules::VideoAdRules() {
    if (engine::World* world = engine::World::TryCurrent()) {
        engine::Preferences& prefs = world->GetPreferences();
        _isEverInterstitialDisplayed = prefs.HasKey(FirstLaunchKey);
        prefs.SetInt(FirstLaunchKey, 1);
    }
}

float VideoAdRules::Now() const {
    return _clock ? _clock() : engine::Time::UnscaledTimeSinceStart();
}

void VideoAdRules::SetRules(const PacingRules& rules) {
    _delayBetweenInterstitials = static_cast<float>(rules.InterstitialInterval);
    _delayAfterRewardedVideo = static_cast<float>(rules.RewardedInterval);
    _maxGamesBetweenInterstitials = static_cast<float>(rules.InterstitialGameCount);
    _sessionFirstInterstitialDelay = static_cast<float>(rules.SessionFirstInterstitialDelay);
    _firstInterstitialDelay = static_cast<float>(rules.FirstInterstitialDelay);
    _levelDelay = rules.LevelDelay;
}

bool VideoAdRules::ShouldShowInterstitial(int userLevel) const {
    const float now = Now();
    // This phase answers by itself: level, session delay and game count are not looked at. With
    // the default of 30 seconds, 12 s is refused and 30 s is allowed.
    if (!_isEverInterstitialDisplayed) {
        if (now < _firstInterstitialDelay) {
            Kestro::Log::D(
                Tag, "Interstitial rejected. Time: " + FormatNumber(now) + "s before first interstitial).");
            return false;
        }
        Kestro::Log::D(Tag, "Interstitial allowed. Time: " + FormatNumber(now) + "s");
        return true;
    }
    if (userLevel < _levelDelay) {
        Kestro::Log::D(Tag, "Interstitial not allowed. Need to pass level " + std::to_string(_levelDelay) +
                                " to show ads.");
        return false;
    }
    if (now < _sessionFirstInterstitialDelay) {
        Kestro::Log::D(Tag, "Interstitial not allowed. Session's first interstitial delay is not passed. " +
                                FormatNumber(_sessionFirstInterstitialDelay));
        return false;
    }
    // Reaching the game limit is enough and skips both time checks below, so a rewarded video
    // watched a moment ago does not hold this interstitial back.
    if (_maxGamesBetweenInterstitials <= static_cast<float>(_gameCountFromInterstitial)) {
        Kestro::Log::D(Tag, "Interstitial allowed: Played " + std::to_string(_gameCountFromInterstitial) +
                                " games, more than " + FormatNumber(_maxGamesBetweenInterstitials));
        return true;
    }
    const float sinceInterstitial = now - _lastInterstitialTime;
    Kestro::Log::D(Tag, "Till Last interstitial time: " + FormatNumber(sinceInterstitial));
    // Both waits must have run out. The last times start at -1, so with 30-second waits and
    // nothing watched yet the test first passes at 29 s.
    if (sinceInterstitial >= _delayBetweenInterstitials &&
        now - _lastRewardedTime >= _delayAfterRewardedVideo) {
        Kestro::Log::D(Tag, "Interstitial allowed: Time: " + FormatNumber(_lastInterstitialTime) +
                                ", RewardedTime: " + FormatNumber(_lastRewardedTime));
        return true;
    }
    Kestro::Log::D(Tag, "Interstitial rejected.");
    return false;
}

void VideoAdRules::OnInterstitialWatched() {
    _lastInterstitialTime = Now();
    _isEverInterstitialDisplayed = true;
    _gameCountFromInterstitial = 0;
}

void VideoAdRules::OnRewardedWatched() {
    _lastRewardedTime = Now();
}

void VideoAdRules::GameEnded() {
    ++_gameCountFromInterstitial;
}

std::string VideoAdRules::ToString() const {
    return FormatNumber(_delayBetweenInterstitials) + ' ' + FormatNumber(_delayAfterRewardedVideo) + ' ' +
           FormatNumber(_maxGamesBetweenInterstitials) + ' ' + FormatNumber(_sessionFirstInterstitialDelay);
}

}  // namespace zolvane
