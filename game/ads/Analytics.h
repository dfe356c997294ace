#pragma once

#include <ctime>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/scene/Component.h"
#include "sdk/analytics/EventParameters.h"

namespace sdk::analytics {
class SocialSdk;
class GameAnalyticsSdk;
}  // namespace sdk::analytics

namespace zolvane {

// What an ad network reports with an impression; any part may be missing.
struct ImpressionInfo {
    std::optional<double> PublisherRevenue;
    std::optional<std::string> NetworkName;
    std::optional<std::string> Precision;
    std::optional<std::string> AdGroupName;
};

// An insertion-ordered parameter map: replacing a key's value keeps its place.
class ParamMap {
public:
    using Entry = std::pair<std::string, sdk::analytics::ParamValue>;
    ParamMap() = default;
    ParamMap(std::initializer_list<Entry> entries);
    void Set(const std::string& key, sdk::analytics::ParamValue value);
    const std::vector<Entry>& Entries() const { return _entries; }
    bool Empty() const { return _entries.empty(); }

private:
    std::vector<Entry> _entries;
};

// The outside SDKs the hub reports to directly; any may be missing. The analytics service is reached
// through the KestroFirebase component that Init finds.
struct AnalyticsServices {
    sdk::analytics::SocialSdk* Social = nullptr;
    sdk::analytics::GameAnalyticsSdk* GameAnalytics = nullptr;
};

// The game's one analytics hub. Reports go to the analytics service (through KestroFirebase), the
// social SDK's app events
// and the game-analytics SDK; events raised before the first two are ready wait in a queue, and a
// few stored counters raise milestone events.
class Analytics : public engine::Behaviour {
public:
    static constexpr const char* Tag = "Analytics";

    static constexpr const char* BannerClicked = "banner_click";
    static constexpr const char* BannerShown = "banner_impression";
    static constexpr const char* RewardedShown = "reward_type_impression";
    static constexpr const char* RewardedClick = "reward_type_click";
    static constexpr const char* RewardedComplete = "reward_type_complete";
    static constexpr const char* InterstitialShown = "interstitial_impression";
    static constexpr const char* InterstitialClick = "interstitial_click";
    static constexpr const char* InterstitialDismiss = "interstitial_dismiss";
    static constexpr const char* FirstLevelPassed = "FirstLevelPassed";
    static constexpr const char* ThirdLevelPassed = "ThirdLevelPassed";
    static constexpr const char* FifthLevelPassed = "Level5Passed";
    static constexpr const char* SeventhLevelPassed = "Level7Passed";
    static constexpr const char* TenthLevelPassed = "Level10Passed";
    static constexpr const char* TwentiethLevelPassed = "Level20Passed";
    static constexpr const char* FiftiethLevelPassed = "Level50Passed";
    static constexpr const char* LevelStarted = "LevelStarted";
    static constexpr const char* LevelPassed = "LevelPassed";
    static constexpr const char* LevelFailed = "LevelFailed";
    static constexpr const char* LevelStartConversion = "LevelStartCount";
    static constexpr const char* RetentionConversion = "RetentionD";
    static constexpr const char* RewardedConversion = "RewardedCount";
    static constexpr const char* InterstitialConversion = "InterstitialCount";
    static constexpr const char* WinRewardClaim = "WinRewardClaim";
    static constexpr const char* SkinUnlock = "SkinUnlock";
    static constexpr const char* RetentionDiffKey = "RetentionDDiff";
    static constexpr const char* Undo = "Undo";
    static constexpr const char* HintShown = "HintShown";
    static constexpr const char* HintPurchased = "HintPurchased";
    static constexpr const char* Rewind = "Rewind";

    // The local date and time, for the retention days; tests fix it. Empty: the system clock.
    using LocalClock = std::function<std::tm()>;
    static void SetLocalClock(LocalClock clock);

    // The composition root connects the services before the first frame; the social SDK starts
    // at this component's Start.
    void SetServices(AnalyticsServices services);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // At game-scene load: finds KestroFirebase, starts game analytics, the retention days, and the
    // queue check every 10 s.
    void Init();
    void CheckQueue();

    static void LogEvent(const std::string& name, bool addLevel = true);
    static void LogEvent(const std::string& name, const std::string& key, sdk::analytics::ParamValue value);
    static void LogEvent(const std::string& name, ParamMap map, bool addLevel);
    static void QueueLog(const std::string& name, std::optional<ParamMap> map);

    static void OnLevelStarted(int level);
    static void OnLevelPassed(int level);
    static void OnLevelFailed(int level, bool isRetry);

    static void OnRewardedVideoShown(const std::string& type, const ImpressionInfo& data);
    static void OnInterstitialShown(const ImpressionInfo& data);
    static void OnBannerShown(const ImpressionInfo& data);
    static void OnRewardClicked(const std::string& type);
    static void OnRewardCompleted(const std::string& type);
    static void OnInterstitialClicked();
    static void OnInterstitialDismissed();
    static void OnBannerClicked();

    static void OnWinRewardClaim(const std::string& src, const std::string& gift, int level);
    static void OnSkinUnlock(const std::string& src, const std::string& skinName, int level);

    // The player's help on the board, to the analytics service and as design events; each carries
    // the level. `moves`: the moves made so far on the board, the ones taken back included.
    static void OnUndo(int moves);
    static void OnHintPurchased();
    static void OnHintShown(int source, int target);
    static void OnRewind(int movesTakenBack);

    // Events waiting for the services.
    static std::size_t QueuedCount();

    // The text forms the services get.
    static sdk::analytics::ParameterList ToServiceParameters(const ParamMap& map);
    static sdk::analytics::ParameterList ToAppParameters(const ParamMap& map);
    static std::string ToGameAnalyticsString(const std::string& name, const ParamMap* map);

private:
    static bool ServiceReady();
    static bool SocialReady();
    static bool BothReady();
    static int CurrentLevel();
    static void OnVideoEvent(const std::string& name, ParamMap* extra, bool excludeService);
    static void SendImpression(const char* event, const std::string* rewardName, const ImpressionInfo& data);
    static void RaiseCounter(const char* key, std::initializer_list<int> milestones);
    static void SendDesign(const std::string& name, const ParamMap* map);
    static void ReportHelp(const char* name, ParamMap map);
    static void SendProgression(int status, int level);
    void ConvertRetention();
    void OnSocialReady();
};

}  // namespace zolvane
