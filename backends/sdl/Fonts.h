#pragma once

#include <string>

namespace backends {

struct FontPaths {
    std::string Regular;
    std::string Bold;
};

// The DejaVu Sans files: from overridePath when given (its bold is the same file unless a
// "-Bold" sibling exists), else from the usual system folders. On failure, error says where it
// looked and how to point at a font.
bool FindFonts(const std::string& overridePath, FontPaths& out, std::string& error);
// Whether `path` is a font file SDL_ttf can open; else `problem` says why ("does not exist or is
// not a file", "is not a font SDL_ttf can read: ...").
bool IsUsableFontFile(const std::string& path, std::string& problem);

// The system's DejaVu Sans Mono, for text in columns such as the debug console's log; empty when
// none is installed.
std::string FindMonospaceFont();

}  // namespace backends
