#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sdk/ads/AdSettings.h"
#include "sdk/ads/ImpressionData.h"
#include "sdk/ads/SdkEvent.h"
#include "sdk/common/Timeline.h"

namespace engine {
class Random;
}

namespace sdk::ads {

enum class BannerPosition { TopCenter, BottomCenter };

struct AdSize {
    float Width = 320.0f;
    float Height = 50.0f;
};

// Error texts that the failure events carry.
namespace errors {
inline constexpr const char* NoFill = "NO_FILL";
inline constexpr const char* NetworkError = "NETWORK_ERROR";
inline constexpr const char* NotInitialized = "SDK_NOT_INITIALIZED";
inline constexpr const char* UnitNotRegistered = "ADUNIT_NOT_REGISTERED";
inline constexpr const char* NoAdReady = "NO_AD_READY";
inline constexpr const char* AlreadyShowing = "AD_ALREADY_SHOWING";
inline constexpr const char* PlaybackError = "VIDEO_PLAYBACK_ERROR";
}  // namespace errors

// The events of the SDK, raised from Tick (or from the overlay's Close and Click), never from inside
// a request or show call.
struct AdEvents {
    SdkEvent<std::string> OnSdkInitialized;  // the unit InitializeSdk was given
    SdkEvent<std::string, ImpressionData> OnImpressionTracked;

    SdkEvent<std::string, float> OnBannerLoaded;  // unit, height in points
    SdkEvent<std::string, std::string> OnBannerFailed;
    SdkEvent<std::string> OnBannerClicked;

    SdkEvent<std::string> OnRewardedVideoLoaded;
    SdkEvent<std::string, std::string> OnRewardedVideoFailed;  // the load failed
    SdkEvent<std::string> OnRewardedVideoShown;
    SdkEvent<std::string, std::string> OnRewardedVideoFailedToPlay;
    SdkEvent<std::string, std::string, float> OnRewardedVideoReceivedReward;  // unit, label, amount
    SdkEvent<std::string> OnRewardedVideoClicked;
    SdkEvent<std::string> OnRewardedVideoClosed;
    SdkEvent<std::string> OnRewardedVideoExpired;

    SdkEvent<std::string> OnInterstitialLoaded;
    SdkEvent<std::string, std::string> OnInterstitialFailed;  // the load, or the show, failed
    SdkEvent<std::string> OnInterstitialShown;
    SdkEvent<std::string> OnInterstitialClicked;
    SdkEvent<std::string> OnInterstitialDismissed;
    SdkEvent<std::string> OnInterstitialExpired;
};

// The full-screen ad on screen, as the overlay draws it.
struct ShowingAd {
    AdFormat Format = AdFormat::Interstitial;
    std::string AdUnitId;
    double ShownAt = 0.0;
    double Duration = 0.0;
    ImpressionData Impression;
};

// The ad-mediation SDK stand-in: a local network that fills requests after a delay, fails some,
// lets loaded ads expire, and plays full-screen ads that the overlay presenter draws. Shaped like
// the SDKs the game would ship with: initialise, register units per format, request, ready?, show,
// and events. One thread; everything happens in Tick, on the clock of the timeline.
class AdMediation {
public:
    // `clock` reads real seconds (in the game the world's unscaled clock, not game time: an ad
    // plays on whatever the game's time scale is); `random` decides fills, failures and rewards.
    AdMediation(AdNetworkSettings settings, Timeline::Clock clock, engine::Random& random);

    AdEvents& Events() { return _events; }
    const AdNetworkSettings& Settings() const { return _settings; }
    // Changes take effect for the next request or show.
    void SetSettings(const AdNetworkSettings& settings) { _settings = settings; }

    // Raises OnSdkInitialized(adUnitId) after the init delay; later calls do nothing.
    void InitializeSdk(const std::string& adUnitId);
    bool IsSdkInitialized() const { return _initialized; }

    // Requests for units not registered under their format fail with UnitNotRegistered.
    void RegisterBannerUnits(const std::vector<std::string>& units);
    void RegisterRewardedUnits(const std::vector<std::string>& units);
    void RegisterInterstitialUnits(const std::vector<std::string>& units);

