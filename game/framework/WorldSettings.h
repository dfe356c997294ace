#pragma once

#include <memory>

#include "engine/settings/BuildSettings.h"

namespace Kestro {

// The build settings of the current world's run, shared by every part that reads one (the screens'
// links, the debug allow-list). The session installs the settings it loaded (file, environment and
// command line); without them the world's assets/settings.json is read on first use.
const engine::BuildSettings& WorldSettings();
void InstallWorldSettings(std::shared_ptr<const engine::BuildSettings> settings);

}  // namespace Kestro
