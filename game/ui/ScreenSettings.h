#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/settings/BuildSettings.h"

namespace zolvane {

// The build settings the screens read: "StorePageUrl" (where a good rating sends the player) and
// "SupportEmail" (where feedback goes). The app installs the settings it loaded (file, environment
// and command line); without them the world's assets/settings.json is read on first use.
const engine::BuildSettings& ScreenSettings();
void InstallScreenSettings(std::shared_ptr<const engine::BuildSettings> settings);

// One setting, empty when it is not set.
std::string ScreenSetting(std::string_view key);

}  // namespace zolvane
