#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "game/core/LevelData.h"

namespace zolvane {

// One problem found in a level file. A level is named by its number (its "no", counted from 1 as
// the player sees it); one without a usable number by its entry in the array, counted from 1.
// Towers are counted from 0, as their positions in "data".
struct LevelFileError {
    std::string File;
    // Position of the level in the file's array (from 0); NoIndex when the problem concerns the
    // whole file.
    int Index = NoIndex;
    std::string Message;
    // The level's "no", when it has a usable one.
    std::optional<std::int32_t> LevelNo;

    static constexpr int NoIndex = -1;

    // "Levels.json: level 3: tower 2 has a hoop (kind 4) above an empty slot", or
    // "Levels.json: entry 3: has no \"no\" member"
    std::string Format() const;
    bool operator==(const LevelFileError& other) const = default;
};

// What the game can show and play, for the reader to hold levels to. The caller derives it from
// the themes, since the model knows nothing of the board. A limit of 0 is not checked, and the
// default checks nothing beyond the file format.
struct LevelLimits {
    // Towers may be no taller than this: the slots of the shortest tower template of any theme.
    int MaxHeight = 0;
    // Kinds may go no higher than this: the hoop kinds of the theme with the fewest.
    int KindCount = 0;
    // Refuse a level that starts won (the game only declares a win after a move) or without a legal
    // move (nothing could be played).
    bool RequireMove = false;
    // The first level is the tutorial's, which never lets the player lift a hoop off tower
    // TutorialLockedTower: it must be winnable without doing so.
    bool CheckTutorial = false;

    static constexpr int TutorialLockedTower = 1;
    // As for every level, the win must lie within this many moves.
    static constexpr int TutorialMoveLimit = 50;
    // The tutorial level is proved by a plain search; a level needing more states than this is too
    // big to be a first level.
    static constexpr int TutorialMaxStates = 20'000;
};

struct LevelFileResult {
    // The name the errors carry.
    std::string File;
    // The valid levels in file order; Indices[i] is the position of Levels[i] in the file.
    std::vector<LevelData> Levels;
    std::vector<int> Indices;
    std::vector<LevelFileError> Errors;
    // Doubts that do not drop a level, such as two levels with the same "no".
    std::vector<LevelFileError> Warnings;
    // Nothing usable: the text is no array of levels, or no level in it is valid. Levels is empty.
    bool Fatal = false;

    bool HasErrors() const { return !Errors.empty(); }
    std::vector<std::string> FormatErrors() const;
    std::vector<std::string> FormatWarnings() const;
};

// Reads the level file: a JSON array of level objects {"no": int, "data": [[int, ...], ...]}.
// A malformed level is reported and skipped; the others keep their order.
class LevelFile {
public:
    // Text nested deeper than this is refused before it is parsed; a valid file needs 3 levels.
    static constexpr int MaxNesting = 64;
    // A larger file is refused unread: the shipped one is a few kilobytes, and parsing costs about
    // 25 bytes of memory per byte of text (a file at the limit starts the game in about 0.2 s).
    static constexpr std::size_t MaxFileBytes = 4u << 20;

    LevelFile() = delete;

    // `fileName` only names the file in the errors; the text comes from the caller. Each level is
    // also held to `limits`.
    static LevelFileResult Parse(std::string_view text, std::string_view fileName,
                                 const LevelLimits& limits = {});
    // For the command-line tools: reads the file at `path`, then parses it.
    static LevelFileResult ReadPath(const std::string& path, const LevelLimits& limits = {});

    // The problem with one level object, or nothing when LevelData::Parse may read it.
    static std::optional<std::string> ValidateLevel(const nlohmann::json& level);

    // Drops every level that the game could not play under `limits`, with one error each; fatal
    // when no level remains.
    static void ApplyLimits(LevelFileResult& result, const LevelLimits& limits);
    // Why the game could not play `level` under `limits` (the tutorial aside), or nothing.
    static std::optional<std::string> LimitProblem(const LevelData& level, const LevelLimits& limits);
    // Why the tutorial could not be played on `level` as the first level, or nothing.
    static std::optional<std::string> TutorialProblem(const LevelData& level);
};

}  // namespace zolvane
