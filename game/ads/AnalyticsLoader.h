#pragma once

#include "engine/scene/World.h"
#include "game/ads/Analytics.h"
#include "game/framework/IKestroLoaderProcess.h"

namespace zolvane {

// Boot step: creates the "Analytics" object with the game's analytics hub, connected to the
// services installed for the world, and completes.
class AnalyticsLoader : public Kestro::IKestroLoaderProcess {
public:
    // The services the hub gets; the composition root installs them before the boot scene starts.
    static void InstallServices(engine::World& world, AnalyticsServices services);

    engine::Task<void> Run() override;
};

}  // namespace zolvane
