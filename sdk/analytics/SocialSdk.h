#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "sdk/analytics/EventParameters.h"
#include "sdk/analytics/ServiceSettings.h"
#include "sdk/common/Timeline.h"

namespace sdk::analytics {

class Outbox;

// The social network SDK's app events stand-in. Init completes after the ready delay; app events
// before that are refused. Taken events go to the outbox under "social"; a value to sum is kept
// as the parameter "_valueToSum".
class SocialSdk {
public:
    static constexpr std::string_view ValueToSumKey = "_valueToSum";
    static constexpr std::size_t MaxNameLength = 40;

    SocialSdk(Outbox& outbox, Timeline::Clock clock, const ServiceSettings& settings);

    // `onInitComplete` runs at the Tick that completes the start-up; a second Init while one is
    // running adds its action to the same start-up, one after it runs it at the next Tick.
    void Init(std::function<void()> onInitComplete);
    bool IsInitialized() const { return _initialized; }
    // Marks the start of an app session; sends nothing by itself.
    void ActivateApp();
    int ActivationCount() const { return _activations; }

    // Whether the event was taken. Names are 1 to 40 letters, digits, '_', '-' or spaces.
    bool LogAppEvent(std::string_view name, std::optional<float> valueToSum = std::nullopt,
                     const ParameterList& parameters = {});

    void Tick() { _timeline.Tick(); }

private:
    Outbox& _outbox;
    Timeline _timeline;
    ServiceSettings _settings;
    bool _initializing = false;
    bool _initialized = false;
    bool _warnedNotReady = false;
    int _activations = 0;
    std::vector<std::function<void()>> _waiting;
};

}  // namespace sdk::analytics
