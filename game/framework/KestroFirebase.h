#pragma once

#include <optional>
#include <string>

#include "engine/routine/Task.h"
#include "engine/scene/Component.h"
#include "game/framework/IKestroLoaderProcess.h"
#include "sdk/analytics/EventParameters.h"

namespace Kestro {

// Starts the analytics and remote-configuration service and forwards events to it once it is
// ready; until then (and for good when the service is unavailable) every event is dropped.
class KestroFirebase : public engine::Behaviour {
public:
    bool IsInit() const { return _isInit; }

    // Waits for the service's dependency check. Available: ready, with the login event sent.
    // Otherwise an error line names the status and the component stays not ready.
    engine::Task<void> Init();

    // Without a value the bare event; with a text, an int or a long, that one parameter. A value of
    // any other type (float, double, bool) sends nothing. Returns whether the service took it.
    bool LogEvent(const std::string& eventName, const std::optional<std::string>& paramName = std::nullopt,
                  const std::optional<sdk::analytics::ParamValue>& paramVal = std::nullopt);
    bool LogEvent(const std::string& eventName, const sdk::analytics::ParameterList& parameters);

private:
    bool _isInit = false;
};

// Boot step: creates "KestroFirebase" and waits for its Init. Never fails.
class FirebaseLoader : public IKestroLoaderProcess {
public:
    engine::Task<void> Run() override;
};

}  // namespace Kestro
