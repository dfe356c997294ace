#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine {
class BuildSettings;
}

namespace sdk::ads {

// How the local ad network behaves. Times are seconds on the clock that drives the SDK.
struct AdNetworkSettings {
    double InitDelay = 0.5;       // InitializeSdk until the initialised event
    double FillRate = 0.9;        // chance that a request that reached the network gets an ad
    double FailureRate = 0.05;    // chance that a request, or a show, fails with an error
    double LoadLatencyMin = 0.5;  // a request answers after a time uniform in [min, max]
    double LoadLatencyMax = 2.0;
    double Expiry = 3600.0;            // a loaded, unshown ad expires after this; 0: never
    double DuplicateRewardRate = 0.0;  // chance that a rewarded video reports its reward twice
    double LateRewardRate = 0.0;       // chance that the reward comes only after the close
    double LateRewardDelay = 2.0;      // how long after the close a late reward comes
    // Chance that the player closes a rewarded video halfway, giving up its reward.
    double EarlyCloseRate = 0.0;
    // Chance that an interstitial asked to show never reports shown or failed.
    double InterstitialHangRate = 0.0;
    double ImpressionDataRate = 0.9;   // chance that an impression carries revenue and network data
    double InterstitialSeconds = 5.0;  // countdown of an interstitial; it can be closed at any time
    double RewardedSeconds = 15.0;     // a rewarded video can be closed, and rewards, at its end
    double BannerHeight = 50.0;        // points, as the banner-loaded event reports it
    // Closes a full-screen ad by itself as soon as it may be closed: for bots and headless runs.
    bool AutoClose = false;
};

// The ad units the game uses: one per format, with the ones used in test mode.
struct AdUnitIds {
    std::string Banner;
    std::string Interstitial;
    std::string Rewarded;
    std::string BannerTest;
    std::string InterstitialTest;
    std::string RewardedTest;
};

struct AdSettings {
    AdNetworkSettings Network;
    AdUnitIds Units;
    // One line per malformed or missing setting; the defaults stand in for bad numbers, and a bad
    // unit identifier is left empty (requests for it fail).
    std::vector<std::string> Errors;
};

// The keys of assets/settings.json (each also settable with --set or ZOLVANE_SETTING_...).
namespace keys {
inline constexpr std::string_view BannerUnit = "AdUnitBanner";
inline constexpr std::string_view InterstitialUnit = "AdUnitInterstitial";
inline constexpr std::string_view RewardedUnit = "AdUnitRewarded";
inline constexpr std::string_view BannerUnitTest = "AdUnitBannerTest";
inline constexpr std::string_view InterstitialUnitTest = "AdUnitInterstitialTest";
inline constexpr std::string_view RewardedUnitTest = "AdUnitRewardedTest";
inline constexpr std::string_view InitDelay = "AdNetworkInitDelay";
inline constexpr std::string_view FillRate = "AdNetworkFillRate";
inline constexpr std::string_view FailureRate = "AdNetworkFailureRate";
inline constexpr std::string_view LoadLatencyMin = "AdNetworkLoadLatencyMin";
inline constexpr std::string_view LoadLatencyMax = "AdNetworkLoadLatencyMax";
inline constexpr std::string_view Expiry = "AdNetworkExpiry";
inline constexpr std::string_view DuplicateRewardRate = "AdNetworkDuplicateRewardRate";
inline constexpr std::string_view LateRewardRate = "AdNetworkLateRewardRate";
inline constexpr std::string_view LateRewardDelay = "AdNetworkLateRewardDelay";
inline constexpr std::string_view EarlyCloseRate = "AdNetworkEarlyCloseRate";
inline constexpr std::string_view InterstitialHangRate = "AdNetworkInterstitialHangRate";
inline constexpr std::string_view ImpressionDataRate = "AdNetworkImpressionDataRate";
inline constexpr std::string_view InterstitialSeconds = "AdInterstitialSeconds";
inline constexpr std::string_view RewardedSeconds = "AdRewardedSeconds";
inline constexpr std::string_view AutoClose = "AdAutoClose";
}  // namespace keys

// Reads the ad settings; `sourceName` names the settings file in errors.
AdSettings ReadAdSettings(const engine::BuildSettings& settings, std::string_view sourceName);

}  // namespace sdk::ads
