#pragma once

#include <string>

#include "game/ads/RewardType.h"

namespace zolvane {

// The game state, held class-level by the game manager.
enum class State : int { WaitingToStart = 0, Playing = 1, Lost = 2, Won = 3 };

const char* ToString(State state);

// Gem values of the economy.
struct EconomyConstants {
    int VideoWatchGemPrize = 250;
    int CommonUnlockCost = 500;
    int RareUnlockCost = 1000;
    int LegendaryUnlockCost = 2000;
};

// Values shared by the board and its input.
struct GameConstants {
    static constexpr int TowerLayer = 8;
    static constexpr int GroundLayer = 9;
    // World units within which a dragged hoop snaps to a tower's hover point.
    static constexpr float MinTowerDistanceThreshold = 1.0f;
    // Seconds: a press released on its own tower sooner than this counts as a tap.
    static constexpr float ControlSwitchDuration = 0.5f;
};

// What the game offers the ad controller and analytics.
class IKestroGameHooks {
public:
    virtual ~IKestroGameHooks() = default;
    virtual int GetCurrentLevel() = 0;
    virtual void OnAdsLoadingFinished() = 0;
    virtual void OnInterstitialFinished() = 0;
    virtual void OnRewardedFinished(RewardType type) = 0;
    virtual void OnRewardedReady(const std::string& adId) = 0;
    virtual void OnRewardedExpired(RewardType type) = 0;
    virtual void OnRewardedShown() = 0;
    virtual void OnBannerShown(float height) = 0;
    virtual void OnBannerHid() = 0;
    virtual bool IsDebug() = 0;
};

}  // namespace zolvane
