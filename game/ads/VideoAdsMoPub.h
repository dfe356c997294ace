#pragma once

#include <string>

#include "engine/scene/Component.h"
#include "game/ads/IVideoAds.h"
#include "game/ads/VideoAdRules.h"

namespace zolvane {

// The ad controller of this build: there is no ad network behind it, so it never shows an
// interstitial and never has a rewarded video to offer. The game's flow runs through it unchanged.
class VideoAdsMoPub : public engine::Behaviour, public IVideoAds {
public:
    static constexpr const char* Tag = "Ads";

    VideoAdRules& Rules() { return _rules; }
    const VideoAdRules& Rules() const { return _rules; }

    void InitAds() override;
    void GameEnded(bool won) override;
    void LevelStarted() override;
    bool ShowInterstitial() override;
    bool ShouldOfferRewardedVideo(RewardType type) override;
    bool ShouldOfferRewardedVideo(const std::string& adId) override;
    bool ShowRewarded(RewardType type) override;
    void LoadRewardedVideo(const std::string& adId) override;
    void ChangeBannerStatus(bool load) override;

private:
    VideoAdRules _rules;
};

}  // namespace zolvane
