#include "game/ads/Analytics.h"

#include "engine/log/Logger.h"
#include "game/framework/Log.h"

namespace zolvane {

void Analytics::Init() {}

void Analytics::OnLevelStarted(int level) {
    Report("LevelStarted", "[level, " + std::to_string(level) + "]");
}

void Analytics::OnLevelPassed(int level) {
    Report("LevelPassed", "[level, " + std::to_string(level) + "]");
}

void Analytics::OnLevelFailed(int level, bool isRetry) {
    Report("LevelFailed",
           "[level, " + std::to_string(level) + "], [retry, " + (isRetry ? "True" : "False") + "]");
}

void Analytics::OnWinRewardClaim(const std::string& src, const std::string& gift, int level) {
    (void)level;
    const std::string reward = src + "_" + gift;
    engine::Log().Info("Sending Analytics: WinRewardClaim: " + reward);
    Report("WinRewardClaim", "[reward, " + reward + "]");
}

void Analytics::OnSkinUnlock(const std::string& src, const std::string& skinName, int level) {
    engine::Log().Info("Sending Analytics: SkinUnlock: " + skinName);
    Report("SkinUnlock",
           "[skin_name, " + skinName + "], [level, " + std::to_string(level) + "], [trigger, " + src + "]");
}

void Analytics::Report(const std::string& name, const std::string& parameters) {
    Kestro::Log::D(Tag, "Sending " + name + ", " + parameters);
}

}  // namespace zolvane
