#pragma once

#include <functional>
#include <string>

namespace zolvane {

// The pacing values as the A/B test gives them, set by name: six ints in a row are easily swapped.
// Seconds of the unscaled clock unless said otherwise.
struct PacingRules {
    int InterstitialInterval = 0;
    int RewardedInterval = 0;
    // Games.
    int InterstitialGameCount = 0;
    // The start-up delay of every run after the first ("first_session_delay").
    int SessionFirstInterstitialDelay = 0;
    // The delay before the player's very first interstitial ("session_delay").
    int FirstInterstitialDelay = 0;
    // A level number.
    int LevelDelay = 0;
};

// Interstitial pacing: whether an interstitial may be shown now. The player's very first
// interstitial only waits for a start-up delay; every later one needs a minimum level, a start-up
// delay per run, and then either enough games or enough time since the last interstitial and the
// last rewarded video. Times are seconds on the unscaled clock since the app started.
class VideoAdRules {
public:
    static constexpr const char* Tag = "VideoRules";
    static constexpr const char* FirstLaunchKey = "FirstLaunchInterstitial";
    using ClockSource = std::function<float()>;

    // Reads and then writes the first-launch marker in the current World's preferences, so only
    // the first run after installation starts in the first-interstitial phase.
    VideoAdRules();

    void SetRules(const PacingRules& rules);

    bool ShouldShowInterstitial(int userLevel) const;
    void OnInterstitialWatched();
    void OnRewardedWatched();
    void GameEnded();

    // "{interval} {after rewarded} {game count} {session first delay}"
    std::string ToString() const;

    // Tests script the clock; an empty function restores the unscaled engine clock.
    void SetClock(ClockSource clock) { _clock = std::move(clock); }

    float DelayBetweenInterstitials() const { return _delayBetweenInterstitials; }
    float DelayAfterRewardedVideo() const { return _delayAfterRewardedVideo; }
    float MaxGamesBetweenInterstitials() const { return _maxGamesBetweenInterstitials; }
    float SessionFirstInterstitialDelay() const { return _sessionFirstInterstitialDelay; }
    float FirstInterstitialDelay() const { return _firstInterstitialDelay; }
    int LevelDelay() const { return _levelDelay; }
    bool IsEverInterstitialDisplayed() const { return _isEverInterstitialDisplayed; }
    int GameCountFromInterstitial() const { return _gameCountFromInterstitial; }
    float LastInterstitialTime() const { return _lastInterstitialTime; }
    float LastRewardedTime() const { return _lastRewardedTime; }

private:
    float Now() const;

    float _sessionFirstInterstitialDelay = 0.0f;
    float _firstInterstitialDelay = 30.0f;
    float _delayBetweenInterstitials = 30.0f;
    float _maxGamesBetweenInterstitials = 1000.0f;
    float _delayAfterRewardedVideo = 30.0f;
    int _levelDelay = 0;
    bool _isEverInterstitialDisplayed = false;
    int _gameCountFromInterstitial = 0;
    float _lastInterstitialTime = -1.0f;
    float _lastRewardedTime = -1.0f;
    ClockSource _clock;
};

// A number in its shortest round-trip text form ("20", "31.5", "-1"), as the ad logs write it.
std::string FormatNumber(float value);
std::string FormatNumber(double value);

}  // namespace zolvane
