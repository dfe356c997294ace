#include "game/ads/VideoAdRules.h"

#include <sstream>

#include "game/framework/Log.h"

namespace zolvane {

void VideoAdRules::SetRules(int interstitialInterval, int rewardedInterval, int interstitialGameCount,
                            int sessionFirstInterstitialDelay, int firstInterstitialDelay, int levelDelay) {
    _delayBetweenInterstitials = static_cast<float>(interstitialInterval);
    _delayAfterRewardedVideo = static_cast<float>(rewardedInterval);
    _maxGamesBetweenInterstitials = static_cast<float>(interstitialGameCount);
    _sessionFirstInterstitialDelay = static_cast<float>(sessionFirstInterstitialDelay);
    _firstInterstitialDelay = static_cast<float>(firstInterstitialDelay);
    _levelDelay = levelDelay;
    Kestro::Log::D(Tag, "Rules set: " + ToString());
}

bool VideoAdRules::ShouldShowInterstitial(int userLevel) const {
    (void)userLevel;
    return false;
}

void VideoAdRules::OnInterstitialWatched() {
    _gameCountFromInterstitial = 0;
}

void VideoAdRules::OnRewardedWatched() {}

void VideoAdRules::GameEnded() {
    ++_gameCountFromInterstitial;
}

std::string VideoAdRules::ToString() const {
    std::ostringstream out;
    out << _delayBetweenInterstitials << ' ' << _delayAfterRewardedVideo << ' '
        << _maxGamesBetweenInterstitials << ' ' << _sessionFirstInterstitialDelay;
    return out.str();
}

}  // namespace zolvane
