/*
 * Runs the banner, interstitial and rewarded ads of one mediation network and passes the results
 * to the game hooks, the pacing rules and Analytics. Connect stores the network and listens for
 * its initialization alone; when that event comes, InitAds picks the ad units and binds the
 * remaining events, and the first loads follow. Interstitials are tracked by a waiting flag with a
 * numbered timeout, so the game gets its turn back even if the ad does not start. A rewarded show
 * is kept in _show until its reward is paid or refused, playback fails, or a newer show replaces
 * it.
 */
#include "game/ads/VideoAdsMoPub.h"

#include <algorithm>

#include "engine/app/Application.h"
#include "engine/prefs/Preferences.h"
#include "engine/scene/World.h"
#include "engine/time/Time.h"
#include "game/ads/Analytics.h"
#include "game/flow/GameManager.h"
#include "game/framework/DebugOptions.h"
#include "game/framework/KestroCoroutine.h"
#include "game/framework/Log.h"
#include "sdk/ads/AdMediation.h"

namespace zolvane {

namespace {

// Read in both directions, so the names must stay unique. Unknown has no row and comes out as
// "unknown".
constexpr std::array<std::pair<RewardType, const char*>, 5> RewardedTypeToName = {{
    {RewardType::Skip, "Skip"},
    {RewardType::Gem, "250Gem"},
    {RewardType::RewardSkin, "WinReward_Skin"},
    {RewardType::RewardGift, "WinReward_Gift"},
    {RewardType::Hint, "Hint"},
}};

void D(const std::string& message) {
    Kestro::Log::D(VideoAdsMoPub::Tag, message);
}

const char* Bool(bool value) {
    return value ? "True" : "False";
}

ImpressionInfo ToInfo(const sdk::ads::ImpressionData& data) {
    return {data.PublisherRevenue, data.NetworkName, data.Precision, data.AdGroupName};
}

// The undo function holds a reference to the event, so the event must still exist when Unsubscribe
// runs the list. The id from Subscribe is what removes this handler again.
template <typename Event, typename Handler>
void Bind(Event& event, std::vector<std::function<void()>>& unsubscribe, Handler handler) {
    const int id = event.Subscribe(std::move(handler));
    unsubscribe.push_back([&event, id] { event.Unsubscribe(id); });
}

}  // namespace

std::string VideoAdsMoPub::GetTypeName(RewardType type) {
    for (const auto& [entry, name] : RewardedTypeToName) {
        if (entry == type) {
            return name;
        }
    }
    return "unknown";
}

RewardType VideoAdsMoPub::GetTypeFromAdId(const std::string& adName) {
    for (const auto& [entry, name] : RewardedTypeToName) {
        if (adName == name) {
            return entry;
        }
    }
    return RewardType::Unknown;
}

// Gives an empty string for a type without a row, such as Unknown.
std::string VideoAdsMoPub::UnitFor(RewardType type) const {
    for (const auto& [entry, unit] : _rewardedTypeToAdId) {
        if (entry == type) {
            return unit;
        }
    }
    return {};
}

// A show that has closed still counts as waiting, because its reward may arrive after the close
// event.
std::optional<RewardType> VideoAdsMoPub::ShowAwaitingReward() const {
    if (!_show) {
        return std::nullopt;
    }
    return _show->Purpose;
}

// A set _hooks goes before the GameManager instance. The result can be null, so callers check it.
IKestroGameHooks* VideoAdsMoPub::Hooks() const {
    return _hooks ? _hooks : static_cast<IKestroGameHooks*>(GameManager::Instance());
}

// Old subscriptions are dropped before the network pointer changes, so a second Connect leaves no
// handlers on the earlier network. A null network is accepted: the units are stored, nothing is
// bound, and the load methods send no request.
void VideoAdsMoPub::Connect(sdk::ads::AdMediation* network, const sdk::ads::AdUnitIds& units) {
    Unsubscribe();
    _network = network;
    _units = units;
    _bannerUnits = {units.Banner};
    _interstitialUnits = {units.Interstitial};
    _rewardedUnits = {units.Rewarded};
    _bannerUnitsTest = {units.BannerTest};
    _interstitialUnitsTest = {units.InterstitialTest};
    _rewardedUnitsTest = {units.RewardedTest};
    // Each purpose starts on the same live unit, so a unit id alone cannot tell what a video was
    // shown for.
    _rewardedTypeToAdId = {{{RewardType::Skip, _rewardedUnits[0]},
                            {RewardType::Gem, _rewardedUnits[0]},
                            {RewardType::RewardSkin, _rewardedUnits[0]},
                            {RewardType::RewardGift, _rewardedUnits[0]},
                            {RewardType::Hint, _rewardedUnits[0]}}};
    if (_network) {
        Bind(_network->Events().OnSdkInitialized, _unsubscribe,
             [this](const std::string& adId) { OnSdkInitialized(adId); });
    }
}

void VideoAdsMoPub::Unsubscribe() {
    for (const auto& undo : _unsubscribe) {
        undo();
    }
    // Without the clear, a later run, such as OnDestroy after a second Connect, would remove the
    // same handlers again.
    _unsubscribe.clear();
}

void VideoAdsMoPub::OnDestroy() {
    Unsubscribe();
}

void VideoAdsMoPub::OnSdkInitialized(const std::string& adId) {
    (void)adId;
    // InitAds goes first because it may swap in the test units that the loads below read. The
    // interstitial is requested at once, the rewarded video 0.5 s later and the banner after 1 s,
    // so the three requests do not start together.
    InitAds();
    LoadInterstitial();
    Kestro::KestroCoroutine::RunDelayed(this, 0.5f, [this] { LoadRewardedVideo(_rewardedUnits[0]); });
    Kestro::KestroCoroutine::RunDelayed(this, 1.0f, [this] { LoadBanner(); });
}

bool VideoAdsMoPub::IsUsingTestAds() {
    return Kestro::DebugOptions::Current().IsUsingTestAds();
}

void VideoAdsMoPub::InitAds() {
    if (!_network) {
        return;
    }
    const engine::Application& app = engine::World::Current().GetApplication();
    const bool developerBuild =
        app.InstallMode() == engine::AppInstallMode::DeveloperBuild || app.IsDeveloperBuild();
    // Both conditions are needed, so the debug option has no effect outside a developer build. The
    // per-purpose table must change along with the unit lists; otherwise UnitFor would return a
    // live id that was not registered.
    if (developerBuild && IsUsingTestAds()) {
        for (auto& entry : _rewardedTypeToAdId) {
            entry.second = _rewardedUnitsTest[0];
        }
        _bannerUnits = _bannerUnitsTest;
        _interstitialUnits = _interstitialUnitsTest;
        _rewardedUnits = _rewardedUnitsTest;
    }
    _network->RegisterBannerUnits(_bannerUnits);
    _network->RegisterRewardedUnits(_rewardedUnits);
    _network->RegisterInterstitialUnits(_interstitialUnits);

    sdk::ads::AdEvents& e = _network->Events();
    Bind(e.OnImpressionTracked, _unsubscribe,
         [this](const std::string& id, const sdk::ads::ImpressionData& data) { OnAdShown(id, data); });
    Bind(e.OnBannerLoaded, _unsubscribe, [this](const std::string& id, float h) { OnBannerReady(id, h); });
    Bind(e.OnBannerFailed, _unsubscribe,
         [this](const std::string& id, const std::string& error) { OnBannerFail(id, error); });
    Bind(e.OnBannerClicked, _unsubscribe, [this](const std::string& id) { OnBannerClicked(id); });
    Bind(e.OnRewardedVideoLoaded, _unsubscribe, [this](const std::string& id) { OnRewardedReady(id); });
    Bind(e.OnRewardedVideoShown, _unsubscribe, [this](const std::string& id) { OnRewardedShown(id); });
    Bind(e.OnRewardedVideoReceivedReward, _unsubscribe,
         [this](const std::string& id, const std::string& label, float amount) {
             OnRewardedComplete(id, label, amount);
         });
    Bind(e.OnRewardedVideoFailed, _unsubscribe,
         [this](const std::string& id, const std::string& error) { OnRewardedFailToShow(id, error, false); });
    // The last argument separates the two failure events in their shared handler: true, from the
    // failed-to-play event, also cancels the waiting show.
    Bind(e.OnRewardedVideoFailedToPlay, _unsubscribe,
         [this](const std::string& id, const std::string& error) { OnRewardedFailToShow(id, error, true); });
    Bind(e.OnRewardedVideoClicked, _unsubscribe, [this](const std::string& id) { OnRewardedClicked(id); });
    Bind(e.OnRewardedVideoClosed, _unsubscribe, [this](const std::string& id) { OnRewardedClosed(id); });
    Bind(e.OnRewardedVideoExpired, _unsubscribe, [this](const std::string& id) { OnRewardedExpired(id); });
    Bind(e.OnInterstitialLoaded, _unsubscribe, [this](const std::string& id) { OnInterstitialReady(id); });
    Bind(e.OnInterstitialShown, _unsubscribe, [this](const std::string& id) { OnInterstitialShown(id); });
    Bind(e.OnInterstitialFailed, _unsubscribe,
         [this](const std::string& id, const std::string& error) { OnInterstitialFail(id, error); });
    Bind(e.OnInterstitialExpired, _unsubscribe, [this](const std::string& id) { OnInterstitialExpired(id); });
    Bind(e.OnInterstitialClicked, _unsubscribe, [this](const std::string& id) { OnInterstitialClicked(id); });
    Bind(e.OnInterstitialDismissed, _unsubscribe,
         [this](const std::string& id) { OnInterstitialDismiss(id); });
}

// Won and lost games count alike toward the game limit.
void VideoAdsMoPub::GameEnded(bool won) {
    (void)won;
    _rules.GameEnded();
}

void VideoAdsMoPub::LevelStarted() {}

void VideoAdsMoPub::ChangeBannerStatus(bool load) {
    (void)load;
}

// Interstitials

void VideoAdsMoPub::LoadInterstitial() {
    D("Load Interstitial");
    if (!_network) {
        return;
    }
    // The return needs both the flag and a ready ad; a pending request that has not produced an ad
    // yet does not stop a new one.
    if (_isInterstitialRequested && _network->IsInterstitialReady(_interstitialUnits[0])) {
        D("Interstitial already loaded.");
        return;
    }
    _network->RequestInterstitialAd(_interstitialUnits[0], "", "");
    _isInterstitialRequested = true;
}

// True means an ad was handed to the network and OnInterstitialFinished will tell the game to go
// on; false promises no such call. The pacing rules are asked before the network, so a ready ad
// can still be refused. Without hooks the level counts as 0.
bool VideoAdsMoPub::ShowInterstitial() {
    D("Show Interstitial");
    IKestroGameHooks* hooks = Hooks();
    const int level = hooks ? hooks->GetCurrentLevel() : 0;
    if (!_rules.ShouldShowInterstitial(level)) {
        D("Not showing interstitial.");
        return false;
    }
    if (_network && _network->IsInterstitialReady(_interstitialUnits[0])) {
        D("Interstitial loaded. Showing.");
        // Set before the show call, so a shown or failed event raised during that call already
        // finds the game waiting.
        _awaitingInterstitial = true;
        // The number ties a timeout to its own show. If show 1 started in time and show 2 is now
        // waiting, the timer of show 1 holds 1 while _interstitialWait is 2, so it leaves show 2
        // alone.
        const int wait = ++_interstitialWait;
        _network->ShowInterstitialAd(_interstitialUnits[0]);
        Kestro::KestroCoroutine::RunDelayedRealtime(this, InterstitialShowTimeout, [this, wait] {
            if (_awaitingInterstitial && wait == _interstitialWait) {
                D("Interstitial did not start in time; going on without it.");
                HandBackInterstitial();
            }
        });
        return true;
    }
    D("Don't have interstitial video to show.");
    // An ad fetched here serves a later call; this one returns false either way.
    if (!_isInterstitialRequested) {
        D("Have not requested before, so fetching new interstitial.");
        LoadInterstitial();
        return false;
    }
    D("Already requested bg new interstitial.");
    return false;
}

void VideoAdsMoPub::OnInterstitialReady(const std::string&) {
    D("OnInterstitialReady");
    // The flag stands for an unanswered request, so a loaded ad clears it just as a failure does.
    _isInterstitialRequested = false;
}

// The flag is cleared before the hook runs, so an event or timeout that comes later, or from
// inside the hook, does not finish the same wait twice.
void VideoAdsMoPub::HandBackInterstitial() {
    _awaitingInterstitial = false;
    if (IKestroGameHooks* hooks = Hooks()) {
        hooks->OnInterstitialFinished();
    }
}

void VideoAdsMoPub::OnInterstitialShown(const std::string&) {
    D("OnInterstitialShown");
    // One that comes after its wait timed out finds the level built already.
    if (_awaitingInterstitial) {
        HandBackInterstitial();
    }
}

// Pacing time runs from the dismissal, so the length of the ad does not use up the delay before
// the next one.
void VideoAdsMoPub::OnInterstitialDismiss(const std::string&) {
    D("OnInterstitialDismiss");
    _rules.OnInterstitialWatched();
    Analytics::OnInterstitialDismissed();
    LoadInterstitial();
}

void VideoAdsMoPub::OnInterstitialFail(const std::string&, const std::string& error) {
    D("OnInterstitialFail: " + error);
    // Clearing the request lets a later ShowInterstitial fetch again; no retry is scheduled here.
    _isInterstitialRequested = false;
    // The game waits for the interstitial it was promised before it builds the level; one that
    // failed to play must not leave it waiting for ever.
    if (_awaitingInterstitial) {
        HandBackInterstitial();
    }
}

void VideoAdsMoPub::OnInterstitialExpired(const std::string&) {
    D("OnInterstitialExpired");
    LoadInterstitial();
}

void VideoAdsMoPub::OnInterstitialClicked(const std::string&) {
    D("OnInterstitialClicked");
    Analytics::OnInterstitialClicked();
}

// Rewarded videos

void VideoAdsMoPub::LoadRewardedVideo(const std::string& adId) {
    D("Load RewardedVideo " + adId);
    if (_network) {
        _network->RequestRewardedVideo(adId, {}, "", "", 99999.0, 99999.0, "");
    }
}

// Asking does not start a load; ShowRewarded does that when it finds no video.
bool VideoAdsMoPub::ShouldOfferRewardedVideo(RewardType type) {
    const std::string unit = UnitFor(type);
    const bool ready = _network && _network->HasRewardedVideo(unit);
    D(std::string("Has rewarded video?: ") + Bool(ready) + " " + GetTypeName(type) + " " + unit);
    return ready;
}

bool VideoAdsMoPub::ShouldOfferRewardedVideo(const std::string& adId) {
    const bool ready = _network && _network->HasRewardedVideo(adId);
    D(std::string("Has rewarded video?: ") + Bool(ready) + " " + adId);
    return ready;
}

// When no video is ready this requests one and returns false, leaving the earlier show and its
// purpose as they were. Otherwise the purpose is recorded before the network call, so events
// raised during that call find it.
bool VideoAdsMoPub::ShowRewarded(RewardType type) {
    D("ShowRewarded " + GetTypeName(type));
    const std::string unit = UnitFor(type);
    if (!_network || !_network->HasRewardedVideo(unit)) {
        D("Don't have rewarded video to show. " + GetTypeName(type) + " " + unit);
        LoadRewardedVideo(unit);
        return false;
    }
    D("Showing rewarded of type " + GetTypeName(type) + " " + unit + ".");
    // Kept apart from _show, which is emptied on payment, so click and impression reports can
    // still name the purpose after that.
    _lastRewardType = type;
    // A show closed without its reward is settled now: a reward that comes later cannot be told
    // from this show's and must not pay the old purpose.
    if (_show && _show->Closed) {
        D("Rewarded " + GetTypeName(_show->Purpose) + " closed without a reward; settled unpaid.");
    }
    // There is room for one show: a newer one replaces an older one even if that is still unpaid,
    // and the next reward event pays the new purpose.
    _show = RewardedShow{type};
    _network->ShowRewardedVideo(unit);
    return true;
}

void VideoAdsMoPub::OnRewardedReady(const std::string& adId) {
    D("OnRewardedReady " + adId);
    if (IKestroGameHooks* hooks = Hooks()) {
        hooks->OnRewardedReady(adId);
    }
}

void VideoAdsMoPub::OnRewardedShown(const std::string& adId) {
    D("OnRewardedShown " + adId);
    if (IKestroGameHooks* hooks = Hooks()) {
        hooks->OnRewardedShown();
    }
}

// The reward event, not the close event, is what pays. A show still open is paid however long it
// ran; a closed one is paid until more than LateRewardWindow seconds have passed. With ClosedAt at
// 100 and a reward at 104, the 4 s are accepted unless the window is shorter than that.
void VideoAdsMoPub::OnRewardedComplete(const std::string& adId, const std::string& label, float amount) {
    (void)label;
    (void)amount;
    D("OnRewardedComplete " + adId);
    if (!_show) {
        // A repeated reward event, or one for a show this run never made: paying it would pay twice.
        D("Reward with no show waiting for it, ignored. " + adId);
        return;
    }
    if (_show->Closed && engine::Time::UnscaledTimeSinceStart() - _show->ClosedAt > LateRewardWindow) {
        D("Reward long after its show closed, ignored. " + adId);
        _show.reset();
        return;
    }
    const RewardType type = _show->Purpose;
    // The purpose is copied and the show emptied before the hooks run: a repeated reward event
    // then finds nothing to pay, and a new show started from a hook is not wiped out.
    _show.reset();
    _rules.OnRewardedWatched();
    Analytics::OnRewardCompleted(GetTypeName(type));
    // The count of paid shows and the reward the hooks store are written in this frame, so the
    // preferences commit them together.
    if (engine::World* world = engine::World::TryCurrent()) {
        engine::Preferences& prefs = world->GetPreferences();
        // SaturatingAdd holds the count at the top of the int range instead of letting it
        // overflow.
        prefs.SetInt(PaidRewardsKey, engine::SaturatingAdd(prefs.GetInt(PaidRewardsKey, 0), 1));
    }
    if (IKestroGameHooks* hooks = Hooks()) {
        hooks->OnRewardedFinished(type);
    }
    LoadRewardedVideo(adId);
}

// Without playFailed the show stays, so its reward can still be paid while another video is being
// fetched. Each failure schedules one more load with no limit on tries, unlike the banner.
void VideoAdsMoPub::OnRewardedFailToShow(const std::string& adId, const std::string& error, bool playFailed) {
    D("OnRewardedFailToShow, will retry 10 sec later. " + adId + " " + error);
    // A video that never played will send no reward: its show waits no longer.
    if (playFailed) {
        _show.reset();
    }
    Kestro::KestroCoroutine::RunDelayed(this, RewardedRetryDelay, [this, adId] {
        D("Retrying to load previously failed rewarded. " + adId);
        LoadRewardedVideo(adId);
    });
}

void VideoAdsMoPub::OnRewardedClicked(const std::string& adId) {
    D("OnRewardedClicked " + adId);
    Analytics::OnRewardClicked(GetTypeName(_lastRewardType));
}

// Closing does not cancel the reward; it starts the time limit checked in OnRewardedComplete. A
// repeated close event keeps the first time, and a show already paid has no record left to mark.
// The reload happens in either case.
void VideoAdsMoPub::OnRewardedClosed(const std::string& adId) {
    D("OnRewardedClosed " + adId);
    if (_show && !_show->Closed) {
        _show->Closed = true;
        _show->ClosedAt = engine::Time::UnscaledTimeSinceStart();
    }
    LoadRewardedVideo(adId);
}

void VideoAdsMoPub::OnRewardedExpired(const std::string& adId) {
    D("OnRewardedExpired " + adId);
    if (IKestroGameHooks* hooks = Hooks()) {
        hooks->OnRewardedExpired(GetTypeFromAdId(adId));
    }
    LoadRewardedVideo(adId);
}

// Banner

void VideoAdsMoPub::LoadBanner() {
    D("Load Banner");
    if (_network) {
        _network->RequestBanner(_bannerUnits[0], sdk::ads::BannerPosition::BottomCenter, {320.0f, 50.0f});
    }
}

void VideoAdsMoPub::OnBannerReady(const std::string& adId, float height) {
    D("OnBannerReady");
    if (_network) {
        _network->ShowBanner(adId, true);
    }
    if (IKestroGameHooks* hooks = Hooks()) {
        hooks->OnBannerShown(height);
    }
    // A loaded banner gives the next run of failures its full number of retries again.
    _bannerTry = 0;
}

void VideoAdsMoPub::OnBannerFail(const std::string&, const std::string& error) {
    D("OnBannerFail: " + error);
    // Counts failures since the last loaded banner. With a limit of 3, the first three would each
    // schedule a load and the fourth would not.
    if (_bannerTry < MaxBannerTries) {
        ++_bannerTry;
        Kestro::KestroCoroutine::RunDelayed(this, BannerRetryDelay, [this] { LoadBanner(); });
    }
}

void VideoAdsMoPub::OnBannerClicked(const std::string&) {
    D("OnBannerClicked");
    Analytics::OnBannerClicked();
}

// Ids are compared with the units in force, which may be the test ones. A rewarded unit does not
// reveal the purpose, so the report takes it from the last show started.
void VideoAdsMoPub::OnAdShown(const std::string& adId, const sdk::ads::ImpressionData& data) {
    D("AdId: " + adId + "\nImpression Data: " + data.JsonRepresentation());
    if (adId == _bannerUnits[0]) {
        D("BannerShown");
        Analytics::OnBannerShown(ToInfo(data));
    } else if (adId == _interstitialUnits[0]) {
        D("InterstitialShown");
        Analytics::OnInterstitialShown(ToInfo(data));
    } else if (std::find(_rewardedUnits.begin(), _rewardedUnits.end(), adId) != _rewardedUnits.end()) {
        D("RewardedShown");
        Analytics::OnRewardedVideoShown(GetTypeName(_lastRewardType), ToInfo(data));
    } else {
        D("Unknown ad id shown.");
    }
}

}  // namespace zolvane