    // Answered by OnInterstitialLoaded or OnInterstitialFailed after the load latency. A unit that
    // is already loading ignores the request; a loaded one reports loaded again.
    void RequestInterstitialAd(const std::string& adUnitId, const std::string& keywords = {},
                               const std::string& userDataKeywords = {});
    bool IsInterstitialReady(const std::string& adUnitId) const;
    // Shown (OnInterstitialShown plus an impression) or failed (OnInterstitialFailed) at the next
    // Tick; or, at the hang rate, spent without a word, as a stuck network leaves it.
    void ShowInterstitialAd(const std::string& adUnitId);

    // Per-network extras of a rewarded request; the local network reads none.
    struct MediationSetting {
        std::string Network;
        std::map<std::string, std::string> Values;
    };
    // 99999 for latitude and longitude means an unknown location.
    void RequestRewardedVideo(const std::string& adUnitId,
                              const std::vector<MediationSetting>& mediationSettings = {},
                              const std::string& keywords = {}, const std::string& userDataKeywords = {},
                              double latitude = 99999.0, double longitude = 99999.0,
                              const std::string& customerId = {});
    bool HasRewardedVideo(const std::string& adUnitId) const;
    void ShowRewardedVideo(const std::string& adUnitId, const std::string& customData = {});

    void RequestBanner(const std::string& adUnitId, BannerPosition position, AdSize maxSize = {});
    // Showing a loaded banner tracks its impression; hiding keeps it loaded.
    void ShowBanner(const std::string& adUnitId, bool show);

    // Runs what is due: answers to requests, expiries, countdown ends, rewards.
    void Tick();

    // The overlay's view of the SDK.
    const std::optional<ShowingAd>& Showing() const { return _showing; }
    bool IsShowingFullScreenAd() const { return _showing.has_value(); }
    double SecondsLeft() const;
    // An interstitial may be closed at once; a rewarded video only when its countdown has ended.
    bool CanClose() const;
    // The player's close: false (and nothing happens) while the close is held back.
    bool CloseShowingAd();
    // The player's close of a rewarded video before its end: it closes with no reward. False (and
    // nothing happens) when no rewarded video is still counting down.
    bool CloseShowingAdEarly();
    // The player's tap on the ad itself.
    void ClickShowingAd();
    bool IsBannerVisible() const { return !_bannerShown.empty(); }
    const std::string& VisibleBannerUnit() const { return _bannerShown; }
    BannerPosition VisibleBannerPosition() const { return _bannerPosition; }
    AdSize VisibleBannerSize() const { return _bannerSize; }
    void ClickBanner();

private:
    enum class UnitState { Idle, Loading, Ready, Showing };
    struct Unit {
        AdFormat Format = AdFormat::Banner;
        UnitState State = UnitState::Idle;
        // Bumped at every state change, so that a stale expiry finds a different generation.
        std::uint64_t Generation = 0;
        BannerPosition Position = BannerPosition::BottomCenter;
        AdSize Size;
    };

    void Register(AdFormat format, const std::vector<std::string>& units);
    // The unit when it is registered under `format`.
    Unit* Find(const std::string& adUnitId, AdFormat format);
    const Unit* Find(const std::string& adUnitId, AdFormat format) const;
    void Request(const std::string& adUnitId, AdFormat format);
    void Show(const std::string& adUnitId, AdFormat format);
    void RaiseLoaded(const std::string& adUnitId, AdFormat format);
    void RaiseLoadFailed(const std::string& adUnitId, AdFormat format, const std::string& error);
    void RaiseShowFailed(const std::string& adUnitId, AdFormat format, const std::string& error);
    void RaiseExpired(const std::string& adUnitId, AdFormat format);
    ImpressionData MakeImpression(const std::string& adUnitId, AdFormat format);
    void PayReward(const std::string& adUnitId);
    void FinishShow();
    void CountdownEnded(std::uint64_t serial);
    void CloseEarlyIfStill(std::uint64_t serial);
    bool Chance(double probability);

    AdNetworkSettings _settings;
    Timeline _timeline;
    engine::Random& _random;
    AdEvents _events;
    bool _initializing = false;
    bool _initialized = false;
    std::map<std::pair<AdFormat, std::string>, Unit> _units;
    std::optional<ShowingAd> _showing;
    std::uint64_t _showSerial = 0;
    bool _showPending = false;
    // How the network will misreport the reward of the video on screen.
    bool _lateReward = false;
    bool _duplicateReward = false;
    std::string _bannerShown;
    BannerPosition _bannerPosition = BannerPosition::BottomCenter;
    AdSize _bannerSize;
    std::uint64_t _impressionSerial = 0;
};

}  // namespace sdk::ads
