#include "game/framework/WorldSettings.h"

#include "engine/scene/World.h"

namespace Kestro {

namespace {

struct SettingsStatics {
    std::shared_ptr<const engine::BuildSettings> Settings;
};

}  // namespace

const engine::BuildSettings& WorldSettings() {
    engine::World& world = engine::World::Current();
    SettingsStatics& statics = world.Statics<SettingsStatics>();
    if (!statics.Settings) {
        auto loaded = std::make_shared<engine::BuildSettings>();
        // A missing or broken file is logged by the loader; the readers then get the defaults.
        loaded->Load(world.GetResources());
        statics.Settings = std::move(loaded);
    }
    return *statics.Settings;
}

void InstallWorldSettings(std::shared_ptr<const engine::BuildSettings> settings) {
    engine::World::Current().Statics<SettingsStatics>().Settings = std::move(settings);
}

}  // namespace Kestro
