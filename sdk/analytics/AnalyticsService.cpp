/*
 * Checks events and passes the accepted ones to the outbox as JSON. Nothing is accepted until
 * CheckAndFixDependencies has been called and its delayed check, run on the timeline, has ended as
 * Available. The LogEvent overloads all end in the one taking a ParameterList, which validates the
 * names through Accepts, converts the values and appends the result.
 */
#include "sdk/analytics/AnalyticsService.h"

#include <memory>

#include "engine/log/Logger.h"
#include "sdk/analytics/Outbox.h"

namespace sdk::analytics {

const char* DependencyStatusName(DependencyStatus status) {
    switch (status) {
        case DependencyStatus::Available:
            return "Available";
        case DependencyStatus::UnavailableDisabled:
            return "UnavailableDisabled";
        case DependencyStatus::UnavailableMissing:
            return "UnavailableMissing";
        case DependencyStatus::UnavailableOther:
            return "UnavailableOther";
    }
    return "UnavailableOther";
}

AnalyticsService::AnalyticsService(Outbox& outbox, Timeline::Clock clock, const ServiceSettings& settings)
    : _outbox(outbox), _timeline(std::move(clock)), _settings(settings) {}

void AnalyticsService::CheckAndFixDependencies(std::function<void(DependencyStatus)> done) {
    if (_checked) {
        const DependencyStatus status = _status;
        // A finished check is answered through the timeline too, with no delay and no second
        // check.
        _timeline.After(0.0, [done = std::move(done), status] { done(status); });
        return;
    }
    // Queued before the test below, so callers that arrive during a check share its result and are
    // answered in the order they called.
    _waiting.push_back(std::move(done));
    if (_checking) {
        return;
    }
    _checking = true;
    _timeline.After(_settings.AnalyticsReadyDelay, [this] {
        _checking = false;
        _checked = true;
        _status =
            _settings.AnalyticsAvailable ? DependencyStatus::Available : DependencyStatus::UnavailableMissing;
        // Set before the callbacks run, so a callback told Available can log events straight away.
        _ready = _status == DependencyStatus::Available;
        // The list is moved out first because a callback may call CheckAndFixDependencies again;
        // that call finds _checked set and leaves the list being walked alone.
        auto waiting = std::move(_waiting);
        _waiting.clear();
        for (auto& call : waiting) {
            call(_status);
        }
    });
}

engine::Task<DependencyStatus> AnalyticsService::CheckAndFixDependenciesAsync() {
    // Shared with the callback, which keeps the source alive after this method returns and until
    // the status arrives.
    auto source = std::make_shared<engine::TaskSource<DependencyStatus>>();
    CheckAndFixDependencies([source](DependencyStatus status) { source->SetResult(status); });
    return source->GetTask();
}

// Tests readiness, then the event name, then each parameter name, and stops at the first problem.
// One bad parameter name drops the whole event, not just that parameter.
bool AnalyticsService::Accepts(std::string_view name, const ParameterList& parameters) {
    if (!_ready) {
        // The warning appears once per service object, however many events are dropped; a bad name
        // is logged each time.
        if (!_warnedNotReady) {
            engine::Log().Warning(
                "analytics service: events are dropped until its dependency check has passed");
            _warnedNotReady = true;
        }
        return false;
    }
    std::string problem;
    if (!IsServiceName(name, &problem)) {
        engine::Log().Error("analytics service: event name \"" + std::string(name) + "\" " + problem +
                            "; event dropped");
        return false;
    }
    for (const EventParameter& parameter : parameters) {
        if (!IsServiceName(parameter.Name, &problem)) {
            engine::Log().Error("analytics service: event \"" + std::string(name) + "\": parameter name \"" +
                                parameter.Name + "\" " + problem + "; event dropped");
            return false;
        }
    }
    return true;
}

bool AnalyticsService::LogEvent(std::string_view name) {
    return LogEvent(name, ParameterList{});
}

bool AnalyticsService::LogEvent(std::string_view name, std::string_view parameterName,
                                std::string_view value) {
    return LogEvent(name, ParameterList{{std::string(parameterName), std::string(value)}});
}

bool AnalyticsService::LogEvent(std::string_view name, std::string_view parameterName, std::int64_t value) {
    return LogEvent(name, ParameterList{{std::string(parameterName), value}});
}

bool AnalyticsService::LogEvent(std::string_view name, std::string_view parameterName, double value) {
    return LogEvent(name, ParameterList{{std::string(parameterName), value}});
}

// True means the event was appended to the outbox, not that it has been delivered.
bool AnalyticsService::LogEvent(std::string_view name, const ParameterList& parameters) {
    if (!Accepts(name, parameters)) {
        return false;
    }
    // The service knows integers (64-bit), doubles and texts only.
    ParameterList sent;
    for (const EventParameter& parameter : parameters) {
        // A type added to the parameter variant needs its own branch here: a value that matches
        // none is left out without an error.
        std::visit(
            [&](const auto& value) {
                using T = std::decay_t<decltype(value)>;
                // Longer texts are cut to MaxTextLength, counted in bytes, and the event is still
                // sent.
                if constexpr (std::is_same_v<T, std::string>) {
                    sent.push_back({parameter.Name, value.substr(0, MaxTextLength)});
                } else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
                    // Widening keeps the float's exact value, so 0.1f is sent as about
                    // 0.100000001, not as 0.1.
                    sent.push_back({parameter.Name, static_cast<double>(value)});
                } else if constexpr (std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::int64_t>) {
                    sent.push_back({parameter.Name, static_cast<std::int64_t>(value)});
                }
            },
            parameter.Value);
    }
    _outbox.Append(services::Analytics, name, ParametersJson(sent));
    return true;
}

}  // namespace sdk::analytics
