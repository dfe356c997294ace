#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/ads/AdMediation.h"
#include "sdk/ads/AdSettings.h"
#include "sdk/analytics/AnalyticsService.h"
#include "sdk/analytics/GameAnalyticsSdk.h"
#include "sdk/analytics/Outbox.h"
#include "sdk/analytics/ServiceSettings.h"
#include "sdk/analytics/SocialSdk.h"

namespace engine {
class BuildSettings;
class Random;
}  // namespace engine

namespace sdk {

// Every outside-service stand-in of a run, made from the build settings: the ad network and the
// three analytics services writing to the outbox in the data folder. The composition root owns
// one, hands the pieces to the game and adds ads::AdSdkHost and analytics::AnalyticsSdkHost to a
// scene object that lives for the run. `clock` is real time (the world's unscaled clock).
struct LocalServices {
    LocalServices(const engine::BuildSettings& settings, std::string_view settingsSource,
                  const std::filesystem::path& dataFolder, Timeline::Clock clock, engine::Random& random);

    ads::AdSettings AdConfig;
    analytics::ServiceSettings ServiceConfig;
    analytics::Outbox EventOutbox;
    ads::AdMediation AdNetwork;
    analytics::AnalyticsService Analytics;
    analytics::SocialSdk Social;
    analytics::GameAnalyticsSdk GameAnalytics;
    // Every settings and outbox problem, also written to the error log.
    std::vector<std::string> Errors;
};

}  // namespace sdk
