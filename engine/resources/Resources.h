#pragma once

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct TextResource {
    std::string Text;
    // Empty on success; otherwise names the resource, the file tried and the problem.
    std::string Error;
    bool Ok() const { return Error.empty(); }
};

struct ResourceRecord {
    // The file name without its extension, e.g. "Classic" for SkinData/Hoops/Classic.json.
    std::string Name;
    std::string Text;
};

struct ResourceFolder {
    std::vector<ResourceRecord> Records;
    std::string Error;
    bool Ok() const { return Error.empty(); }
};

// Every game file is read through here, by a resource path relative to the root folder: segments
// separated by '/', no "." or ".." segments, not absolute. Resource names come from content, so
// a path that could leave the root is refused rather than resolved.
class Resources {
public:
    // The root is ZOLVANE_ASSETS if set, else the assets/ folder next to the executable if it
    // exists, else the source tree's assets/ folder.
    Resources();

    const std::filesystem::path& Root() const { return _root; }
    void SetRoot(std::filesystem::path root) { _root = std::move(root); }

    // A path without an extension in its last segment means a .json file: "Levels" is
    // Levels.json, "SkinData/Hoops/Classic" is SkinData/Hoops/Classic.json.
    // A file larger than maxBytes is refused unread.
    TextResource LoadText(std::string_view path,
                          std::uintmax_t maxBytes = std::numeric_limits<std::uintmax_t>::max()) const;
    // Every .json record directly inside the folder, sorted by name (byte order).
    ResourceFolder LoadAll(std::string_view folder) const;

    // Why the resource path is refused; empty when it is acceptable.
    static std::string PathProblem(std::string_view path);
    // The default root as described for the constructor.
    static std::filesystem::path DefaultRoot();

private:
    std::filesystem::path _root;
};

}  // namespace engine
