#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "game/core/LevelData.h"

// One problem found in a level file. Levels and towers are counted from 0, as their positions in
// the file.
struct LevelFileError {
    std::string File;
    // Position of the level in the file's array; NoIndex when the problem concerns the whole file.
    int Index = NoIndex;
    std::string Message;

    static constexpr int NoIndex = -1;

    // "Levels.json: level 3: tower 2 has a hoop (kind 4) above an empty slot"
    std::string Format() const;
    bool operator==(const LevelFileError& other) const = default;
};

struct LevelFileResult {
    // The name the errors carry.
    std::string File;
    // The valid levels in file order; Indices[i] is the position of Levels[i] in the file.
    std::vector<LevelData> Levels;
    std::vector<int> Indices;
    std::vector<LevelFileError> Errors;
    // Nothing usable: the text is no array of levels, or no level in it is valid. Levels is empty.
    bool Fatal = false;

    bool HasErrors() const { return !Errors.empty(); }
    std::vector<std::string> FormatErrors() const;
};

// Reads the level file: a JSON array of level objects {"no": int, "data": [[int, ...], ...]}.
// A malformed level is reported and skipped; the others keep their order.
class LevelFile {
public:
    // Text nested deeper than this is refused before it is parsed; a valid file needs 3 levels.
    static constexpr int MaxNesting = 64;

    LevelFile() = delete;

    // `fileName` only names the file in the errors; the text comes from the caller.
    static LevelFileResult Parse(std::string_view text, std::string_view fileName);
    // For the command-line tools: reads the file at `path`, then parses it.
    static LevelFileResult ReadPath(const std::string& path);

    // The problem with one level object, or nothing when LevelData::Parse may read it.
    static std::optional<std::string> ValidateLevel(const nlohmann::json& level);

    // Drops every level that uses a kind above `kindCount` (the item kinds of the theme that will
    // show it), with one error each; fatal when no level remains.
    static void CheckKindLimit(LevelFileResult& result, int kindCount);
};
