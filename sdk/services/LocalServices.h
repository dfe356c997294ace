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
#include "sdk/attribution/AttributionSdk.h"
#include "sdk/remoteconfig/RemoteConfig.h"

namespace engine {
class BuildSettings;
class Random;
}  // namespace engine

namespace sdk {

// Every outside-service stand-in of a run, made from the build settings: the ad network and the
// three analytics services writing to the outbox in the data folder. The composition root owns
// one, hands the pieces to the game and adds ads::AdSdkHost and analytics::AnalyticsSdkHost to a
// scene object that lives for the run. `clock` is real time (the world's unscaled clock). The remote
// configuration reads resource addresses under `resourceRoot` and hands its results to the main
// thread through `post`; without one its fetches fail.
struct LocalServices {
    LocalServices(const engine::BuildSettings& settings, std::string_view settingsSource,
                  const std::filesystem::path& dataFolder, Timeline::Clock clock, engine::Random& random,
                  const std::filesystem::path& resourceRoot = {},
                  remoteconfig::RemoteConfig::Poster post = {});

    ads::AdSettings AdConfig;
    analytics::ServiceSettings ServiceConfig;
    analytics::Outbox EventOutbox;
    ads::AdMediation AdNetwork;
    analytics::AnalyticsService Analytics;
    analytics::SocialSdk Social;
    analytics::GameAnalyticsSdk GameAnalytics;
    attribution::AttributionSettings AttributionConfig;
    attribution::AttributionSdk Attribution;
    remoteconfig::RemoteConfigSettings RemoteConfigConfig;
    remoteconfig::RemoteConfig RemoteConfig;
    // Every settings and outbox problem, also written to the error log.
    std::vector<std::string> Errors;
};

}  // namespace sdk
