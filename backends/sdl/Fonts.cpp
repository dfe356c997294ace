/*
 * Looks for font files on disk and returns their paths. FindFonts uses the override when there is
 * one and otherwise takes the first match from a fixed folder list, which FindMonospaceFont
 * searches too. An override must open in SDL_ttf, while system files need only exist.
 */
#include "backends/sdl/Fonts.h"

#include <filesystem>

#include <SDL_ttf.h>

namespace backends {

namespace {

// Searched in order, so earlier folders win. File names are appended directly, hence the closing
// slashes.
constexpr const char* SystemFontFolders[] = {
    "/usr/share/fonts/truetype/dejavu/",
    "/usr/share/fonts/TTF/",
    "/usr/share/fonts/dejavu/",
    "/usr/local/share/fonts/",
};

// The error_code overload makes a failed lookup return false and not throw.
bool IsFile(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

}  // namespace

bool IsUsableFontFile(const std::string& path, std::string& problem) {
    if (!IsFile(path)) {
        problem = "does not exist or is not a file";
        return false;
    }
    // SDL_ttf counts its starts, so this probe leaves a running renderer's fonts alone.
    if (TTF_Init() != 0) {
        problem = std::string("cannot be tried: SDL_ttf failed to start: ") + TTF_GetError();
        return false;
    }
    TTF_Font* font = TTF_OpenFont(path.c_str(), 16);
    if (font == nullptr) {
        // The message is fetched before TTF_Quit shuts the library down.
        problem = std::string("is not a font SDL_ttf can read: ") + TTF_GetError();
    } else {
        TTF_CloseFont(font);
    }
    TTF_Quit();
    return font != nullptr;
}

bool FindFonts(const std::string& overridePath, FontPaths& out, std::string& error) {
    if (!overridePath.empty()) {
        std::string problem;
        // A bad override is an error; the system folders are not tried in its place.
        if (!IsUsableFontFile(overridePath, problem)) {
            error = "font file \"" + overridePath + "\" (FontPath setting) " + problem;
            return false;
        }
        out.Regular = overridePath;
        std::string bold = overridePath;
        // The last ".ttf" is used: "a/My.ttf" becomes "a/My-Bold.ttf". Without one the name stays
        // unchanged, and bold ends up as the regular file.
        const std::size_t dot = bold.rfind(".ttf");
        if (dot != std::string::npos) {
            bold.insert(dot, "-Bold");
        }
        out.Bold = IsFile(bold) ? bold : overridePath;
        return true;
    }
    std::string looked;
    for (const char* folder : SystemFontFolders) {
        const std::string regular = std::string(folder) + "DejaVuSans.ttf";
        looked += (looked.empty() ? "" : ", ") + regular;
        if (IsFile(regular)) {
            const std::string bold = std::string(folder) + "DejaVuSans-Bold.ttf";
            out.Regular = regular;
            out.Bold = IsFile(bold) ? bold : regular;
            return true;
        }
    }
    error =
        "no font found: looked for " + looked + "; install fonts-dejavu-core or set FontPath to a .ttf file";
    return false;
}

std::string FindMonospaceFont() {
    for (const char* folder : SystemFontFolders) {
        const std::string path = std::string(folder) + "DejaVuSansMono.ttf";
        if (IsFile(path)) {
            return path;
        }
    }
    return {};
}

}  // namespace backends
