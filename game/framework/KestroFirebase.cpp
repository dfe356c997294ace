/*
 * Brings up the analytics service at boot and passes events on to it. FirebaseLoader creates the
 * component and awaits Init, which sets _isInit once the dependency check reports Available. Both
 * LogEvent overloads test that flag and look the service up again on each call. An event sent too
 * early returns false and is not queued for later.
 */
#include "game/framework/KestroFirebase.h"

#include <exception>

#include "engine/log/Logger.h"
#include "engine/scene/GameObject.h"
#include "game/framework/KestroServices.h"
#include "sdk/analytics/AnalyticsService.h"

namespace Kestro {

using sdk::analytics::DependencyStatus;

engine::Task<void> KestroFirebase::Init() {
    sdk::analytics::AnalyticsService* service = KestroServices::Current().Analytics;
    if (!service) {
        // A run without outside services (a test keeping no data): nothing to start, nothing failed.
        engine::Log().Info("KestroFirebase: no analytics service in this run; events are not sent");
        co_return;
    }
    // The dependency check may finish after this component has been destroyed; the handle then
    // tests false and no member is touched.
    engine::Handle<KestroFirebase> self(this);
    const DependencyStatus status = co_await service->CheckAndFixDependenciesAsync();
    if (!self) {
        co_return;
    }
    if (status == DependencyStatus::Available) {
        // Set before the login event, which LogEvent would otherwise drop.
        _isInit = true;
        LogEvent(std::string(sdk::analytics::AnalyticsService::EventLogin));
        engine::Log().Info("Analytics service initialisation completed.");
    } else {
        engine::Log().Error(std::string("Analytics service could not start: dependency status ") +
                            sdk::analytics::DependencyStatusName(status));
    }
}

bool KestroFirebase::LogEvent(const std::string& eventName, const std::optional<std::string>& paramName,
                              const std::optional<sdk::analytics::ParamValue>& paramVal) {
    sdk::analytics::AnalyticsService* service = KestroServices::Current().Analytics;
    if (!_isInit || !service) {
        return false;
    }
    if (!paramVal) {
        return service->LogEvent(eventName);
    }
    // A value given without a name is sent under an empty name.
    const std::string name = paramName.value_or(std::string());
    if (const auto* text = std::get_if<std::string>(&*paramVal)) {
        return service->LogEvent(eventName, name, std::string_view(*text));
    }
    // Widened so that a 32-bit value reaches the service in the same form as a 64-bit one.
    if (const auto* number = std::get_if<std::int32_t>(&*paramVal)) {
        return service->LogEvent(eventName, name, static_cast<std::int64_t>(*number));
    }
    if (const auto* number = std::get_if<std::int64_t>(&*paramVal)) {
        return service->LogEvent(eventName, name, *number);
    }
    return false;
}

bool KestroFirebase::LogEvent(const std::string& eventName, const sdk::analytics::ParameterList& parameters) {
    sdk::analytics::AnalyticsService* service = KestroServices::Current().Analytics;
    if (!_isInit || !service) {
        return false;
    }
    return service->LogEvent(eventName, parameters);
}

engine::Task<void> FirebaseLoader::Run() {
    // A std::exception thrown while creating the object or in Init ends here as two log lines, so
    // whoever awaits this step sees it complete normally.
    try {
        auto* firebase = engine::GameObject::Create("KestroFirebase")->AddComponent<KestroFirebase>();
        co_await firebase->Init();
    } catch (const std::exception& error) {
        engine::Log().Info("=== Exception in FirebaseLoader ==");
        engine::Log().Error(error.what());
    }
}

}  // namespace Kestro
