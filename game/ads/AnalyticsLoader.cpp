/*
 * Carries the service pointers from the composition root to the hub: InstallServices parks them in
 * storage kept by the world, and Run later reads them from the current world for the component it
 * has just added.
 */
#include "game/ads/AnalyticsLoader.h"

#include "engine/scene/GameObject.h"

namespace zolvane {

namespace {

struct InstalledServices {
    AnalyticsServices Services;
};

}  // namespace

void AnalyticsLoader::InstallServices(engine::World& world, AnalyticsServices services) {
    world.Statics<InstalledServices>().Services = services;
}

engine::Task<void> AnalyticsLoader::Run() {
    engine::GameObject* object = engine::GameObject::Create("Analytics");
    Analytics* hub = object ? object->AddComponent<Analytics>() : nullptr;
    if (!hub) {
        return engine::Task<void>::FromError("AnalyticsLoader: the Analytics object could not be made");
    }
    hub->SetServices(engine::World::Current().Statics<InstalledServices>().Services);
    return engine::Task<void>::Completed();
}

}  // namespace zolvane
