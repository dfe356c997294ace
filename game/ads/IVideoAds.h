/*
 * Lets the game ask for ads without knowing the ad network behind them; rewarded videos are shown
 * by purpose, loaded by ad id, and can be checked for availability either way.
 */
#pragma once

#include <string>

#include "game/ads/RewardType.h"

namespace zolvane {

// What the game asks of its ad controller.
class IVideoAds {
public:
    virtual ~IVideoAds() = default;
    virtual void InitAds() = 0;
    virtual void GameEnded(bool won) = 0;
    virtual void LevelStarted() = 0;
    virtual bool ShowInterstitial() = 0;
    virtual bool ShouldOfferRewardedVideo(RewardType type) = 0;
    virtual bool ShouldOfferRewardedVideo(const std::string& adId) = 0;
    virtual bool ShowRewarded(RewardType type) = 0;
    virtual void LoadRewardedVideo(const std::string& adId) = 0;
    virtual void ChangeBannerStatus(bool load) = 0;
};

}  // namespace zolvane
