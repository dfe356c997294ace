/*
 * Turns the text of a level file into playable levels plus lists of errors and warnings. Parse
 * checks size, NUL bytes and syntax, builds the document, then takes each entry past the
 * duplicate-key findings and ValidateLevel before LevelData::Parse reads it. ApplyLimits runs last
 * and drops levels that the limits or the tutorial rule refuse, keeping Levels and Indices in
 * step. A bad entry costs just that entry; a fault in the whole text, or no level left, sets
 * Fatal. ReadPath fetches the text from disk and hands it to Parse.
 */
#include "game/core/LevelFile.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <unordered_set>

#include <nlohmann/json.hpp>

namespace zolvane {

using nlohmann::json;

namespace {

// Checks syntax and nesting in one pass without building anything, so that the error keeps the
// parser's position and a deeply nested text is refused before a document is built from it.
// The parsed document keeps only the last of two equal keys, so they are caught here, per entry
// of the top-level array.
class SyntaxCheck final : public nlohmann::json_sax<json> {
public:
    std::string Error;
    // Entry of the top-level array -> the first key it repeats in one object.
    std::map<int, std::string> DuplicateKeys;

    bool null() override { return Value(); }
    bool boolean(bool) override { return Value(); }
    bool number_integer(number_integer_t) override { return Value(); }
    bool number_unsigned(number_unsigned_t) override { return Value(); }
    bool number_float(number_float_t, const string_t&) override { return Value(); }
    bool string(string_t&) override { return Value(); }
    bool binary(binary_t&) override { return Value(); }
    bool start_object(std::size_t) override {
        // Counted before Enter raises the depth, so that an object directly in the top-level array
        // is seen at depth 1 and advances _entry.
        Value();
        _keys.emplace_back();
        return Enter();
    }
    bool key(string_t& name) override {
        // insert reports false for a name already used in the innermost open object. emplace then
        // keeps the first repeat of an entry and ignores later ones.
        if (!_keys.back().insert(name).second && _entry >= 0) {
            DuplicateKeys.emplace(_entry, name);
        }
        return true;
    }
    bool end_object() override {
        _keys.pop_back();
        return Leave();
    }
    bool start_array(std::size_t) override {
        Value();
        return Enter();
    }
    bool end_array() override { return Leave(); }

    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& ex) override {
        Error = StripPrefix(ex.what());
        // Syntax errors carry a line and column; others, such as a number overflow, do not.
        if (dynamic_cast<const json::parse_error*>(&ex) == nullptr) {
            Error += " at byte " + std::to_string(position);
        }
        return false;
    }

private:
    int _depth = 0;
    // The entry of the top-level array being read; -1 before the first.
    int _entry = -1;
    // One set of names per open object, innermost last. Arrays push nothing, so a key belongs to
    // back().
    std::vector<std::set<std::string>> _keys;

    // Depth 1 is directly inside the top-level array. For [{"no": 1}, 5] the object makes _entry
    // 0, the 1 sits at depth 2 and changes nothing, and the 5 makes it 1. These numbers must match
    // positions in the parsed document, since Parse looks duplicates up by them.
    bool Value() {
        if (_depth == 1) {
            ++_entry;
        }
        return true;
    }

    // Returning false makes the library stop reading: 64 open levels pass, the 65th is refused.
    bool Enter() {
        if (++_depth > LevelFile::MaxNesting) {
            Error = "nested deeper than " + std::to_string(LevelFile::MaxNesting) + " levels";
            return false;
        }
        return true;
    }

    bool Leave() {
        --_depth;
        return true;
    }

