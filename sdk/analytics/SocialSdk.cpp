/*
 * App events pass a start-up gate and a name check, then go to the outbox as JSON. Init only
 * schedules the end of the start-up on the timeline, so nothing becomes ready until Tick is
 * called. Later Init calls either join the start-up under way or get a timeline action of their
 * own.
 */
#include "sdk/analytics/SocialSdk.h"

#include "engine/log/Logger.h"
#include "sdk/analytics/Outbox.h"

namespace sdk::analytics {
namespace {

bool IsAppEventName(std::string_view name) {
    // The empty test comes first because front() needs a character. A leading space or '-' is
    // refused though both may follow later: "-level" fails, "level-1" passes.
    if (name.empty() || name.size() > SocialSdk::MaxNameLength || name.front() == ' ' ||
        name.front() == '-') {
        return false;
    }
    for (const char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '_' || c == '-' || c == ' ';
        if (!ok) {
            return false;
        }
    }
    return true;
}

}  // namespace

SocialSdk::SocialSdk(Outbox& outbox, Timeline::Clock clock, const ServiceSettings& settings)
    : _outbox(outbox), _timeline(std::move(clock)), _settings(settings) {}

void SocialSdk::Init(std::function<void()> onInitComplete) {
    if (_initialized) {
        if (onInitComplete) {
            _timeline.After(0.0, std::move(onInitComplete));
        }
        return;
    }
    if (onInitComplete) {
        _waiting.push_back(std::move(onInitComplete));
    }
    if (_initializing) {
        return;
    }
    _initializing = true;
    _timeline.After(_settings.SocialReadyDelay, [this] {
        _initializing = false;
        _initialized = true;
        // The flags are set and the list emptied before the actions run, so an action can log
        // events, and one that calls Init again goes to the timeline instead of growing the list
        // being walked.
        auto waiting = std::move(_waiting);
        _waiting.clear();
        for (auto& call : waiting) {
            call();
        }
    });
}

void SocialSdk::ActivateApp() {
    if (_initialized) {
        ++_activations;
    }
}

bool SocialSdk::LogAppEvent(std::string_view name, std::optional<float> valueToSum,
                            const ParameterList& parameters) {
    if (!_initialized) {
        if (!_warnedNotReady) {
            engine::Log().Warning("social SDK: app events are dropped until it has initialised");
            _warnedNotReady = true;
        }
        return false;
    }
    if (!IsAppEventName(name)) {
        engine::Log().Error("social SDK: app event name \"" + std::string(name) +
                            "\" must be 1 to 40 letters, digits, '_', '-' or spaces; event dropped");
        return false;
    }
    ParameterList recorded = parameters;
    // Tests for presence, so a value of 0 is recorded too.
    if (valueToSum) {
        recorded.push_back({std::string(ValueToSumKey), *valueToSum});
    }
    _outbox.Append(services::Social, name, ParametersJson(recorded));
    return true;
}

}  // namespace sdk::analytics
