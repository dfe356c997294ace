/*
 * Turns design and progression events into a name and a JSON text and passes them to Take, which
 * refuses, queues or forwards them. Initialize must come first; it schedules one callback on the
 * timeline, and until a Tick runs it, accepted events wait in _waiting. After that they go
 * straight to the outbox. A true result means the event was accepted, not that it is on disk.
 */
#include "sdk/analytics/GameAnalyticsSdk.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/log/Logger.h"
#include "sdk/analytics/Outbox.h"

namespace sdk::analytics {

const char* ProgressionStatusName(ProgressionStatus status) {
    switch (status) {
        case ProgressionStatus::Start:
            return "Start";
        case ProgressionStatus::Complete:
            return "Complete";
        case ProgressionStatus::Fail:
            return "Fail";
    }
    return "Start";
}

GameAnalyticsSdk::GameAnalyticsSdk(Outbox& outbox, Timeline::Clock clock, const ServiceSettings& settings)
    : _outbox(outbox), _timeline(std::move(clock)), _settings(settings) {}

void GameAnalyticsSdk::Initialize() {
    if (_initializeCalled) {
        return;
    }
    _initializeCalled = true;
    // The callback captures this, so the object must stay at its address after Initialize. It
    // empties the queue in arrival order before later events can go directly to the outbox.
    _timeline.After(_settings.GameAnalyticsReadyDelay, [this] {
        _ready = true;
        for (Event& event : _waiting) {
            _outbox.Append(services::GameAnalytics, event.Name, std::move(event.Parameters));
        }
        _waiting.clear();
    });
}

bool GameAnalyticsSdk::Take(std::string name, std::string parameters) {
    if (!_initializeCalled) {
        if (!_warnedNotInitialized) {
            engine::Log().Warning("game-analytics SDK: events are dropped until Initialize has been called");
            _warnedNotInitialized = true;
        }
        return false;
    }
    // The limit counts bytes and, for a progression event, includes the status prefix: "Complete:"
    // uses 9 of the 256, leaving 247 for the progression.
    if (name.empty() || name.size() > MaxEventIdLength) {
        engine::Log().Error("game-analytics SDK: an event id must have 1 to 256 characters, \"" +
                            name.substr(0, 64) + "\" has " + std::to_string(name.size()) + "; event dropped");
        return false;
    }
    if (_ready) {
        _outbox.Append(services::GameAnalytics, name, std::move(parameters));
    } else {
        _waiting.push_back({std::move(name), std::move(parameters)});
    }
    return true;
}

bool GameAnalyticsSdk::NewDesignEvent(std::string_view eventId) {
    return Take(std::string(eventId), "{}");
}

bool GameAnalyticsSdk::NewDesignEvent(std::string_view eventId, float value) {
    nlohmann::json parameters = nlohmann::json::object();
    // The float widens to double, so 0.1f is written as 0.10000000149011612. NaN and infinity
    // become null, as JSON has no form for them.
    parameters["value"] = std::isfinite(value) ? nlohmann::json(value) : nlohmann::json(nullptr);
    return Take(std::string(eventId), parameters.dump());
}

bool GameAnalyticsSdk::NewProgressionEvent(ProgressionStatus status, std::string_view progression01) {
    const std::string statusName = ProgressionStatusName(status);
    nlohmann::ordered_json parameters;
    parameters["status"] = statusName;
    parameters["progression01"] = std::string(progression01);
    return Take(statusName + ":" + std::string(progression01),
                parameters.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

}  // namespace sdk::analytics
