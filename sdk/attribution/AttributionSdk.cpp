/*
 * Reads the attribution key from the settings and hands out one instance per valid key, each
 * counting its connects and, given an outbox, adding a row for them.
 */
#include "sdk/attribution/AttributionSdk.h"

#include "engine/log/Logger.h"
#include "sdk/analytics/Outbox.h"
#include "sdk/common/SettingValues.h"

namespace sdk::attribution {

AttributionSettings ReadAttributionSettings(const engine::BuildSettings& settings,
                                            std::string_view sourceName) {
    SettingValues values(settings, std::string(sourceName));
    AttributionSettings result;
    result.ApiKey = values.AttributionKey(keys::ApiKey);
    result.Errors = values.Errors();
    return result;
}

void AttributionInstance::Connect() {
    ++_connects;
    if (_outbox) {
        _outbox->Append(AttributionSdk::Service, AttributionSdk::AppOpenEvent, "{}");
    }
}

AttributionInstance* AttributionSdk::GetInstance(std::string_view apiKey) {
    // Keys already held skip the check. A refused key is not stored, so asking again checks and
    // logs again.
    if (const auto it = _instances.find(apiKey); it != _instances.end()) {
        return it->second.get();
    }
    std::string problem;
    if (!IsAttributionKey(apiKey, &problem)) {
        engine::Log().Error("attribution SDK: the API key " + problem + "; no instance made");
        return nullptr;
    }
    // The map owns the instance; callers get a plain pointer that lasts as long as this SDK
    // object.
    auto [it, added] =
        _instances.emplace(std::string(apiKey), std::make_unique<AttributionInstance>(_outbox));
    (void)added;
    return it->second.get();
}

}  // namespace sdk::attribution
