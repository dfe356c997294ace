#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/core/LevelData.h"

namespace zolvane {

// The rules the shipped level curve keeps, in one place: the generator holds a plan's output to
// them and the tests hold the shipped file to them. See tools/levels/README.md.

struct CurveLevel {
    LevelData Level;
    // Fewest moves proved by the solver within the move limit, -1 when none was found.
    int FewestMoves = -1;
    double Score = 0.0;
    // Share of the simulated player's plays that walked into a trap.
    double TrapRate = 0.0;
};

namespace CurveRules {

// Levels 1 to OpeningLevels stay as they shipped first: players' progress and the tests of the
// board rest on them.
constexpr int OpeningLevels = 40;
constexpr int BreatherEvery = 10;
// The median score of any CliffWindow consecutive levels stays at or above CliffShare of the median
// of the CliffWindow before.
constexpr int CliffWindow = 20;
constexpr double CliffShare = 0.85;
// No level numbered below ShortBefore needs more than ShortMoves moves.
constexpr int ShortBefore = 100;
constexpr int ShortMoves = 40;
// The median fewest moves of any LengthWindow consecutive levels stays at or below LengthMedian.
constexpr int LengthWindow = 50;
constexpr double LengthMedian = 40.0;
// Of the levels after TrapsAfter, at least TrapLevelShare hold a trap the simulated player walks
// into in at least TrapRate of its plays, and that share does not fall from one third of them to
// the next.
constexpr int TrapsAfter = 60;
constexpr double TrapRate = 0.2;
constexpr double TrapLevelShare = 1.0 / 3.0;
constexpr int MoveLimit = 50;
// The board lays out one row of up to OneRowTowers towers, two rows from one more.
constexpr int OneRowTowers = 4;

// What a level looks like to a player before the first move.
struct Shape {
    int Towers = 0;
    int Height = 0;
    int Kinds = 0;
    // The free slots, counted in towers: the empty towers of a full board.
    double Room = 0.0;

    int Rows() const { return Towers <= OneRowTowers ? 1 : 2; }
};

Shape ShapeOf(const LevelData& level);

// The shapes a player has met, in play order, and what a level shows them for the first time:
// more rows than any level before, a height none had (one step a height from the nearest one
// met), more kinds than any before (one step a kind), or less room than every earlier level with
// as many kinds (or with the most kinds met, when none has as many; one step a tower's worth).
class ShapesMet {
public:
    struct New {
        int Steps = 0;
        // What is new, as "a second row", "height 5", "11 kinds", "1 empty tower".
        std::string What;
    };

    New NewIn(const Shape& shape) const;
    void Add(const Shape& shape);
    bool Empty() const { return _shapes.empty(); }

private:
    std::vector<Shape> _shapes;
};

// A fingerprint of the towers of the levels given (FNV-1a over their numbers).
std::uint64_t Fingerprint(const std::vector<LevelData>& levels);
// The fingerprint of the opening as it first shipped.
constexpr std::uint64_t OpeningFingerprint = 0x5d7e9953870823a9ull;

struct Report {
    // One line per broken rule: which rule, how often and the worst case.
    std::vector<std::string> Broken;
    // Of the levels after TrapsAfter: how many, and how many hold a trap the player walks into.
    int LevelsAfterTraps = 0;
    int TrappingLevels = 0;
    // Each level that brings a new shape: "level N: what".
    std::vector<std::string> NewShapes;

    bool Ok() const { return Broken.empty(); }
};

// The rules for a whole file, levels in play order. `openingFingerprint` is what levels
// 1-OpeningLevels must match (OpeningFingerprint for the shipped file).
Report Check(const std::vector<CurveLevel>& levels, std::uint64_t openingFingerprint = OpeningFingerprint);

// The median of the values (the mean of the middle two for an even count); 0 for none.
double Median(std::vector<double> values);

}  // namespace CurveRules

}  // namespace zolvane
