#pragma once

#include <vector>

#include "game/core/LevelData.h"
#include "game/core/Pair.h"

namespace zolvane {

// Decides by breadth-first search whether a level can be won within MaxMoves moves of the puzzle
// model. States are told apart by LevelData::GetCurrentStateHash, so states with the same key
// count as one. Works on copies; the given levels are never changed.
class LevelWinnableChecker {
public:
    static constexpr int MaxMoves = 50;

    LevelWinnableChecker() = delete;

    // Every legal move (source, target), by source and then by target.
    static std::vector<Common::Collections::Pair<int, int>> FindPossibleMoves(const LevelData& level);
    // Keeps the seen keys in a list searched front to back: quadratic in the states explored.
    static bool Check(const LevelData& origLevel);
    // The same search and verdict as Check, with a hash map of seen keys.
    static bool CheckDepthRandom(const LevelData& origLevel);
    // Checks every level, also after a failure, and logs "True" when all are winnable, else "False".
    static void CheckAll(const std::vector<LevelData>& origLevels);
};

}  // namespace zolvane
