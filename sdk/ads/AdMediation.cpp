/*
 * Simulates an ad network inside the process: load, show, reward and expiry outcomes are drawn at
 * random from rates in the settings and delivered as events from callbacks queued on one timeline.
 * A unit goes from idle through loading to ready; an interstitial or rewarded video then goes on
 * to showing and back to idle, while a banner stays ready when shown. Requests fail until
 * initialisation has finished and the unit is registered. At most one full-screen ad is up at a
 * time, held in _showing. Timers can outlive the state they were set for, so their callbacks
 * compare a generation or a serial before they act.
 */
#include "sdk/ads/AdMediation.h"

#include <utility>

#include "engine/app/Random.h"

namespace sdk::ads {
namespace {

// A repeated reward follows the first this much later, as a network's retried callback does.
constexpr double DuplicateRewardGap = 0.25;
constexpr const char* RewardLabel = "Reward";
constexpr float RewardAmount = 1.0f;
// Where in its countdown a player who gives up a rewarded video closes it.
constexpr double EarlyCloseFraction = 0.5;

// Bounds of the revenue one impression may report; MakeImpression picks a point between them.
struct RevenueRange {
    double Min;
    double Max;
};

RevenueRange RevenueOf(AdFormat format) {
    switch (format) {
        case AdFormat::Banner:
            return {0.0002, 0.002};
        case AdFormat::Interstitial:
            return {0.003, 0.03};
        case AdFormat::Rewarded:
            return {0.01, 0.06};
    }
    // Reached just for a value outside the enum, which then reports zero revenue.
    return {0.0, 0.0};
}

// Invented demand sources: the local network pretends to mediate between these.
constexpr const char* Networks[] = {"Local Network North", "Local Network South", "Local Network East"};
constexpr const char* Precisions[] = {"exact", "estimated", "publisher_defined"};

const char* AdGroupOf(AdFormat format) {
    switch (format) {
        case AdFormat::Banner:
            return "zolvane_banner_default";
        case AdFormat::Interstitial:
            return "zolvane_interstitial_default";
        case AdFormat::Rewarded:
            return "zolvane_rewarded_default";
    }
    return "";
}

}  // namespace

AdMediation::AdMediation(AdNetworkSettings settings, Timeline::Clock clock, engine::Random& random)
    : _settings(settings), _timeline(std::move(clock)), _random(random) {}

// True with the given probability. Zero or less returns before the draw, so a rate that is turned
// off leaves the random sequence untouched. With 0.25, draws below 1073741824 succeed; with 1,
// every 32-bit draw does.
bool AdMediation::Chance(double probability) {
    if (probability <= 0.0) {
        return false;
    }
    // NextUInt rather than Value: Value includes 1.0, which would let a chance of 1 fail.
    return static_cast<double>(_random.NextUInt()) / 4294967296.0 < probability;
}

// Calls made while initialisation runs or after it are ignored, so the event is raised once and
// carries the first caller's unit id.
void AdMediation::InitializeSdk(const std::string& adUnitId) {
    if (_initializing || _initialized) {
        return;
    }
    _initializing = true;
    _timeline.After(_settings.InitDelay, [this, adUnitId] {
        // Set before the event, so that a handler can request ads straight away.
        _initialized = true;
        _initializing = false;
        _events.OnSdkInitialized.Raise(adUnitId);
    });
}

// Units are keyed by format and id together, so one id may be registered under two formats.
// Registering a known unit again keeps its state and any ad it has loaded.
void AdMediation::Register(AdFormat format, const std::vector<std::string>& units) {
    for (const std::string& id : units) {
        if (id.empty()) {
            continue;
        }
        Unit& unit = _units[{format, id}];
        unit.Format = format;
    }
}

void AdMediation::RegisterBannerUnits(const std::vector<std::string>& units) {
    Register(AdFormat::Banner, units);
}
void AdMediation::RegisterRewardedUnits(const std::vector<std::string>& units) {
    Register(AdFormat::Rewarded, units);
}
void AdMediation::RegisterInterstitialUnits(const std::vector<std::string>& units) {
    Register(AdFormat::Interstitial, units);
}

AdMediation::Unit* AdMediation::Find(const std::string& adUnitId, AdFormat format) {
    auto it = _units.find({format, adUnitId});
    return it == _units.end() ? nullptr : &it->second;
}

const AdMediation::Unit* AdMediation::Find(const std::string& adUnitId, AdFormat format) const {
    auto it = _units.find({format, adUnitId});
    return it == _units.end() ? nullptr : &it->second;
}

void AdMediation::RaiseLoaded(const std::string& adUnitId, AdFormat format) {
    switch (format) {
        case AdFormat::Banner:
            _events.OnBannerLoaded.Raise(adUnitId, static_cast<float>(_settings.BannerHeight));
            break;
        case AdFormat::Interstitial:
            _events.OnInterstitialLoaded.Raise(adUnitId);
            break;
        case AdFormat::Rewarded:
            _events.OnRewardedVideoLoaded.Raise(adUnitId);
            break;
    }
}

void AdMediation::RaiseLoadFailed(const std::string& adUnitId, AdFormat format, const std::string& error) {
    switch (format) {
        case AdFormat::Banner:
            _events.OnBannerFailed.Raise(adUnitId, error);
            break;
        case AdFormat::Interstitial:
            _events.OnInterstitialFailed.Raise(adUnitId, error);
            break;
        case AdFormat::Rewarded:
            _events.OnRewardedVideoFailed.Raise(adUnitId, error);
            break;
    }
}

// A failed interstitial show shares its event with a failed load, so a listener can tell the two
// apart by the error alone. Rewarded videos have an event of their own.
void AdMediation::RaiseShowFailed(const std::string& adUnitId, AdFormat format, const std::string& error) {
    if (format == AdFormat::Rewarded) {
        _events.OnRewardedVideoFailedToPlay.Raise(adUnitId, error);
    } else {
        _events.OnInterstitialFailed.Raise(adUnitId, error);
    }
}

// Banners have no expiry event, and Request arms no expiry timer for them.
void AdMediation::RaiseExpired(const std::string& adUnitId, AdFormat format) {
    if (format == AdFormat::Rewarded) {
        _events.OnRewardedVideoExpired.Raise(adUnitId);
    } else if (format == AdFormat::Interstitial) {
        _events.OnInterstitialExpired.Raise(adUnitId);
    }
}

// Starts a load, or answers from what the unit already holds. Every answer goes through the
// timeline, including immediate failures, which are queued with no delay.
void AdMediation::Request(const std::string& adUnitId, AdFormat format) {
    const auto failSoon = [this, adUnitId, format](const char* error) {
        _timeline.After(0.0, [this, adUnitId, format, error] { RaiseLoadFailed(adUnitId, format, error); });
    };
    if (!_initialized) {
        failSoon(errors::NotInitialized);
        return;
    }
    Unit* unit = Find(adUnitId, format);
    if (unit == nullptr) {
        failSoon(errors::UnitNotRegistered);
        return;
    }
    // An ad already loaded is announced again without a new load, and its expiry timer keeps
    // running from the first load.
    if (unit->State == UnitState::Ready) {
        _timeline.After(0.0, [this, adUnitId, format] { RaiseLoaded(adUnitId, format); });
        return;
    }
    if (unit->State != UnitState::Idle) {
        return;  // loading, or on screen: the answer to the first request serves this one too
    }
    unit->State = UnitState::Loading;
    // The callback below acts only if this number is still current. Each step in a unit's life
    // raises it: a request may take it from 4 to 5, the answer to 6, the show to 7 and the close
    // to 8.
    const std::uint64_t generation = ++unit->Generation;
    // A uniform point between the two limits: with 0.5 and 2.5 seconds, a draw of 0.25 gives 1
    // second.
    const double latency = _settings.LoadLatencyMin + (_settings.LoadLatencyMax - _settings.LoadLatencyMin) *
                                                          static_cast<double>(_random.Value());
    // The outcome is settled now and merely delivered later. The fill rate applies to requests
    // that passed the failure draw: with a failure rate of 0.1 and a fill rate of 0.8, 10% end in
    // a network error, 18% in no fill and 72% in an ad.
    const char* error = nullptr;
    if (Chance(_settings.FailureRate)) {
        error = errors::NetworkError;
    } else if (!Chance(_settings.FillRate)) {
        error = errors::NoFill;
    }
    _timeline.After(latency, [this, adUnitId, format, generation, error] {
        // The unit is looked up again by key instead of keeping a pointer to it across the delay.
        Unit* answered = Find(adUnitId, format);
        if (answered == nullptr || answered->Generation != generation) {
            return;
        }
        const std::uint64_t loadedGeneration = ++answered->Generation;
        if (error != nullptr) {
            // The state changes before the event, so a handler may request the unit again at once.
            answered->State = UnitState::Idle;
            RaiseLoadFailed(adUnitId, format, error);
            return;
        }
        answered->State = UnitState::Ready;
        if (format != AdFormat::Banner && _settings.Expiry > 0.0) {
            // The generation stops an old timer from expiring a newer ad. If this ad is shown and
            // another is loaded before the timer fires, the unit is ready again but its number has
            // moved on.
            _timeline.After(_settings.Expiry, [this, adUnitId, format, loadedGeneration] {
                Unit* expiring = Find(adUnitId, format);
                if (expiring != nullptr && expiring->Generation == loadedGeneration &&
                    expiring->State == UnitState::Ready) {
                    expiring->State = UnitState::Idle;
                    ++expiring->Generation;
                    RaiseExpired(adUnitId, format);
                }
            });
        }
        RaiseLoaded(adUnitId, format);
    });
}

void AdMediation::RequestInterstitialAd(const std::string& adUnitId, const std::string& keywords,
                                        const std::string& userDataKeywords) {
    (void)keywords;
    (void)userDataKeywords;
    Request(adUnitId, AdFormat::Interstitial);
}

void AdMediation::RequestRewardedVideo(const std::string& adUnitId,
                                       const std::vector<MediationSetting>& mediationSettings,
                                       const std::string& keywords, const std::string& userDataKeywords,
                                       double latitude, double longitude, const std::string& customerId) {
    (void)mediationSettings;
    (void)keywords;
    (void)userDataKeywords;
    (void)latitude;
    (void)longitude;
    (void)customerId;
    Request(adUnitId, AdFormat::Rewarded);
}

void AdMediation::RequestBanner(const std::string& adUnitId, BannerPosition position, AdSize maxSize) {
    // Requesting a banner that is already on screen does not move it: the position and size stored
    // below are read by ShowBanner when it puts a banner up.
    Request(adUnitId, AdFormat::Banner);
    if (Unit* unit = Find(adUnitId, AdFormat::Banner)) {
        unit->Position = position;
        unit->Size = maxSize;
    }
}

bool AdMediation::IsInterstitialReady(const std::string& adUnitId) const {
    const Unit* unit = Find(adUnitId, AdFormat::Interstitial);
    return unit != nullptr && unit->State == UnitState::Ready;
}

bool AdMediation::HasRewardedVideo(const std::string& adUnitId) const {
    const Unit* unit = Find(adUnitId, AdFormat::Rewarded);
    return unit != nullptr && unit->State == UnitState::Ready;
}

// Each impression gets a new serial number. The revenue, network, precision and ad group are
// filled in together or, when the draw fails, left at their defaults.
ImpressionData AdMediation::MakeImpression(const std::string& adUnitId, AdFormat format) {
    ImpressionData data;
    data.AdUnitId = adUnitId;
    data.Format = format;
    data.ImpressionId = "imp-" + std::to_string(++_impressionSerial);
    if (Chance(_settings.ImpressionDataRate)) {
        const RevenueRange range = RevenueOf(format);
        // For an interstitial, a draw of 0.5 gives 0.003 + 0.027 * 0.5 = 0.0165.
        data.PublisherRevenue = range.Min + (range.Max - range.Min) * static_cast<double>(_random.Value());
        data.NetworkName = Networks[_random.Range(0, static_cast<int>(std::size(Networks)))];
        data.Precision = Precisions[_random.Range(0, static_cast<int>(std::size(Precisions)))];
        data.AdGroupName = AdGroupOf(format);
    }
    return data;
}

// Checks that a show may start, spends the loaded ad and queues the opening. A show in progress is
// reported ahead of a missing ad, and either refusal leaves the unit as it was.
void AdMediation::Show(const std::string& adUnitId, AdFormat format) {
    Unit* unit = Find(adUnitId, format);
    const char* error = nullptr;
    if (_showPending || _showing) {
        error = errors::AlreadyShowing;
    } else if (unit == nullptr || unit->State != UnitState::Ready) {
        error = errors::NoAdReady;
    }
    if (error != nullptr) {
        _timeline.After(0.0, [this, adUnitId, format, error] { RaiseShowFailed(adUnitId, format, error); });
        return;
    }
    // Retires the expiry timer of the ad being spent.
    ++unit->Generation;
    if (Chance(_settings.FailureRate)) {
        // The ad is spent either way, as a broken creative is on a real network.
        unit->State = UnitState::Idle;
        _timeline.After(
            0.0, [this, adUnitId, format] { RaiseShowFailed(adUnitId, format, errors::PlaybackError); });
        return;
    }
    // A simulated hang: the ad is spent but no shown, failed or dismissed event follows. A caller
    // that waits for one needs its own timeout. _showPending stays false, so later shows are not
    // blocked.
    if (format == AdFormat::Interstitial && Chance(_settings.InterstitialHangRate)) {
        unit->State = UnitState::Idle;
        return;
    }
    unit->State = UnitState::Showing;
    // Covers the gap until the callback fills _showing; without it a second show could be accepted
    // in between.
    _showPending = true;
    _timeline.After(0.0, [this, adUnitId, format] {
        _showPending = false;
        // Identifies this show to its timers, which may fire after it has closed and another has
        // begun.
        const std::uint64_t serial = ++_showSerial;
        const double duration =
            format == AdFormat::Rewarded ? _settings.RewardedSeconds : _settings.InterstitialSeconds;
        _showing = ShowingAd{format, adUnitId, _timeline.Now(), duration, MakeImpression(adUnitId, format)};
        // Both reward quirks are drawn afresh for each show, so nothing carries over from the last
        // one. Interstitials skip the draws.
        _lateReward = format == AdFormat::Rewarded && Chance(_settings.LateRewardRate);
        _duplicateReward = format == AdFormat::Rewarded && Chance(_settings.DuplicateRewardRate);
        _timeline.After(duration, [this, serial] { CountdownEnded(serial); });
        if (format == AdFormat::Rewarded && Chance(_settings.EarlyCloseRate)) {
            // With a 30 second video this fires after 15 seconds, well before the reward is due.
            _timeline.After(duration * EarlyCloseFraction, [this, serial] { CloseEarlyIfStill(serial); });
        }
        // Copied because a handler of the shown event may close the ad, which empties _showing
        // before the impression is raised.
        const ImpressionData impression = _showing->Impression;
        if (format == AdFormat::Rewarded) {
            _events.OnRewardedVideoShown.Raise(adUnitId);
        } else {
            _events.OnInterstitialShown.Raise(adUnitId);
        }
        _events.OnImpressionTracked.Raise(adUnitId, impression);
    });
}

void AdMediation::ShowInterstitialAd(const std::string& adUnitId) {
    Show(adUnitId, AdFormat::Interstitial);
}

void AdMediation::ShowRewardedVideo(const std::string& adUnitId, const std::string& customData) {
    (void)customData;
    Show(adUnitId, AdFormat::Rewarded);
}

void AdMediation::PayReward(const std::string& adUnitId) {
    _events.OnRewardedVideoReceivedReward.Raise(adUnitId, RewardLabel, RewardAmount);
}

// Pays the reward at the end of the countdown, unless it was drawn as late, in which case
// FinishShow pays it after the close. The ad then stays up until it is closed, or closes here when
// AutoClose is set.
void AdMediation::CountdownEnded(std::uint64_t serial) {
    if (!_showing || serial != _showSerial) {
        return;  // the ad was closed before its countdown ended
    }
    if (_showing->Format == AdFormat::Rewarded && !_lateReward) {
        // A copy, since a reward handler may close the ad and the duplicate payment still needs
        // the id.
        const std::string unit = _showing->AdUnitId;
        PayReward(unit);
        if (_duplicateReward) {
            _timeline.After(DuplicateRewardGap, [this, unit] { PayReward(unit); });
        }
    }
    // Tested again because the reward handlers may already have closed this ad or started another.
    if (_settings.AutoClose && _showing && serial == _showSerial) {
        FinishShow();
    }
}

double AdMediation::SecondsLeft() const {
    if (!_showing) {
        return 0.0;
    }
    const double left = _showing->ShownAt + _showing->Duration - _timeline.Now();
    return left > 0.0 ? left : 0.0;
}

// An interstitial may be closed at any moment, a rewarded video once its countdown has run out.
bool AdMediation::CanClose() const {
    if (!_showing) {
        return false;
    }
    return _showing->Format != AdFormat::Rewarded || SecondsLeft() <= 0.0;
}

bool AdMediation::CloseShowingAd() {
    if (!CanClose()) {
        return false;
    }
    // A rewarded video closed in the same moment its countdown ends still pays first.
    _timeline.Tick();
    // The tick may already have closed the ad, through AutoClose or a handler; the call still
    // counts as a success.
    if (_showing) {
        FinishShow();
    }
    return true;
}

// Gives up a rewarded video during its countdown. Once the time is up this refuses, since the
// reward is then due and CloseShowingAd applies.
bool AdMediation::CloseShowingAdEarly() {
    if (!_showing || _showing->Format != AdFormat::Rewarded || SecondsLeft() <= 0.0) {
        return false;
    }
    // A video given up pays nothing, not even late.
    _lateReward = false;
    _duplicateReward = false;
    FinishShow();
    return true;
}

void AdMediation::CloseEarlyIfStill(std::uint64_t serial) {
    if (_showing && serial == _showSerial) {
        CloseShowingAdEarly();
    }
}

// Ends the current show; _showing must hold an ad. Any late reward is queued here, so it arrives
// after the closed event.
void AdMediation::FinishShow() {
    const ShowingAd shown = std::move(*_showing);
    // Emptied, and the unit set idle, before any event is raised, so a handler of the close can
    // request or show the next ad.
    _showing.reset();
    if (Unit* unit = Find(shown.AdUnitId, shown.Format)) {
        unit->State = UnitState::Idle;
        ++unit->Generation;
    }
    if (shown.Format == AdFormat::Rewarded) {
        if (_lateReward) {
            const std::string unit = shown.AdUnitId;
            _timeline.After(_settings.LateRewardDelay, [this, unit] { PayReward(unit); });
            if (_duplicateReward) {
                // With a delay of 2 seconds the payments come 2 and 2.25 seconds after the close.
                _timeline.After(_settings.LateRewardDelay + DuplicateRewardGap,
                                [this, unit] { PayReward(unit); });
            }
        }
        _events.OnRewardedVideoClosed.Raise(shown.AdUnitId);
    } else {
        _events.OnInterstitialDismissed.Raise(shown.AdUnitId);
    }
}

void AdMediation::ClickShowingAd() {
    if (!_showing) {
        return;
    }
    if (_showing->Format == AdFormat::Rewarded) {
        _events.OnRewardedVideoClicked.Raise(_showing->AdUnitId);
    } else {
        _events.OnInterstitialClicked.Raise(_showing->AdUnitId);
    }
}

// Shows or hides a banner. One banner is up at a time, so showing another replaces it, and hiding
// a unit that is not on screen does nothing. The unit stays ready throughout and can be shown
// again without a new load.
void AdMediation::ShowBanner(const std::string& adUnitId, bool show) {
    Unit* unit = Find(adUnitId, AdFormat::Banner);
    if (!show) {
        if (_bannerShown == adUnitId) {
            _bannerShown.clear();
        }
        return;
    }
    if (unit == nullptr || unit->State != UnitState::Ready || _bannerShown == adUnitId) {
        return;
    }
    _bannerShown = adUnitId;
    _bannerPosition = unit->Position;
    _bannerSize = unit->Size;
    _timeline.After(0.0, [this, adUnitId] {
        // No impression is counted if the banner was hidden or replaced before this callback ran.
        if (_bannerShown == adUnitId) {
            _events.OnImpressionTracked.Raise(adUnitId, MakeImpression(adUnitId, AdFormat::Banner));
        }
    });
}

void AdMediation::ClickBanner() {
    if (!_bannerShown.empty()) {
        _events.OnBannerClicked.Raise(_bannerShown);
    }
}

// Runs the callbacks that have come due. Loads, shows, rewards and expiries all wait on the
// timeline, so the owner has to call this regularly.
void AdMediation::Tick() {
    _timeline.Tick();
}

}  // namespace sdk::ads
