#include "backends/sdl/Fonts.h"

#include <filesystem>

namespace backends {

namespace {

constexpr const char* SystemFontFolders[] = {
    "/usr/share/fonts/truetype/dejavu/",
    "/usr/share/fonts/TTF/",
    "/usr/share/fonts/dejavu/",
    "/usr/local/share/fonts/",
};

bool IsFile(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

}  // namespace

bool FindFonts(const std::string& overridePath, FontPaths& out, std::string& error) {
    if (!overridePath.empty()) {
        if (!IsFile(overridePath)) {
            error = "font file \"" + overridePath + "\" (FontPath setting) does not exist or is not a file";
            return false;
        }
        out.Regular = overridePath;
        std::string bold = overridePath;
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

}  // namespace backends
