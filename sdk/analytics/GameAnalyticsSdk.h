#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/analytics/ServiceSettings.h"
#include "sdk/common/Timeline.h"

namespace sdk::analytics {

class Outbox;

enum class ProgressionStatus { Start, Complete, Fail };

const char* ProgressionStatusName(ProgressionStatus status);

// The game-analytics SDK stand-in: design events and progression events. Events sent after
// Initialize but before it is ready wait and go out, in order, when it is; events before
// Initialize are refused, as the SDK refuses them. Rows go to the outbox under "game_analytics":
// a design event under its id with {"value": v} when it has one; a progression event under
// "Start:5" (status, ':', progression) with {"status": "Start", "progression01": "5"}.
class GameAnalyticsSdk {
public:
    static constexpr std::size_t MaxEventIdLength = 256;

    GameAnalyticsSdk(Outbox& outbox, Timeline::Clock clock, const ServiceSettings& settings);

    void Initialize();
    bool IsInitialized() const { return _ready; }

    // Whether the event was taken (sent, or waiting for the SDK to be ready).
    bool NewDesignEvent(std::string_view eventId);
    bool NewDesignEvent(std::string_view eventId, float value);
    bool NewProgressionEvent(ProgressionStatus status, std::string_view progression01);

    void Tick() { _timeline.Tick(); }

private:
    struct Event {
        std::string Name;
        std::string Parameters;
    };
    bool Take(std::string name, std::string parameters);

    Outbox& _outbox;
    Timeline _timeline;
    ServiceSettings _settings;
    bool _initializeCalled = false;
    bool _ready = false;
    bool _warnedNotInitialized = false;
    std::vector<Event> _waiting;
};

}  // namespace sdk::analytics
