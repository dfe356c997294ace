#pragma once

#include <string>

#include "engine/scene/World.h"

namespace sdk::analytics {
class AnalyticsService;
}
namespace sdk::remoteconfig {
class RemoteConfig;
}
namespace sdk::attribution {
class AttributionSdk;
class AttributionInstance;
}  // namespace sdk::attribution

namespace Kestro {

// The outside services the framework's components reach, one set per world. The composition root
// installs them before the boot scene starts; a run without them (tests that keep no data) leaves
// them empty, and the components then start without their service.
struct KestroServices {
    sdk::analytics::AnalyticsService* Analytics = nullptr;
    sdk::remoteconfig::RemoteConfig* RemoteConfig = nullptr;
    sdk::attribution::AttributionSdk* Attribution = nullptr;
    // The attribution SDK's API key, a build setting; empty when it is missing or malformed.
    std::string AttributionKey;

    // The attribution instance for the key, filled on first use and kept for the run.
    sdk::attribution::AttributionInstance* AttributionInstance = nullptr;

    static KestroServices& Of(engine::World& world) { return world.Statics<KestroServices>(); }
    static KestroServices& Current() { return Of(engine::World::Current()); }
};

}  // namespace Kestro
