/*
 * Forwards the screens' reading and installing of settings to Kestro's world settings and keeps no
 * copy here; unset keys read as empty strings.
 */
#include "game/ui/ScreenSettings.h"

#include "game/framework/WorldSettings.h"

namespace zolvane {

const engine::BuildSettings& ScreenSettings() {
    return Kestro::WorldSettings();
}

void InstallScreenSettings(std::shared_ptr<const engine::BuildSettings> settings) {
    Kestro::InstallWorldSettings(std::move(settings));
}

std::string ScreenSetting(std::string_view key) {
    return ScreenSettings().Get(key, "");
}

}  // namespace zolvane
