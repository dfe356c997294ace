#include "game/ads/Analytics.h"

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

void Analytics::Report(const std::string& name, const std::string& parameters) {
    Kestro::Log::D(Tag, "Sending " + name + ", " + parameters);
}

}  // namespace zolvane
