#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/routine/Task.h"
#include "sdk/analytics/EventParameters.h"
#include "sdk/analytics/ServiceSettings.h"
#include "sdk/common/Timeline.h"

namespace sdk::analytics {

class Outbox;

enum class DependencyStatus { Available, UnavailableDisabled, UnavailableMissing, UnavailableOther };

const char* DependencyStatusName(DependencyStatus status);

// The event-logging service stand-in. It must pass its dependency check (which takes the ready
// delay) before it takes events; until then, and when the check fails, every LogEvent returns
// false and nothing is recorded. Events it takes go to the outbox under "analytics".
class AnalyticsService {
public:
    // The service's predefined event and parameter names.
    static constexpr std::string_view EventLogin = "login";
    static constexpr std::string_view EventLevelStart = "level_start";
    static constexpr std::string_view EventLevelEnd = "level_end";
    static constexpr std::string_view ParameterLevel = "level";
    // Longer text values are cut to this many bytes, as the service does.
    static constexpr std::size_t MaxTextLength = 100;

    AnalyticsService(Outbox& outbox, Timeline::Clock clock, const ServiceSettings& settings);

    // Completes, at a Tick after the ready delay, with the status. Later calls report the same.
    void CheckAndFixDependencies(std::function<void(DependencyStatus)> done);
    // The same, awaitable on the engine's main thread.
    engine::Task<DependencyStatus> CheckAndFixDependenciesAsync();
    bool IsReady() const { return _ready; }

    // Each returns whether the event was recorded. A name or parameter name the service does not
    // take is refused with an error in the log.
    bool LogEvent(std::string_view name);
    bool LogEvent(std::string_view name, std::string_view parameterName, std::string_view value);
    bool LogEvent(std::string_view name, std::string_view parameterName, std::int64_t value);
    // An int is sent as the service's 64-bit integer (without this, a plain int literal would be
    // ambiguous between the integer and the double forms).
    bool LogEvent(std::string_view name, std::string_view parameterName, int value) {
        return LogEvent(name, parameterName, static_cast<std::int64_t>(value));
    }
    bool LogEvent(std::string_view name, std::string_view parameterName, double value);
    // Booleans are not a parameter type of the service: such parameters are left out.
    bool LogEvent(std::string_view name, const ParameterList& parameters);

    void Tick() { _timeline.Tick(); }

private:
    bool Accepts(std::string_view name, const ParameterList& parameters);

    Outbox& _outbox;
    Timeline _timeline;
    ServiceSettings _settings;
    bool _checking = false;
    bool _checked = false;
    bool _ready = false;
    bool _warnedNotReady = false;
    DependencyStatus _status = DependencyStatus::UnavailableOther;
    std::vector<std::function<void(DependencyStatus)>> _waiting;
};

}  // namespace sdk::analytics
