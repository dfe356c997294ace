#include "game/ui/ScreenSettings.h"

#include "engine/scene/World.h"

namespace zolvane {

namespace {

struct SettingsStatics {
    std::shared_ptr<const engine::BuildSettings> Settings;
};

}  // namespace

const engine::BuildSettings& ScreenSettings() {
    engine::World& world = engine::World::Current();
    SettingsStatics& statics = world.Statics<SettingsStatics>();
    if (!statics.Settings) {
        auto loaded = std::make_shared<engine::BuildSettings>();
        // A missing or broken file is logged by the loader; the screens then go without the links.
        loaded->Load(world.GetResources());
        statics.Settings = std::move(loaded);
    }
    return *statics.Settings;
}

void InstallScreenSettings(std::shared_ptr<const engine::BuildSettings> settings) {
    engine::World::Current().Statics<SettingsStatics>().Settings = std::move(settings);
}

std::string ScreenSetting(std::string_view key) {
    return ScreenSettings().Get(key, "");
}

}  // namespace zolvane
