#pragma once

#include <string>

namespace zolvane {

// Interstitial pacing. This build shows no interstitials, so the rules only keep what the game
// configures and counts, for the log and for the ad controller that will use them.
class VideoAdRules {
public:
    static constexpr const char* Tag = "VideoRules";

    void SetRules(int interstitialInterval, int rewardedInterval, int interstitialGameCount,
                  int sessionFirstInterstitialDelay, int firstInterstitialDelay, int levelDelay);

    bool ShouldShowInterstitial(int userLevel) const;
    void OnInterstitialWatched();
    void OnRewardedWatched();
    void GameEnded();

    // "{interval} {after rewarded} {game count} {session first delay}"
    std::string ToString() const;

    float DelayBetweenInterstitials() const { return _delayBetweenInterstitials; }
    float DelayAfterRewardedVideo() const { return _delayAfterRewardedVideo; }
    float MaxGamesBetweenInterstitials() const { return _maxGamesBetweenInterstitials; }
    float SessionFirstInterstitialDelay() const { return _sessionFirstInterstitialDelay; }
    float FirstInterstitialDelay() const { return _firstInterstitialDelay; }
    int LevelDelay() const { return _levelDelay; }
    int GameCountFromInterstitial() const { return _gameCountFromInterstitial; }

private:
    float _sessionFirstInterstitialDelay = 0.0f;
    float _firstInterstitialDelay = 30.0f;
    float _delayBetweenInterstitials = 30.0f;
    float _maxGamesBetweenInterstitials = 1000.0f;
    float _delayAfterRewardedVideo = 30.0f;
    int _levelDelay = 0;
    int _gameCountFromInterstitial = 0;
};

}  // namespace zolvane
