#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/scene/Component.h"
#include "game/ads/IVideoAds.h"
#include "game/ads/VideoAdRules.h"
#include "sdk/ads/AdSettings.h"

namespace sdk::ads {
class AdMediation;
struct ImpressionData;
}  // namespace sdk::ads

namespace zolvane {

class IKestroGameHooks;

// The game's ad controller over the ad-mediation SDK: a banner, interstitials paced by its rules,
// and rewarded videos shown for a purpose. Without a network it never has an ad to show.
class VideoAdsMoPub : public engine::Behaviour, public IVideoAds {
public:
    static constexpr const char* Tag = "Ads";
    // How many rewarded shows have been paid; written with each payment, in the same commit.
    static constexpr const char* PaidRewardsKey = "RewardedShowsPaid";
    static constexpr int MaxBannerTries = 3;
    static constexpr float BannerRetryDelay = 10.0f;
    static constexpr float RewardedRetryDelay = 10.0f;
    // Real seconds after a rewarded video's close within which its reward still pays it: networks
    // that confirm rewards from their servers do so within a second or two of the close.
    static constexpr float LateRewardWindow = 5.0f;
    // Real seconds the game waits for a started interstitial to report shown or failed. A loaded
    // interstitial starts within a second or two; after this the player, who sees only the win
    // screen, gets the next level as after a failure.
    static constexpr float InterstitialShowTimeout = 4.0f;

    VideoAdRules& Rules() { return _rules; }
    const VideoAdRules& Rules() const { return _rules; }

    // The composition root hands over the network and the unit tables before the first frame;
    // the network's initialised event starts the ads.
    void Connect(sdk::ads::AdMediation* network, const sdk::ads::AdUnitIds& units);
    // The debug option that asks a developer build for test units (off on a fresh install).
    static bool IsUsingTestAds();
    // Tests give their own hooks; otherwise the game manager's.
    void SetHooks(IKestroGameHooks* hooks) { _hooks = hooks; }

    void OnDestroy() override;

    void OnSdkInitialized(const std::string& adId);
    void InitAds() override;
    void GameEnded(bool won) override;
    void LevelStarted() override;
    bool ShowInterstitial() override;
    bool ShouldOfferRewardedVideo(RewardType type) override;
    bool ShouldOfferRewardedVideo(const std::string& adId) override;
    bool ShowRewarded(RewardType type) override;
    void LoadRewardedVideo(const std::string& adId) override;
    void ChangeBannerStatus(bool load) override;

    static std::string GetTypeName(RewardType type);
    static RewardType GetTypeFromAdId(const std::string& adName);
    std::string UnitFor(RewardType type) const;

    RewardType LastRewardType() const { return _lastRewardType; }
    int BannerTry() const { return _bannerTry; }
    const std::vector<std::string>& BannerUnits() const { return _bannerUnits; }
    const std::vector<std::string>& InterstitialUnits() const { return _interstitialUnits; }
    const std::vector<std::string>& RewardedUnits() const { return _rewardedUnits; }
    // The purpose of the rewarded show that its reward may still pay, if any.
    std::optional<RewardType> ShowAwaitingReward() const;

private:
    IKestroGameHooks* Hooks() const;
    void LoadInterstitial();
    void LoadBanner();
    void OnAdShown(const std::string& adId, const sdk::ads::ImpressionData& data);
    void OnBannerReady(const std::string& adId, float height);
    void OnBannerFail(const std::string& adId, const std::string& error);
    void OnBannerClicked(const std::string& adId);
    void OnRewardedReady(const std::string& adId);
    void OnRewardedShown(const std::string& adId);
    void OnRewardedComplete(const std::string& adId, const std::string& label, float amount);
    void OnRewardedFailToShow(const std::string& adId, const std::string& error, bool playFailed);
    void OnRewardedClicked(const std::string& adId);
    void OnRewardedClosed(const std::string& adId);
    void OnRewardedExpired(const std::string& adId);
    void OnInterstitialReady(const std::string& adId);
    void OnInterstitialShown(const std::string& adId);
    void OnInterstitialFail(const std::string& adId, const std::string& error);
    void OnInterstitialExpired(const std::string& adId);
    void OnInterstitialClicked(const std::string& adId);
    void OnInterstitialDismiss(const std::string& adId);
    void Unsubscribe();
    void HandBackInterstitial();

    bool _isInterstitialRequested = false;
    RewardType _lastRewardType = RewardType::Unknown;
    VideoAdRules _rules;
    int _bannerTry = 0;
    // ShowInterstitial said yes and the network has not yet said whether the ad played.
    bool _awaitingInterstitial = false;
    // Tells one wait for an interstitial from the next, so that a stale time-out does nothing.
    int _interstitialWait = 0;

    sdk::ads::AdMediation* _network = nullptr;
    sdk::ads::AdUnitIds _units;
    std::vector<std::string> _bannerUnits{""};
    std::vector<std::string> _interstitialUnits{""};
    std::vector<std::string> _rewardedUnits{""};
    std::vector<std::string> _bannerUnitsTest{""};
    std::vector<std::string> _interstitialUnitsTest{""};
    std::vector<std::string> _rewardedUnitsTest{""};
    std::array<std::pair<RewardType, std::string>, 5> _rewardedTypeToAdId{};
    // The latest rewarded show until it is paid or settled unpaid. Each reward pays this show
    // or nothing: the network's reward names only the unit, which every purpose shares.
    struct RewardedShow {
        RewardType Purpose = RewardType::Unknown;
        bool Closed = false;
        float ClosedAt = 0.0f;
    };
    std::optional<RewardedShow> _show;
    IKestroGameHooks* _hooks = nullptr;
    std::vector<std::function<void()>> _unsubscribe;
};

}  // namespace zolvane
