#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine {
class BuildSettings;
}

namespace sdk::analytics {

// How the local analytics services behave; seconds on the clock that drives them.
struct ServiceSettings {
    double AnalyticsReadyDelay = 1.0;      // the dependency check takes this long
    bool AnalyticsAvailable = true;        // false: the check reports the service unavailable
    double SocialReadyDelay = 0.5;         // Init until its completion
    double GameAnalyticsReadyDelay = 0.2;  // Initialize until events are sent
    std::vector<std::string> Errors;
};

namespace keys {
inline constexpr std::string_view AnalyticsReadyDelay = "AnalyticsReadyDelay";
inline constexpr std::string_view AnalyticsAvailable = "AnalyticsAvailable";
inline constexpr std::string_view SocialReadyDelay = "SocialSdkReadyDelay";
inline constexpr std::string_view GameAnalyticsReadyDelay = "GameAnalyticsReadyDelay";
}  // namespace keys

ServiceSettings ReadServiceSettings(const engine::BuildSettings& settings, std::string_view sourceName);

// Whether `name` is a name the analytics service takes for events and parameters: 1 to 40
// characters, letters, digits and '_', starting with a letter. Otherwise *problem says why.
bool IsServiceName(std::string_view name, std::string* problem);

}  // namespace sdk::analytics
