/*
 * Parses the input as a level file, checks the result, then writes the levels out as JSON and
 * parses them again, expecting equal levels. Small levels also have every move tried on a copy.
 * Last, limits are applied to the same result and CheckResult runs once more. The round trip has
 * to come first, because ApplyLimits may drop levels from the result that it compares.
 */
#include "fuzz/FuzzTargets.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "game/core/LevelFile.h"

using namespace zolvane;

namespace {

constexpr std::string_view FileName = "Levels.json";

void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "level file reader broke a promise: %s\n", what);
        std::abort();
    }
}

// Slots are read from the start of each tower: positive is a hoop, 0 is empty, and nothing may
// follow an empty slot but more empty ones. So {2, 1, 0, 0} passes, while {2, 0, 1, 0} and a tower
// with -1 fail. All towers share one height above zero.
bool IsWellFormed(const LevelData& level) {
    if (level.Towers.empty()) {
        return false;
    }
    const size_t height = level.Towers.front().size();
    for (const auto& tower : level.Towers) {
        if (tower.size() != height || height == 0) {
            return false;
        }
        bool sawEmpty = false;
        for (const std::int32_t slot : tower) {
            if (slot < 0 || (slot > 0 && sawEmpty)) {
                return false;
            }
            sawEmpty = sawEmpty || slot == 0;
        }
    }
    return true;
}

size_t HoopCount(const LevelData& level) {
    size_t count = 0;
    for (const auto& tower : level.Towers) {
        for (const std::int32_t slot : tower) {
            count += slot != 0 ? 1 : 0;
        }
    }
    return count;
}

void CheckResult(const LevelFileResult& result) {
    Require(result.Levels.size() == result.Indices.size(), "one index per level");
    Require(result.Fatal == result.Levels.empty(), "fatal exactly when no level is left");
    Require(!result.Fatal || result.HasErrors(), "a fatal result says why");
    // Starting at -1 lets index 0 through, and the strict comparison refuses duplicates: 0, 2, 5
    // passes with its gaps, 0, 2, 2 does not.
    int previous = -1;
    for (const int index : result.Indices) {
        Require(index > previous, "levels keep their file order");
        previous = index;
    }
    for (const auto& error : result.Errors) {
        Require(error.Index >= LevelFileError::NoIndex, "error index is a level or the whole file");
        Require(error.Format().starts_with(std::string(FileName) + ": "), "every error names the file");
        Require(!error.Message.empty(), "every error says what is wrong");
    }
    for (const auto& level : result.Levels) {
        Require(IsWellFormed(level), "only well-formed levels pass");
    }
}

// Moves on a copy never create or lose a hoop and never break the packing.
void PlayEveryMove(const LevelData& level) {
    const int count = static_cast<int>(level.Towers.size());
    const size_t hoops = HoopCount(level);
    for (int from = 0; from < count; ++from) {
        for (int to = 0; to < count; ++to) {
            // Each pair starts from a fresh copy, so one move's outcome cannot affect the next.
            // Pairs with from equal to to are tried as well.
            LevelData copy = level.Copy();
            const bool moved = copy.MoveItem(from, to);
            Require(HoopCount(copy) == hoops, "a move keeps every hoop");
            Require(IsWellFormed(copy), "a move keeps the towers packed");
            Require(moved || copy == level, "a refused move changes nothing");
        }
    }
}

}  // namespace

int FuzzLevelFile(const std::uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    LevelFileResult result = LevelFile::Parse(text, FileName);
    CheckResult(result);
    if (result.Fatal) {
        return 0;
    }

    nlohmann::json written = nlohmann::json::array();
    for (const auto& level : result.Levels) {
        Require(!LevelFile::ValidateLevel(level.ToJson()).has_value(), "a read level validates when written");
        written.push_back(level.ToJson());
        // The bound keeps the work per level small: 12 towers give 144 pairs, each copying and
        // scanning up to 192 slots. CheckResult has already shown that there is a first tower.
        if (level.Towers.size() <= 12 && level.Towers.front().size() <= 16) {
            PlayEveryMove(level);
        }
    }
    // Only levels are compared, not indices, as entries dropped in the first parse may have left
    // gaps that the written array does not have.
    const LevelFileResult again = LevelFile::Parse(written.dump(), FileName);
    Require(!again.HasErrors(), "written levels read back without errors");
    Require(again.Levels == result.Levels, "written levels read back equal");

    LevelLimits limits;
    limits.MaxHeight = 4;
    limits.KindCount = 3;
    limits.RequireMove = true;
    limits.CheckTutorial = true;
    LevelFile::ApplyLimits(result, limits);
    // The limits may drop every level. The result must then be fatal and carry an error, and the
    // loop below has nothing to check.
    CheckResult(result);
    for (const auto& level : result.Levels) {
        Require(level.Towers.front().size() <= 4, "the height limit drops every taller level");
        Require(!level.IsLevelInWinState() && level.IsThereAvailableAnyMove(),
                "every kept level can be played");
        for (const auto& tower : level.Towers) {
            for (const std::int32_t slot : tower) {
                Require(slot <= 3, "the kind limit drops every level above it");
            }
        }
    }
    // The empty test comes first because front() needs at least one level.
    Require(result.Levels.empty() || !LevelFile::TutorialProblem(result.Levels.front()),
            "the first kept level can be played with the tutorial");
    return 0;
}
