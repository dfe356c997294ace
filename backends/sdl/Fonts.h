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

}  // namespace backends
