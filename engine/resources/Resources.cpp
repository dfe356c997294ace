/*
 * Loads text resources from a root folder by relative, slash-separated paths. LoadText reads one
 * file and LoadAll reads the records directly inside a folder; both check the path with
 * PathProblem, join it to the root and go through ReadFile. Expected failures come back as a
 * message in Error instead of an exception, so callers must look at Error before using the
 * content.
 */
#include "engine/resources/Resources.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <system_error>

#ifndef ZOLVANE_SOURCE_ASSETS
// Used when the build does not define it; being relative, it then depends on the working
// directory.
#define ZOLVANE_SOURCE_ASSETS "assets"
#endif

namespace fs = std::filesystem;

namespace engine {

namespace {

constexpr std::string_view RecordExtension = ".json";

bool HasExtension(std::string_view path) {
    const size_t slash = path.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // A leading dot marks a hidden name, not an extension.
    const size_t dot = last.rfind('.');
    // Only the last segment counts, so "v1.2/sword" has no extension. A dot at position 0 does not
    // count either, and ".hidden" will get the record extension added.
    return dot != std::string_view::npos && dot > 0;
}

bool ReadFile(const fs::path& file, std::string& text, std::string& problem,
              std::uintmax_t maxBytes = std::numeric_limits<std::uintmax_t>::max()) {
    std::error_code ec;
    if (!fs::exists(file, ec)) {
        problem = "no such file";
        return false;
    }
    if (!fs::is_regular_file(file, ec)) {
        problem = "not a regular file";
        return false;
    }
    // Checked before opening, so an oversized file is not read into memory. A file of exactly
    // maxBytes passes.
    if (const std::uintmax_t size = fs::file_size(file, ec); !ec && size > maxBytes) {
        problem = "it is " + std::to_string(size) + " bytes, more than the " + std::to_string(maxBytes) +
                  " it may hold";
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        problem = "cannot be opened for reading";
        return false;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    // Tests in, not buffer: an empty file inserts nothing and sets the fail bit on buffer, yet it
    // must load as empty text.
    if (in.bad()) {
        problem = "read failed";
        return false;
    }
    // Assigned only here, so a failed read leaves the caller's text untouched.
    text = std::move(buffer).str();
    return true;
}

}  // namespace

Resources::Resources() : _root(DefaultRoot()) {}

fs::path Resources::DefaultRoot() {
    // The environment variable wins and is taken without checking that the folder exists, so a
    // wrong value shows up as load errors. An empty value counts as unset.
    if (const char* env = std::getenv("ZOLVANE_ASSETS"); env != nullptr && env[0] != '\0') {
        return fs::path(env);
    }
    std::error_code ec;
    // This link exists on Linux; where it cannot be read, ec is set and the compiled-in folder is
    // used.
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const fs::path beside = exe.parent_path() / "assets";
        if (fs::is_directory(beside, ec)) {
            return beside;
        }
    }
    return fs::path(ZOLVANE_SOURCE_ASSETS);
}

std::string Resources::PathProblem(std::string_view path) {
    if (path.empty()) {
        return "the path is empty";
    }
    // Joining an absolute path to the root with / would discard the root.
    if (path.front() == '/') {
        return "absolute paths are not resource paths";
    }
    for (char c : path) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\\') {
            return "'\\' is not a path separator here; use '/'";
        }
        if (u < 0x20 || u == 0x7F) {
            return "the path contains a control character";
        }
    }
    size_t start = 0;
    // The <= lets a trailing slash produce a final empty segment: in "a/" the last pass starts at
    // 2, the length, and the path is refused like "a//b".
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        const std::string_view segment = path.substr(start, end - start);
        if (segment.empty()) {
            return "the path has an empty segment";
        }
        if (segment == "." || segment == "..") {
            return "\".\" and \"..\" segments are not allowed";
        }
        start = end + 1;
    }
    // An empty string means the path is acceptable.
    return {};
}

TextResource Resources::LoadText(std::string_view path, std::uintmax_t maxBytes) const {
    TextResource result;
    const std::string quoted = "resource \"" + std::string(path) + "\"";
    if (std::string problem = PathProblem(path); !problem.empty()) {
        result.Error = quoted + " refused: " + problem;
        return result;
    }
    std::string relative(path);
    // "items/sword" reads "items/sword.json", while "items/notes.txt" is used as written.
    if (!HasExtension(path)) {
        relative += RecordExtension;
    }
    const fs::path file = _root / relative;
    std::string problem;
    if (!ReadFile(file, result.Text, problem, maxBytes)) {
        result.Error = quoted + " not loaded from " + file.string() + ": " + problem;
    }
    return result;
}

ResourceFolder Resources::LoadAll(std::string_view folder) const {
    ResourceFolder result;
    const std::string quoted = "resource folder \"" + std::string(folder) + "\"";
    if (std::string problem = PathProblem(folder); !problem.empty()) {
        result.Error = quoted + " refused: " + problem;
        return result;
    }
    const fs::path dir = _root / std::string(folder);
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        result.Error = quoted + " not loaded from " + dir.string() + ": no such folder";
        return result;
    }
    std::vector<fs::path> files;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& file = it->path();
        // Subfolders are not entered, and the extension must match in case. Entries of other kinds
        // are skipped without an error.
        if (file.extension() == RecordExtension && it->is_regular_file(ec)) {
            files.push_back(file);
        }
    }
    // A listing that broke off midway is an error, not a shorter result. A folder without records
    // is a success with an empty list.
    if (ec) {
        result.Error = quoted + " not listed at " + dir.string() + ": " + ec.message();
        return result;
    }
    for (const fs::path& file : files) {
        ResourceRecord record{file.stem().string(), {}};
        std::string problem;
        if (!ReadFile(file, record.Text, problem)) {
            // All or nothing: one unreadable file drops the records already read, so callers do
            // not work with a partial set.
            result.Records.clear();
            result.Error = quoted + " not loaded: " + file.string() + ": " + problem;
            return result;
        }
        result.Records.push_back(std::move(record));
    }
    // Directory order is unspecified; sorting by name makes the result the same from run to run.
    std::sort(result.Records.begin(), result.Records.end(),
              [](const ResourceRecord& a, const ResourceRecord& b) { return a.Name < b.Name; });
    return result;
}

}  // namespace engine
