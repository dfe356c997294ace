/*
 * Walks through three possible sources in one if/else chain, creates the folder that the first
 * non-empty one names, and returns it or an error text. An empty argument or variable counts as
 * absent, and the platform callback runs only when both of those gave nothing.
 */
#include "engine/prefs/DataFolder.h"

#include <cstdlib>
#include <system_error>

namespace fs = std::filesystem;

namespace engine {

DataFolderResult ResolveDataFolder(std::optional<std::string_view> dataDirArgument,
                                   const PlatformDataFolder& platformFolder) {
    DataFolderResult result;
    if (dataDirArgument && !dataDirArgument->empty()) {
        result.Folder = fs::path(std::string(*dataDirArgument));
        result.Source = "--data-dir";
    } else if (const char* env = std::getenv("ZOLVANE_DATA_DIR"); env != nullptr && env[0] != '\0') {
        result.Folder = fs::path(env);
        result.Source = "ZOLVANE_DATA_DIR";
    } else if (std::optional<fs::path> platform = platformFolder ? platformFolder() : std::nullopt;
               platform && !platform->empty()) {
        result.Folder = std::move(*platform);
        result.Source = "platform";
    } else {
        result.Error = "No data folder: no --data-dir, no ZOLVANE_DATA_DIR and no platform folder";
        return result;
    }
    std::error_code ec;
    fs::create_directories(result.Folder, ec);
    // A folder that already exists is no error here. On failure Folder is emptied, while Source
    // still names the choice that failed.
    if (ec || !fs::is_directory(result.Folder)) {
        result.Error = "Data folder " + result.Folder.string() + " (from " + result.Source +
                       ") cannot be made: " + (ec ? ec.message() : std::string("not a folder"));
        result.Folder.clear();
    }
    return result;
}

}  // namespace engine
