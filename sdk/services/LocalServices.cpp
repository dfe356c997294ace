/*
 * Reads each group of settings, builds the services from them around one shared outbox, then
 * gathers the settings errors and opens the outbox. A reported problem does not stop construction;
 * the caller finds it in Errors.
 */
#include "sdk/services/LocalServices.h"

#include "engine/log/Logger.h"

namespace sdk {

// Members are built in the header's order, not this list's. Each settings member must stay
// declared above the service that takes it, and EventOutbox, default-built, above the services
// that get a reference or pointer to it.
LocalServices::LocalServices(const engine::BuildSettings& settings, std::string_view settingsSource,
                             const std::filesystem::path& dataFolder, Timeline::Clock clock,
                             engine::Random& random, const std::filesystem::path& resourceRoot,
                             remoteconfig::RemoteConfig::Poster post)
    : AdConfig(ads::ReadAdSettings(settings, settingsSource)),
      ServiceConfig(analytics::ReadServiceSettings(settings, settingsSource)),
      AdNetwork(AdConfig.Network, clock, random),
      Analytics(EventOutbox, clock, ServiceConfig),
      Social(EventOutbox, clock, ServiceConfig),
      GameAnalytics(EventOutbox, clock, ServiceConfig),
      AttributionConfig(attribution::ReadAttributionSettings(settings, settingsSource)),
      Attribution(&EventOutbox),
      RemoteConfigConfig(remoteconfig::ReadRemoteConfigSettings(settings, settingsSource)),
      RemoteConfig(RemoteConfigConfig, resourceRoot, dataFolder, std::move(post)) {
    Errors = AdConfig.Errors;
    Errors.insert(Errors.end(), ServiceConfig.Errors.begin(), ServiceConfig.Errors.end());
    Errors.insert(Errors.end(), AttributionConfig.Errors.begin(), AttributionConfig.Errors.end());
    Errors.insert(Errors.end(), RemoteConfigConfig.Errors.begin(), RemoteConfigConfig.Errors.end());
    // Runs before the outbox is opened, so that its error, added below, is not logged twice.
    for (const std::string& error : Errors) {
        engine::Log().Error(error);
    }
    // Opening logs its own error; the events then wait in memory.
    if (!EventOutbox.Open(dataFolder)) {
        Errors.push_back(EventOutbox.LastError());
    }
}

}  // namespace sdk
