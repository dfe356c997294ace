/*
 * Explores a level's positions one move count at a time and tells whether a win turns up within
 * the limit. One search template does the work; the two public checks differ just in the container
 * that remembers seen keys. Each layer is expanded through the legal moves, filtered by key and
 * tested for a win before it becomes the next frontier. The batch check logs one combined answer.
 */
#include "game/core/LevelWinnableChecker.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "engine/log/Logger.h"

namespace zolvane {

using Common::Collections::Pair;

namespace {

using Node = Pair<LevelData, std::string>;

// The seen keys as a list, searched front to back.
class VisitedList {
public:
    bool Insert(const std::string& key) {
        if (std::find(_keys.begin(), _keys.end(), key) != _keys.end()) {
            return false;
        }
        _keys.push_back(key);
        return true;
    }

private:
    std::vector<std::string> _keys;
};

// The seen keys as a map whose every value is true.
class VisitedMap {
public:
    bool Insert(const std::string& key) {
        if (_keys.contains(key)) {
            return false;
        }
        _keys.emplace(key, true);
        return true;
    }

private:
    std::unordered_map<std::string, bool> _keys;
};

// Visited needs an Insert that returns true for a new key and false for a known one.
template <typename Visited>
bool Search(const LevelData& origLevel) {
    LevelData level = origLevel.Copy();
    if (level.IsLevelInWinState()) {
        return true;
    }
    Visited visited;
    std::string startKey = level.GetCurrentStateHash();
    // The start counts as seen, so moves that lead back to it are not expanded again.
    visited.Insert(startKey);
    std::vector<Node> frontier;
    frontier.emplace_back(std::move(level), std::move(startKey));

    // All steps run even once the frontier is empty; they then find nothing.
    for (int step = 0; step < LevelWinnableChecker::MaxMoves; ++step) {
        std::vector<Node> next;
        for (const Node& node : frontier) {
            for (const auto& [source, target] : LevelWinnableChecker::FindPossibleMoves(node.first)) {
                LevelData copy = node.first.Copy();
                copy.MoveItem(source, target);
                std::string key = copy.GetCurrentStateHash();
                // Keys are recorded when states are made, not when they are expanded, so two
                // routes to one key within a layer leave a single node.
                if (visited.Insert(key)) {
                    next.emplace_back(std::move(copy), std::move(key));
                }
            }
        }
        // Step 0 yields the positions after one move, so the last step, 49, still tests those
        // after 50.
        for (const Node& node : next) {
            if (node.first.IsLevelInWinState()) {
                return true;
            }
        }
        frontier = std::move(next);
    }
    return false;
}

}  // namespace

std::vector<Pair<int, int>> LevelWinnableChecker::FindPossibleMoves(const LevelData& level) {
    std::vector<Pair<int, int>> moves;
    const int count = static_cast<int>(level.Towers.size());
    for (int source = 0; source < count; ++source) {
        const std::int32_t a = level.GetTopOfTower(source);
        if (a == 0) {
            continue;
        }
        for (int target = 0; target < count; ++target) {
            if (target == source || level.IsTowerFull(target)) {
                continue;
            }
            const std::int32_t b = level.GetTopOfTower(target);
            // An empty target takes any hoop; otherwise the tops must match, so 2 goes onto 2 but
            // not onto 3.
            if (b != 0 && b != a) {
                continue;
            }
            moves.emplace_back(source, target);
        }
    }
    return moves;
}

bool LevelWinnableChecker::Check(const LevelData& origLevel) {
    return Search<VisitedList>(origLevel);
}

bool LevelWinnableChecker::CheckDepthRandom(const LevelData& origLevel) {
    return Search<VisitedMap>(origLevel);
}

void LevelWinnableChecker::CheckAll(const std::vector<LevelData>& origLevels) {
    bool all = true;
    for (const LevelData& level : origLevels) {
        // Check stands on the left so that && cannot skip it once all is false; an empty list
        // leaves all true.
        all = Check(level) && all;
    }
    engine::Log().Info(all ? "True" : "False");
}

}  // namespace zolvane
