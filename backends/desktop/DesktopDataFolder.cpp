/*
 * Copies the path SDL allocates into a std::filesystem::path, because SDL's own string has to go
 * back through SDL_free.
 */
#include "backends/desktop/DesktopDataFolder.h"

#include <SDL.h>

namespace desktop {

std::optional<std::filesystem::path> DesktopDataFolder() {
    char* path = SDL_GetPrefPath("Zolvane", "Zolvane");
    if (path == nullptr) {
        return std::nullopt;
    }
    std::filesystem::path result(path);
    SDL_free(path);
    return result;
}

}  // namespace desktop
