#pragma once

#include <filesystem>
#include <optional>

namespace desktop {

// The user's data folder for the game as SDL names it (on Linux
// ~/.local/share/Zolvane/Zolvane/), or nothing when SDL cannot name one. Needs no SDL_Init.
std::optional<std::filesystem::path> DesktopDataFolder();

}  // namespace desktop
