/*
 * Gives the fuzz targets a check that aborts, a splitter for NUL-separated input and one scratch
 * folder per target name. ScratchFolder makes the folder on the first call for a name and keeps it
 * in a static map, whose destruction at a normal exit removes it. ClearScratchFolder goes through
 * ScratchFolder, so it may be the call that creates the folder.
 */
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "fuzz/FuzzTargets.h"

namespace fuzz {

void Require(bool condition, std::string_view target, std::string_view what) {
    if (!condition) {
        std::fprintf(stderr, "%.*s broke a promise: %.*s\n", static_cast<int>(target.size()), target.data(),
                     static_cast<int>(what.size()), what.data());
        std::abort();
    }
}

std::vector<std::string_view> SplitAtNul(std::string_view text) {
    std::vector<std::string_view> pieces;
    while (true) {
        const std::size_t nul = text.find('\0');
        // With no NUL left, nul is npos and substr takes the whole rest. Thus empty text gives one
        // empty piece, and the result is never empty.
        pieces.push_back(text.substr(0, nul));
        if (nul == std::string_view::npos) {
            return pieces;
        }
        text.remove_prefix(nul + 1);
    }
}

namespace {

class OwnFolder {
public:
    explicit OwnFolder(std::string_view target) {
        std::error_code ec;
        const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        _path = base / ("zolvane-" + std::string(target) + "-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(_path);
    }
    ~OwnFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(_path, ignored);
    }
    OwnFolder(const OwnFolder&) = delete;
    OwnFolder& operator=(const OwnFolder&) = delete;
    const std::filesystem::path& Path() const { return _path; }

private:
    std::filesystem::path _path;
};

}  // namespace

const std::filesystem::path& ScratchFolder(std::string_view target) {
    // Map nodes stay in place when other targets are added, so the returned reference stays valid
    // until exit.
    static std::map<std::string, OwnFolder, std::less<>> folders;
    auto found = folders.find(target);
    if (found == folders.end()) {
        found = folders.try_emplace(std::string(target), target).first;
    }
    return found->second.Path();
}

void ClearScratchFolder(std::string_view target) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(ScratchFolder(target), ec)) {
        std::filesystem::remove_all(entry.path(), ec);
    }
}

}  // namespace fuzz