    // The library's messages start with "[json.exception.parse_error.101] ".
    static std::string StripPrefix(const std::string& text) {
        if (!text.empty() && text.front() == '[') {
            if (const auto end = text.find("] "); end != std::string::npos) {
                return text.substr(end + 2);
            }
        }
        return text;
    }
};

// A short description of a value for an error message; never prints nested content.
std::string Describe(const json& value) {
    switch (value.type()) {
        case json::value_t::null:
            return "null";
        case json::value_t::boolean:
            return value.get<bool>() ? "true" : "false";
        case json::value_t::number_integer:
        case json::value_t::number_unsigned:
        case json::value_t::number_float:
            return value.dump();
        case json::value_t::string:
            return "a string";
        case json::value_t::array:
            return "an array";
        case json::value_t::object:
            return "an object";
        case json::value_t::binary:
        case json::value_t::discarded:
            break;
    }
    return "an unreadable value";
}

// The problem with `value` as a 32-bit integer, or nothing.
std::optional<std::string> Int32Problem(const json& value) {
    // Unsigned is tested first because is_number_integer holds for it too. Read as int64,
    // 18446744073709551615 would become -1 and look in range; compared as uint64 it is refused.
    if (value.is_number_unsigned()) {
        if (value.get<std::uint64_t>() >
            static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
            return Describe(value) + ", outside the 32-bit integer range";
        }
        return std::nullopt;
    }
    if (value.is_number_integer()) {
        const auto v = value.get<std::int64_t>();
        if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) {
            return Describe(value) + ", outside the 32-bit integer range";
        }
        return std::nullopt;
    }
    return Describe(value) + ", not an integer";
}

std::string TowerName(size_t index) {
    return "tower " + std::to_string(index);
}

std::string TooLarge(std::uintmax_t size) {
    return "is " + std::to_string(size) + " bytes; a level file may hold at most " +
           std::to_string(LevelFile::MaxFileBytes) + " bytes (4 MiB)";
}

// The level's "no" when it is a 32-bit integer, so that errors can name the level by it.
std::optional<std::int32_t> UsableNo(const json& level) {
    if (!level.is_object()) {
        return std::nullopt;
    }
    const auto no = level.find("no");
    if (no == level.end() || Int32Problem(*no)) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(no->get<std::int64_t>());
}

// Call this once the list of levels is settled. Testing Fatal keeps a result that has already
// failed from getting a second error.
void MarkFatalIfEmpty(LevelFileResult& result) {
    if (result.Levels.empty() && !result.Fatal) {
        result.Fatal = true;
        result.Errors.push_back(
            {result.File, LevelFileError::NoIndex, "no valid level remains", std::nullopt});
    }
}

}  // namespace

// The level number wins over the position when both are set. Index 2 without a number prints
// "entry 3"; the sum is done in 64 bits so that the largest int cannot overflow.
std::string LevelFileError::Format() const {
    if (LevelNo) {
        return File + ": level " + std::to_string(*LevelNo) + ": " + Message;
    }
    if (Index == NoIndex) {
        return File + ": " + Message;
    }
    return File + ": entry " + std::to_string(static_cast<std::int64_t>(Index) + 1) + ": " + Message;
}

std::vector<std::string> LevelFileResult::FormatErrors() const {
    std::vector<std::string> lines;
    lines.reserve(Errors.size());
    for (const auto& error : Errors) {
        lines.push_back(error.Format());
    }
    return lines;
}

std::vector<std::string> LevelFileResult::FormatWarnings() const {
    std::vector<std::string> lines;
    lines.reserve(Warnings.size());
    for (const auto& warning : Warnings) {
        lines.push_back(warning.Format());
    }
    return lines;
}

