#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

struct DataFolderResult {
    // The folder, created when it was missing; empty when none could be used.
    std::filesystem::path Folder;
    // Where it came from: "--data-dir", "ZOLVANE_DATA_DIR" or "platform".
    std::string Source;
    // Empty on success.
    std::string Error;
    bool Ok() const { return Error.empty(); }
};

// The platform's user data folder, or nothing when it has none (desktop: zolvane_desktop's
// DesktopDataFolder).
using PlatformDataFolder = std::function<std::optional<std::filesystem::path>()>;

// Picks the folder for the player's data: the --data-dir value when given, else the
// ZOLVANE_DATA_DIR environment variable when set and not empty, else the platform's folder,
// and creates it. The first source present is the one used: a folder the player named that
// cannot be made is an error, not a reason to write somewhere else.
DataFolderResult ResolveDataFolder(std::optional<std::string_view> dataDirArgument,
                                   const PlatformDataFolder& platformFolder);

}  // namespace engine
