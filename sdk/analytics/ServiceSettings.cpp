/*
 * Fills the services' settings from the build settings, with the struct's own initial values
 * passed as defaults, and checks event and parameter names against the analytics service's rule.
 * The two functions share no state.
 */
#include "sdk/analytics/ServiceSettings.h"

#include "sdk/common/SettingValues.h"

namespace sdk::analytics {

ServiceSettings ReadServiceSettings(const engine::BuildSettings& settings, std::string_view sourceName) {
    SettingValues values(settings, std::string(sourceName));
    ServiceSettings result;
    result.AnalyticsReadyDelay =
        values.Number(keys::AnalyticsReadyDelay, result.AnalyticsReadyDelay, 0.0, 600.0);
    result.AnalyticsAvailable = values.Flag(keys::AnalyticsAvailable, result.AnalyticsAvailable);
    result.SocialReadyDelay = values.Number(keys::SocialReadyDelay, result.SocialReadyDelay, 0.0, 600.0);
    result.GameAnalyticsReadyDelay =
        values.Number(keys::GameAnalyticsReadyDelay, result.GameAnalyticsReadyDelay, 0.0, 600.0);
    result.Errors = values.Errors();
    return result;
}

// Reports the first problem found and leaves *problem alone when the name is accepted. Length is
// counted in bytes, and the test for an empty name must come before name[0] is read.
bool IsServiceName(std::string_view name, std::string* problem) {
    constexpr std::size_t MaxLength = 40;
    // Plain ASCII ranges, so the bytes of accented UTF-8 letters are refused whatever the locale.
    const auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    std::string found;
    if (name.empty()) {
        found = "is empty";
    } else if (name.size() > MaxLength) {
        found = "is longer than 40 characters";
    } else if (!isLetter(name[0])) {
        found = "does not start with a letter";
    } else {
        for (std::size_t i = 0; i < name.size(); ++i) {
            const char c = name[i];
            if (!isLetter(c) && !(c >= '0' && c <= '9') && c != '_') {
                // Positions count from 1: in "level-up" the '-' at index 5 is reported as position
                // 6.
                found = "has a character other than a letter, a digit or '_' at position " +
                        std::to_string(i + 1);
                break;
            }
        }
    }
    if (found.empty()) {
        return true;
    }
    if (problem != nullptr) {
        *problem = found;
    }
    return false;
}

}  // namespace sdk::analytics
