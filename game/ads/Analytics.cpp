/*
 * Sends game events to Firebase, the social SDK and GameAnalytics. The hub's state is one static
 * HubState, which Awake clears; SetServices has to fill it after that and before Start and Init
 * read it. LogEvent calls that take no map queue the event until Firebase and the social SDK are
 * both ready, and CheckQueue drains the queue, while level, reward and help events go at once to
 * the services that are ready. ParamMap carries the values and is converted to each service's
 * form. Counters and retention days are kept in the preferences.
 */
#include "game/ads/Analytics.h"

#include <chrono>

#include "engine/log/Logger.h"
#include "engine/prefs/Preferences.h"
#include "engine/scene/World.h"
#include "game/ads/VideoAdRules.h"
#include "game/flow/GameManager.h"
#include "game/framework/KestroCoroutine.h"
#include "game/framework/KestroFirebase.h"
#include "game/framework/Log.h"
#include "sdk/analytics/AnalyticsService.h"
#include "sdk/analytics/GameAnalyticsSdk.h"
#include "sdk/analytics/SocialSdk.h"

namespace zolvane {

namespace {

using sdk::analytics::EventParameter;
using sdk::analytics::ParameterList;
using sdk::analytics::ParamValue;

// An empty Map marks an event that goes out by name alone. Otherwise it holds the parameters as
// they were when the event was queued.
struct QueuedEvent {
    std::string Name;
    std::optional<ParamMap> Map;
};

// The hub's state for the running world: its services, whether Init found the analytics
// service, and the events waiting for the services. A new hub starts it over, as a new run does.
struct HubState {
    AnalyticsServices Services;
    engine::Handle<Kestro::KestroFirebase> Firebase;
    bool FollowUpPending = false;
    Analytics* Host = nullptr;
    std::deque<QueuedEvent> Queue;
    Analytics::LocalClock Clock;
};

// The static is built on first use and lives as long as the process, so it outlasts any single
// world or hub.
HubState& Hub() {
    static HubState state;
    return state;
}

// Gives null when no world is current, and callers then skip their work.
engine::Preferences* Prefs() {
    engine::World* world = engine::World::TryCurrent();
    return world ? &world->GetPreferences() : nullptr;
}

std::string ValueText(const ParamValue& value) {
    struct Visitor {
        std::string operator()(std::int32_t v) const { return std::to_string(v); }
        std::string operator()(std::int64_t v) const { return std::to_string(v); }
        std::string operator()(float v) const { return FormatNumber(v); }
        std::string operator()(double v) const { return FormatNumber(v); }
        std::string operator()(bool v) const { return v ? "True" : "False"; }
        std::string operator()(const std::string& v) const { return v; }
    };
    return std::visit(Visitor{}, value);
}

// Gives text for the log such as "[moves, 3], [level, 7]".
std::string JoinEntries(const ParamMap& map) {
    std::string text;
    for (const ParamMap::Entry& entry : map.Entries()) {
        if (!text.empty()) {
            text += ", ";
        }
        text += "[" + entry.first + ", " + ValueText(entry.second) + "]";
    }
    return text;
}

// Whole days from 1 January 2019 to the given local date; the time of day is the cut fraction.
int DaysSince2019(const std::tm& local) {
    using namespace std::chrono;
    // std::tm counts years from 1900 and months from 0. 1 February 2019 arrives as 119, 1, 1 and
    // gives 31.
    const sys_days date = year{local.tm_year + 1900} / month{static_cast<unsigned>(local.tm_mon + 1)} /
                          day{static_cast<unsigned>(local.tm_mday)};
    const sys_days origin = year{2019} / January / day{1};
    return static_cast<int>((date - origin).count());
}

std::tm LocalNow() {
    // A clock set through SetLocalClock replaces the system time, which lets a caller choose the
    // day that ConvertRetention sees.
    if (Hub().Clock) {
        return Hub().Clock();
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

}  // namespace

// Going through Set means that a key listed twice ends up once, with its last value.
ParamMap::ParamMap(std::initializer_list<Entry> entries) {
    for (const Entry& entry : entries) {
        Set(entry.first, entry.second);
    }
}

// A known key keeps its place and takes the new value; a new one goes to the end. The order
// matters because ToGameAnalyticsString writes values by position, without keys.
void ParamMap::Set(const std::string& key, ParamValue value) {
    for (Entry& entry : _entries) {
        if (entry.first == key) {
            entry.second = std::move(value);
            return;
        }
    }
    _entries.emplace_back(key, std::move(value));
}

void Analytics::SetLocalClock(LocalClock clock) {
    Hub().Clock = std::move(clock);
}

void Analytics::SetServices(AnalyticsServices services) {
    Hub().Services = services;
}

// Services set before this call are lost. The clock is left alone, so one set earlier stays in
// force.
void Analytics::Awake() {
    HubState& hub = Hub();
    hub.Services = {};
    hub.Firebase = {};
    hub.FollowUpPending = false;
    hub.Queue.clear();
    hub.Host = this;
}

void Analytics::OnDestroy() {
    HubState& hub = Hub();
    // When a newer hub has already run Awake, the state belongs to it, and the older hub must not
    // clear it.
    if (hub.Host == this) {
        hub.Services = {};
        hub.Firebase = {};
        hub.FollowUpPending = false;
        hub.Queue.clear();
        hub.Host = nullptr;
    }
}

void Analytics::Start() {
    sdk::analytics::SocialSdk* social = Hub().Services.Social;
    if (!social) {
        return;
    }
    if (social->IsInitialized()) {
        social->ActivateApp();
        CheckQueue();
        return;
    }
    // The queue is checked from the callback, once the SDK reports back.
    social->Init([this] { OnSocialReady(); });
}

void Analytics::OnSocialReady() {
    sdk::analytics::SocialSdk* social = Hub().Services.Social;
    // The answer can come late, when the services were cleared or another hub took over; this hub
    // then does nothing.
    if (!social || Hub().Host != this) {
        return;
    }
    social->ActivateApp();
    social->LogAppEvent("fb_mobile_activate_app");
    Kestro::Log::D(Tag, "Social SDK initialised.");
    CheckQueue();
}

void Analytics::Init() {
    HubState& hub = Hub();
    hub.Firebase = FindObjectOfType<Kestro::KestroFirebase>();
    if (hub.Services.GameAnalytics) {
        hub.Services.GameAnalytics->Initialize();
    }
    ConvertRetention();
    // Nothing here announces that Firebase has become ready, so events waiting for it depend on
    // repeated checks.
    Kestro::KestroCoroutine::RunRepeated(this, 1.0f, 10.0f, [this] { CheckQueue(); });
}

// Drains the queue in the order the events came in, once both services are ready. Otherwise, or
// when nothing is waiting, it arranges another check.
void Analytics::CheckQueue() {
    HubState& hub = Hub();
    if (BothReady() && !hub.Queue.empty()) {
        Kestro::Log::D(Tag, "Starting to process queue");
        while (!hub.Queue.empty()) {
            // The event is taken out before it is sent, so it is sent from its own copy and not
            // from the queue.
            QueuedEvent event = std::move(hub.Queue.front());
            hub.Queue.pop_front();
            if (event.Map) {
                // No level is added here: a queued event keeps the level of the moment it was
                // logged, not that of the moment it is sent.
                LogEvent(event.Name, std::move(*event.Map), false);
            } else {
                Kestro::Log::D(Tag, "Sending " + event.Name);
                if (ServiceReady()) {
                    hub.Firebase->LogEvent(event.Name);
                }
                if (SocialReady()) {
                    hub.Services.Social->LogAppEvent(event.Name);
                }
            }
        }
        return;
    }
    // CheckQueue is called from several places; the flag keeps them from piling up delayed checks,
    // as one is pending at most.
    if (!hub.FollowUpPending) {
        hub.FollowUpPending = true;
        Kestro::KestroCoroutine::RunDelayed(this, 2.0f, [this] {
            Hub().FollowUpPending = false;
            CheckQueue();
        });
    }
}

std::size_t Analytics::QueuedCount() {
    return Hub().Queue.size();
}

bool Analytics::ServiceReady() {
    const HubState& hub = Hub();
    return hub.Firebase && hub.Firebase->IsInit();
}

bool Analytics::SocialReady() {
    const HubState& hub = Hub();
    return hub.Services.Social && hub.Services.Social->IsInitialized();
}

bool Analytics::BothReady() {
    return ServiceReady() && SocialReady();
}

// Without a GameManager the level is reported as 0.
int Analytics::CurrentLevel() {
    GameManager* game = GameManager::Instance();
    return game ? game->GetCurrentLevel() : 0;
}

// Narrow numbers are widened: float becomes double and a 32-bit integer becomes a 64-bit one. A
// bool matches no branch and is left out of the list.
ParameterList Analytics::ToServiceParameters(const ParamMap& map) {
    ParameterList list;
    for (const ParamMap::Entry& entry : map.Entries()) {
        const ParamValue& value = entry.second;
        if (const auto* v = std::get_if<double>(&value)) {
            list.push_back({entry.first, *v});
        } else if (const auto* f = std::get_if<float>(&value)) {
            list.push_back({entry.first, static_cast<double>(*f)});
        } else if (const auto* s = std::get_if<std::string>(&value)) {
            list.push_back({entry.first, *s});
        } else if (const auto* l = std::get_if<std::int64_t>(&value)) {
            list.push_back({entry.first, *l});
        } else if (const auto* i = std::get_if<std::int32_t>(&value)) {
            list.push_back({entry.first, static_cast<std::int64_t>(*i)});
        }
    }
    return list;
}

// Values keep their own type here, unlike in ToServiceParameters.
ParameterList Analytics::ToAppParameters(const ParamMap& map) {
    ParameterList list;
    for (const ParamMap::Entry& entry : map.Entries()) {
        list.push_back({entry.first, entry.second});
    }
    return list;
}

// Only values are written, so "undo" with moves 3 and level 7 gives "undo:3:7". Reordering a
// caller's entries changes the meaning of each position.
std::string Analytics::ToGameAnalyticsString(const std::string& name, const ParamMap* map) {
    std::string text = name;
    if (map) {
        for (const ParamMap::Entry& entry : map->Entries()) {
            // Two appends: GCC 12 at -O3 warns falsely on ":" + std::string.
            text += ':';
            text += ValueText(entry.second);
        }
    }
    return text;
}

void Analytics::SendDesign(const std::string& name, const ParamMap* map) {
    if (sdk::analytics::GameAnalyticsSdk* ga = Hub().Services.GameAnalytics) {
        ga->NewDesignEvent(ToGameAnalyticsString(name, map));
    }
}

void Analytics::SendProgression(int status, int level) {
    if (sdk::analytics::GameAnalyticsSdk* ga = Hub().Services.GameAnalytics) {
        ga->NewProgressionEvent(static_cast<sdk::analytics::ProgressionStatus>(status),
                                std::to_string(level));
    }
}

// Sends at once and never queues: a service that is not ready misses the event. Callers that must
// wait check BothReady first or go through the queue.
void Analytics::LogEvent(const std::string& name, ParamMap map, bool addLevel) {
    HubState& hub = Hub();
    if (addLevel) {
        // Replaces a "level" the caller may have put in the map.
        map.Set("level", CurrentLevel());
    }
    Kestro::Log::D(Tag, "Sending " + name + ", " + JoinEntries(map));
    if (ServiceReady()) {
        hub.Firebase->LogEvent(name, ToServiceParameters(map));
    }
    if (SocialReady()) {
        hub.Services.Social->LogAppEvent(name, std::nullopt, ToAppParameters(map));
    }
    SendDesign(name, &map);
}

void Analytics::LogEvent(const std::string& name, bool addLevel) {
    HubState& hub = Hub();
    if (BothReady()) {
        if (addLevel) {
            // Passes through the overload with one key, which sets "level" again to the same
            // entry, so it is sent once.
            LogEvent(name, "level", CurrentLevel());
            return;
        }
        Kestro::Log::D(Tag, "Sending: " + name);
        hub.Services.Social->LogAppEvent(name);
        hub.Firebase->LogEvent(name);
        SendDesign(name, nullptr);
        return;
    }
    // The level is read now, because the player may be on another one when the queue is drained.
    if (addLevel) {
        hub.Queue.push_back({name, ParamMap{{"level", CurrentLevel()}}});
    } else {
        hub.Queue.push_back({name, std::nullopt});
    }
}

void Analytics::LogEvent(const std::string& name, const std::string& key, ParamValue value) {
    ParamMap map;
    map.Set(key, std::move(value));
    map.Set("level", CurrentLevel());
    if (BothReady()) {
        LogEvent(name, std::move(map), false);
        return;
    }
    Kestro::Log::D(
        Tag, name + " is queued: the social SDK or the analytics service is not initialised yet.\n" +
                 std::string(SocialReady() ? "True" : "False") + " " + (ServiceReady() ? "True" : "False"));
    Hub().Queue.push_back({name, std::move(map)});
}

// Queues even when the services are ready, so the event waits for the next CheckQueue. No level is
// added.
void Analytics::QueueLog(const std::string& name, std::optional<ParamMap> map) {
    Hub().Queue.push_back({name, std::move(map)});
}

// Adds the current level to the caller's own map when there is one. excludeService leaves out
// Firebase alone; the social SDK and GameAnalytics are still tried.
void Analytics::OnVideoEvent(const std::string& name, ParamMap* extra, bool excludeService) {
    HubState& hub = Hub();
    ParamMap fresh;
    ParamMap& params = extra ? *extra : fresh;
    params.Set("level", CurrentLevel());
    if (hub.Firebase && !excludeService) {
        hub.Firebase->LogEvent(name, ToServiceParameters(params));
    }
    if (SocialReady()) {
        hub.Services.Social->LogAppEvent(name, 1.0f, ToAppParameters(params));
    }
    // Passing extra and not params means that an event without a map goes to GameAnalytics as its
    // bare name, while a given map includes the level set above.
    SendDesign(name, extra);
}

// Counts one more use under the key and logs an event when the new count is a milestone. With {1,
// 2, 3, 5}, the third use logs the key followed by "3", and the fourth is just counted.
void Analytics::RaiseCounter(const char* key, std::initializer_list<int> milestones) {
    engine::Preferences* prefs = Prefs();
    if (!prefs) {
        return;
    }
    const int count = engine::SaturatingAdd(prefs->GetInt(key, 0), 1);
    // The count is stored before any event is logged and on every call, milestone or not.
    prefs->SetInt(key, count);
    for (int milestone : milestones) {
        if (count == milestone) {
            LogEvent(std::string(key) + std::to_string(count), true);
        }
    }
}

void Analytics::SendImpression(const char* event, const std::string* rewardName, const ImpressionInfo& data) {
    ParamMap map;
    if (rewardName) {
        map.Set("reward_name", *rewardName);
    }
    map.Set("revenue", data.PublisherRevenue.value_or(-1.0));
    map.Set("network_name", data.NetworkName.value_or("empty"));
    map.Set("precision", data.Precision.value_or("empty"));
    map.Set("ad_group_name", data.AdGroupName.value_or("empty"));
    OnVideoEvent(event, &map, false);
}

void Analytics::OnRewardedVideoShown(const std::string& type, const ImpressionInfo& data) {
    SendImpression(RewardedShown, &type, data);
    // Counted after the impression is sent, so a milestone event follows the impression that
    // caused it.
    RaiseCounter(RewardedConversion, {1, 2, 3, 5});
}

void Analytics::OnInterstitialShown(const ImpressionInfo& data) {
    SendImpression(InterstitialShown, nullptr, data);
    RaiseCounter(InterstitialConversion, {5, 10, 25});
}

void Analytics::OnBannerShown(const ImpressionInfo& data) {
    SendImpression(BannerShown, nullptr, data);
}

void Analytics::OnRewardClicked(const std::string& type) {
    ParamMap map{{"reward_name", type}};
    OnVideoEvent(RewardedClick, &map, true);
}

void Analytics::OnRewardCompleted(const std::string& type) {
    ParamMap map{{"reward_name", type}};
    OnVideoEvent(RewardedComplete, &map, true);
}

void Analytics::OnInterstitialClicked() {
    OnVideoEvent(InterstitialClick, nullptr, true);
}

void Analytics::OnInterstitialDismissed() {
    OnVideoEvent(InterstitialDismiss, nullptr, true);
}

void Analytics::OnBannerClicked() {
    OnVideoEvent(BannerClicked, nullptr, true);
}

void Analytics::OnLevelStarted(int level) {
    HubState& hub = Hub();
    Kestro::Log::D(Tag, "Sending: OnLevelStarted: " + std::to_string(level));
    // Uses the level passed in, whereas the milestone event from RaiseCounter below takes its
    // level from CurrentLevel.
    const ParamMap map{{"level", level}};
    if (ServiceReady()) {
        hub.Firebase->LogEvent(std::string(sdk::analytics::AnalyticsService::EventLevelStart),
                               ToServiceParameters(map));
    }
    if (SocialReady()) {
        hub.Services.Social->LogAppEvent(LevelStarted, std::nullopt, ToAppParameters(map));
    }
    SendProgression(static_cast<int>(sdk::analytics::ProgressionStatus::Start), level);
    RaiseCounter(LevelStartConversion, {5, 10, 25, 50});
}

void Analytics::OnLevelPassed(int level) {
    HubState& hub = Hub();
    Kestro::Log::D(Tag, "Sending: OnLevelPassed: " + std::to_string(level));
    if (ServiceReady()) {
        hub.Firebase->LogEvent(std::string(sdk::analytics::AnalyticsService::EventLevelEnd),
                               std::string("level"), level);
    }
    if (SocialReady()) {
        hub.Services.Social->LogAppEvent(LevelPassed, std::nullopt,
                                         ToAppParameters(ParamMap{{"level", level}}));
        // The social SDK gets a second event for the same level, with the number under "fb_level".
        hub.Services.Social->LogAppEvent("fb_mobile_level_achieved", std::nullopt,
                                         ToAppParameters(ParamMap{{"fb_level", level}}));
    }
    SendProgression(static_cast<int>(sdk::analytics::ProgressionStatus::Complete), level);
    // Levels count from 0 here, so 0 is the first level and 49 the fiftieth. Nothing records that
    // a milestone was sent: passing the level again logs it again.
    static const std::pair<int, const char*> milestones[] = {
        {0, FirstLevelPassed}, {2, ThirdLevelPassed},      {4, FifthLevelPassed},     {6, SeventhLevelPassed},
        {9, TenthLevelPassed}, {19, TwentiethLevelPassed}, {49, FiftiethLevelPassed},
    };
    for (const auto& [at, name] : milestones) {
        if (at == level) {
            LogEvent(name, true);
        }
    }
}

void Analytics::OnLevelFailed(int level, bool isRetry) {
    HubState& hub = Hub();
    Kestro::Log::D(Tag, "Sending: OnLevelFailed: " + std::to_string(level));
    const ParamMap map{{"level", level}, {"reason", std::string(isRetry ? "retry" : "fail")}};
    if (ServiceReady()) {
        hub.Firebase->LogEvent("level_failed", ToServiceParameters(map));
    }
    if (SocialReady()) {
        hub.Services.Social->LogAppEvent(LevelFailed, std::nullopt, ToAppParameters(map));
    }
    SendProgression(static_cast<int>(sdk::analytics::ProgressionStatus::Fail), level);
}

// Stores the day of the first run, then logs one event for each of days 1 to 3 after it. With a
// first day of 2600, a start on day 2602 gives a difference of 2 and the event name ends in "2".
void Analytics::ConvertRetention() {
    engine::Preferences* prefs = Prefs();
    if (!prefs) {
        return;
    }
    const int today = DaysSince2019(LocalNow());
    const int first = prefs->GetInt(RetentionConversion, -1);
    // -1 means that no first day is stored yet; this run becomes day 0 and logs nothing.
    if (first == -1) {
        prefs->SetInt(RetentionConversion, today);
        return;
    }
    const int diff = today - first;
    // The last difference handled is remembered, so further starts on the same day log nothing.
    if (prefs->GetInt(RetentionDiffKey, -1) == diff) {
        return;
    }
    prefs->SetInt(RetentionDiffKey, diff);
    // The difference was stored already, so days outside the range, including a negative one after
    // the clock is set back, are remembered but not logged.
    if (diff < 1 || diff > 3) {
        return;
    }
    const std::string name = RetentionConversion + std::to_string(diff);
    if (BothReady()) {
        LogEvent(name, true);
    } else {
        Hub().Queue.push_back({name, std::nullopt});
    }
}

void Analytics::OnWinRewardClaim(const std::string& src, const std::string& gift, int level) {
    (void)level;
    HubState& hub = Hub();
    // The two parts become one value, so src "chest" and gift "coins" are reported as
    // "chest_coins".
    const std::string reward = src + "_" + gift;
    engine::Log().Info("Sending Analytics: WinRewardClaim: " + reward);
    const ParamMap map{{"reward", reward}};
    if (ServiceReady()) {
        hub.Firebase->LogEvent(WinRewardClaim, ToServiceParameters(map));
    }
    if (SocialReady()) {
        hub.Services.Social->LogAppEvent(WinRewardClaim, std::nullopt, ToAppParameters(map));
    }
    SendDesign(WinRewardClaim, &map);
}

void Analytics::OnSkinUnlock(const std::string& src, const std::string& skinName, int level) {
    HubState& hub = Hub();
    engine::Log().Info("Sending Analytics: SkinUnlock: " + skinName);
    const ParamMap map{{"skin_name", skinName}, {"level", level}, {"trigger", src}};
    if (ServiceReady()) {
        hub.Firebase->LogEvent(SkinUnlock, ToServiceParameters(map));
    }
    if (SocialReady()) {
        hub.Services.Social->LogAppEvent(SkinUnlock, std::nullopt, ToAppParameters(map));
    }
    SendDesign(SkinUnlock, &map);
}

// Goes to Firebase, if ready, and to GameAnalytics, but not to the social SDK, and is not queued.
// The level is set last, so it follows the caller's values unless they already include one.
void Analytics::ReportHelp(const char* name, ParamMap map) {
    map.Set("level", CurrentLevel());
    engine::Log().Info(std::string("Sending Analytics: ") + name + ", " + JoinEntries(map));
    if (ServiceReady()) {
        Hub().Firebase->LogEvent(name, ToServiceParameters(map));
    }
    SendDesign(name, &map);
}

void Analytics::OnUndo(int moves) {
    ReportHelp(Undo, ParamMap{{"moves", moves}});
}

void Analytics::OnHintPurchased() {
    ReportHelp(HintPurchased, ParamMap{});
}

void Analytics::OnHintShown(int source, int target) {
    ReportHelp(HintShown, ParamMap{{"source", source}, {"target", target}});
}

void Analytics::OnRewind(int movesTakenBack) {
    ReportHelp(Rewind, ParamMap{{"moves", movesTakenBack}});
}

}  // namespace zolvane