// Works from the outside in and returns the first problem, so an entry gives at most one message.
// Passing means that "no" is a 32-bit integer, there is at least one tower, all towers share one
// height above 0, and hoops are packed from the bottom. LimitProblem and LevelData build on this.
std::optional<std::string> LevelFile::ValidateLevel(const json& level) {
    if (!level.is_object()) {
        return "is " + Describe(level) + ", not a level object";
    }
    const auto no = level.find("no");
    if (no == level.end()) {
        return "has no \"no\" member";
    }
    if (auto problem = Int32Problem(*no)) {
        return "\"no\" is " + *problem;
    }
    const auto data = level.find("data");
    if (data == level.end()) {
        return "has no \"data\" member";
    }
    if (!data->is_array()) {
        return "\"data\" is " + Describe(*data) + ", not an array of towers";
    }
    if (data->empty()) {
        return "\"data\" holds no tower";
    }
    size_t height = 0;
    for (size_t t = 0; t < data->size(); ++t) {
        const json& tower = (*data)[t];
        if (!tower.is_array()) {
            return TowerName(t) + " is " + Describe(tower) + ", not an array of integers";
        }
        if (tower.empty()) {
            return TowerName(t) + " has no slots";
        }
        bool sawEmpty = false;
        for (size_t s = 0; s < tower.size(); ++s) {
            if (auto problem = Int32Problem(tower[s])) {
                return TowerName(t) + " slot " + std::to_string(s) + " is " + *problem;
            }
            const auto value = tower[s].get<std::int64_t>();
            if (value < 0) {
                return TowerName(t) + " slot " + std::to_string(s) + " holds " + std::to_string(value) +
                       "; a slot is 0 (empty) or a hoop kind of 1 or more";
            }
            if (value == 0) {
                // After an empty slot, more empty slots alone may follow. For [1, 0, 2] slot 1
                // sets the flag and the 2 above it is reported; [1, 2, 0] passes.
                sawEmpty = true;
            } else if (sawEmpty) {
                return TowerName(t) + " has a hoop (kind " + std::to_string(value) + ") above an empty slot";
            }
        }
        // Tower 0 sets the height for the rest, so if it is the odd one out, the message names
        // tower 1.
        if (t == 0) {
            height = tower.size();
        } else if (tower.size() != height) {
            return TowerName(t) + " has " + std::to_string(tower.size()) + " slots but tower 0 has " +
                   std::to_string(height) + "; all towers of a level have the same height";
        }
    }
    return std::nullopt;
}

LevelFileResult LevelFile::Parse(std::string_view text, std::string_view fileName,
                                 const LevelLimits& limits) {
    LevelFileResult result;
    result.File = std::string(fileName);
    const std::string& file = result.File;
    auto fatal = [&](std::string message) {
        result.Fatal = true;
        result.Errors.push_back({file, LevelFileError::NoIndex, std::move(message), std::nullopt});
        return result;
    };

    if (text.size() > MaxFileBytes) {
        return fatal(TooLarge(text.size()));
    }
    // The JSON reader stops at a NUL as if the text ended there; what follows would go unread.
    if (const auto nul = text.find('\0'); nul != std::string_view::npos) {
        return fatal("not valid JSON: a NUL byte at byte " + std::to_string(nul));
    }
    SyntaxCheck check;
    if (!json::sax_parse(text, &check) || !check.Error.empty()) {
        return fatal("not valid JSON: " +
                     (check.Error.empty() ? std::string("unreadable text") : check.Error));
    }
    // The last argument turns exceptions off, so a failure shows up as a discarded value.
    const json document = json::parse(text, nullptr, false);
    if (document.is_discarded()) {
        return fatal("not valid JSON");
    }
    if (!document.is_array()) {
        return fatal("the top level is " + Describe(document) + ", not an array of levels");
    }
    if (document.empty()) {
        return fatal("the array of levels is empty");
    }

    // Entry where each number was first used, for the warning on a second use.
    std::map<std::int32_t, int> firstUse;
    for (size_t i = 0; i < document.size(); ++i) {
        const int index = static_cast<int>(i);
        // Read before validation, so that an entry refused for its towers can still be named by
        // its number.
        const std::optional<std::int32_t> no = UsableNo(document[i]);
        if (const auto duplicate = check.DuplicateKeys.find(index); duplicate != check.DuplicateKeys.end()) {
            result.Errors.push_back(
                {file, index, "has the key \"" + duplicate->second + "\" more than once", no});
            continue;
        }
        if (auto problem = ValidateLevel(document[i])) {
            result.Errors.push_back({file, index, std::move(*problem), no});
            continue;
        }
        // Here no holds a value, as ValidateLevel accepted the member that UsableNo reads. emplace
        // leaves the first use in place, so with one number in entries 1, 4 and 6 the warnings
        // pair 1 with 4 and 1 with 6. Refused entries do not get this far and count as no use.
        if (const auto [first, fresh] = firstUse.emplace(*no, index); !fresh) {
            result.Warnings.push_back({file, index,
                                       "entries " + std::to_string(first->second + 1) + " and " +
                                           std::to_string(index + 1) + " both have this number",
                                       no});
        }
        result.Levels.push_back(LevelData::Parse(document[i]));
        result.Indices.push_back(index);
    }
    // Goes before ApplyLimits, which leaves a fatal result alone, so a file without a valid level
    // gets this error once.
    MarkFatalIfEmpty(result);
    ApplyLimits(result, limits);
    return result;
}

LevelFileResult LevelFile::ReadPath(const std::string& path, const LevelLimits& limits) {
    const auto slash = path.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::error_code ec;
    const auto refuse = [&](std::string message) {
        LevelFileResult result;
        result.File = name;
        result.Fatal = true;
        result.Errors.push_back({name, LevelFileError::NoIndex, std::move(message), std::nullopt});
        return result;
    };
    // A device or a pipe has no size to hold to the limit and may never end (/dev/zero).
    if (std::filesystem::exists(path, ec) && !std::filesystem::is_regular_file(path, ec)) {
        return refuse("is not a regular file (" + path + ")");
    }
    // For a missing file file_size sets ec and returns the largest value of its type. Testing ec
    // keeps that from being reported as too large; the failed open below reports it instead.
    if (const auto size = std::filesystem::file_size(path, ec); !ec && size > MaxFileBytes) {
        return refuse(TooLarge(size));
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    if (in) {
        text << in.rdbuf();
    }
    // An empty file gets past this: inserting nothing sets the fail bit on text, not on in, so
    // Parse receives an empty string and reports a JSON error.
    if (!in || in.bad()) {
        LevelFileResult result;
        result.File = name;
        result.Fatal = true;
        result.Errors.push_back(
            {name, LevelFileError::NoIndex, "cannot be read (" + path + ")", std::nullopt});
        return result;
    }
    return Parse(text.str(), name, limits);
}

std::optional<std::string> LevelFile::LimitProblem(const LevelData& level, const LevelLimits& limits) {
    const auto& towers = level.Towers;
    // Tower 0 stands for all of them, which holds for levels that passed ValidateLevel.
    const size_t height = towers.empty() ? 0 : towers.front().size();
    if (limits.MaxHeight > 0 && height > static_cast<size_t>(limits.MaxHeight)) {
        return "its towers are " + std::to_string(height) +
               " slots tall but the themes' towers hold at most " + std::to_string(limits.MaxHeight);
    }
    if (limits.KindCount > 0) {
        for (size_t t = 0; t < towers.size(); ++t) {
            for (size_t s = 0; s < towers[t].size(); ++s) {
                // Kinds run from 1 to KindCount: with 5 kinds a 5 passes and a 6 is refused. Empty
                // slots are 0 and pass too.
                if (towers[t][s] > limits.KindCount) {
                    return TowerName(t) + " slot " + std::to_string(s) + " holds kind " +
                           std::to_string(towers[t][s]) + " but the themes have " +
                           std::to_string(limits.KindCount) + " item kinds";
                }
            }
        }
    }
    if (limits.RequireMove) {
        // Tested before the move check because the two overlap: towers {1, 1} and {2, 2} are won
        // and also leave no legal move, and the message should say they are won.
        if (level.IsLevelInWinState()) {
            return "is won before any move: every tower is empty or full of one kind";
        }
        if (!level.IsThereAvailableAnyMove()) {
            return "has no legal move";
        }
    }
    return std::nullopt;
}

// Tries every legal move whose source is not the locked tower, until a won state turns up, the
// move limit is reached or too many states are seen. Hoops may still be put onto the locked tower.
std::optional<std::string> LevelFile::TutorialProblem(const LevelData& level) {
    constexpr int Locked = LevelLimits::TutorialLockedTower;
    const int count = static_cast<int>(level.Towers.size());
    if (count <= Locked || level.IsLevelInWinState()) {
        return std::nullopt;
    }
    const int moveLimit = LevelLimits::TutorialMoveLimit;
    const std::string rule =
        "the first level is the tutorial's, which never lets a hoop be lifted off tower " +
        std::to_string(Locked);
    // Breadth-first over whole states; a first level is small, and the bound keeps a big one cheap.
    auto key = [](const LevelData& state) {
        std::string bytes;
        for (const auto& tower : state.Towers) {
            // Whole slot values keep kinds of 10 and more apart, unlike GetCurrentStateHash. Tower
            // boundaries need no mark, since moves leave every tower's height as it was.
            bytes.append(reinterpret_cast<const char*>(tower.data()), tower.size() * sizeof(std::int32_t));
        }
        return bytes;
    };
    std::unordered_set<std::string> seen{key(level)};
    std::vector<LevelData> frontier{level.Copy()};
    // Each round takes the states first reached in depth moves and builds those one move further,
    // so 50 rounds cover wins in up to 50 moves. An empty frontier means no new state can be
    // reached.
    for (int depth = 0; depth < moveLimit && !frontier.empty(); ++depth) {
        std::vector<LevelData> next;
        for (const LevelData& state : frontier) {
            for (int from = 0; from < count; ++from) {
                if (from == Locked || state.GetTopOfTower(from) == 0) {
                    continue;
                }
                for (int to = 0; to < count; ++to) {
                    LevelData moved = state.Copy();
                    // The order of these tests matters: MoveItem must change moved before its key
                    // is taken, and a refused move must not reach seen. A state seen before was
                    // reached in as few moves or fewer, so skipping it loses no win.
                    if (to == from || !moved.MoveItem(from, to) || !seen.insert(key(moved)).second) {
                        continue;
                    }
                    // Comes before the size test, so a win counts even when its state is the one
                    // that exceeds the bound.
                    if (moved.IsLevelInWinState()) {
                        return std::nullopt;
                    }
                    if (seen.size() > static_cast<size_t>(LevelLimits::TutorialMaxStates)) {
                        return rule + ", and it is too big to prove winnable that way (over " +
                               std::to_string(LevelLimits::TutorialMaxStates) + " states)";
                    }
                    next.push_back(std::move(moved));
                }
            }
        }
        frontier = std::move(next);
    }
    return rule + ", and it cannot be won within " + std::to_string(moveLimit) + " moves without doing so";
}

void LevelFile::ApplyLimits(LevelFileResult& result, const LevelLimits& limits) {
    if (result.Fatal) {
        return;
    }
    // This refers into result, so File is copied to kept rather than moved: the errors made in the
    // loop still read it.
    const std::string& file = result.File;
    LevelFileResult kept;
    kept.File = file;
    // Earlier errors are carried over first, so the list holds format errors and then limit
    // errors, not one run in file order.
    kept.Errors = std::move(result.Errors);
    kept.Warnings = std::move(result.Warnings);
    bool tutorialJudged = false;
    for (size_t i = 0; i < result.Levels.size(); ++i) {
        LevelData& level = result.Levels[i];
        std::optional<std::string> problem = LimitProblem(level, limits);
        // Only the first playable level is held to the tutorial: were each refused one to make the
        // next the first, a file of ordinary levels would lose them all, each after a costly search.
        if (!problem && limits.CheckTutorial && !tutorialJudged) {
            // Set whether or not the level passes. If level 1 is too tall, level 2 is judged; if
            // level 2 then fails, level 3 is not judged.
            tutorialJudged = true;
            problem = TutorialProblem(level);
            if (problem) {
                *problem += "; the levels after it are judged as ordinary levels";
            }
        }
        if (problem) {
            kept.Errors.push_back({file, result.Indices[i], std::move(*problem), level.LevelNo});
        } else {
            kept.Levels.push_back(std::move(level));
            kept.Indices.push_back(result.Indices[i]);
        }
    }
    MarkFatalIfEmpty(kept);
    result = std::move(kept);
}

}  // namespace zolvane
