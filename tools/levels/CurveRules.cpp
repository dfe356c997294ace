/*
 * Measures a level curve against a fixed set of rules and words each breach for a report. Check
 * walks the levels in play order, one self-contained block per rule, and each block counts its
 * breaches, keeps the first or worst one and adds a line to Report::Broken only when the count is
 * above zero. ShapeOf reduces a board to rows, height, kinds and room, and ShapesMet compares that
 * with what came earlier, so its result depends on the order of the NewIn and Add calls. The
 * window rules share Window and Median, which copy values and leave the levels untouched. Indexes
 * count from 0 in the code and level numbers from 1 in the text.
 */
#include "tools/levels/CurveRules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <set>

#include "tools/levels/LevelStats.h"

namespace zolvane {

namespace {

std::string Fixed(double value, int decimals = 1) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Turns a 0-based start and a count into level numbers: first 20 and count 20 give "21-40".
std::string Range(size_t first, size_t count) {
    return std::to_string(first + 1) + "-" + std::to_string(first + count);
}

// Collects one number per level for Median. There is no bounds check, so the caller must keep
// first + count within levels.size(); the loops in Check do that through their end conditions.
template <typename Get>
std::vector<double> Window(const std::vector<CurveLevel>& levels, size_t first, size_t count, Get get) {
    std::vector<double> values;
    for (size_t i = first; i < first + count; ++i) {
        values.push_back(get(levels[i]));
    }
    return values;
}

}  // namespace

namespace CurveRules {

// Reads the height from the first tower alone, so Height and Room describe the whole board only
// when its towers are equally tall. A value of 0 is a free slot and a positive value is a kind; a
// negative one counts as neither. Eight free slots at height 4 give a Room of 2.0. A level without
// towers gets height 0, and the test on Height then keeps the division from running on zero.
Shape ShapeOf(const LevelData& level) {
    Shape shape;
    shape.Towers = static_cast<int>(level.Towers.size());
    shape.Height = level.Towers.empty() ? 0 : static_cast<int>(level.Towers.front().size());
    std::set<std::int32_t> kinds;
    int free = 0;
    for (const auto& tower : level.Towers) {
        for (const std::int32_t v : tower) {
            free += v == 0 ? 1 : 0;
            if (v > 0) {
                kinds.insert(v);
            }
        }
    }
    shape.Kinds = static_cast<int>(kinds.size());
    shape.Room = shape.Height > 0 ? static_cast<double>(free) / shape.Height : 0.0;
    return shape;
}

// Adds up the steps by which a shape goes beyond the shapes met, and words them. It changes
// nothing itself, so the caller must Add the shape afterwards. With nothing met yet it reports no
// steps, which makes the first level the baseline rather than a novelty.
ShapesMet::New ShapesMet::NewIn(const Shape& shape) const {
    New found;
    if (_shapes.empty()) {
        return found;
    }
    int rows = 0;
    int kinds = 0;
    int nearestHeight = std::numeric_limits<int>::max();
    for (const Shape& met : _shapes) {
        rows = std::max(rows, met.Rows());
        kinds = std::max(kinds, met.Kinds);
        nearestHeight = std::min(nearestHeight, std::abs(met.Height - shape.Height));
    }
    // Room is compared with the boards of as many kinds: more kinds with as little room is harder
    // already, and counted as more kinds.
    const int compared = std::min(shape.Kinds, kinds);
    // The cap in compared means that at least one met shape passes the test below, the one with
    // the most kinds, so room always ends up finite and the cast to int further down has a real
    // number to work on. A met shape with more kinds and little room also counts: after 7 kinds
    // with room 1, a level of 5 kinds with room 1 is nothing new.
    double room = std::numeric_limits<double>::infinity();
    for (const Shape& met : _shapes) {
        if (met.Kinds >= compared) {
            room = std::min(room, met.Room);
        }
    }
    std::vector<std::string> what;
    if (shape.Rows() > rows) {
        found.Steps += shape.Rows() - rows;
        what.push_back(shape.Rows() == 2 ? "a second row" : std::to_string(shape.Rows()) + " rows");
    }
    // Zero means this exact height was met before. With heights 4 and 7 met, height 5 is one step
    // and so is 6, since only the distance to the nearest counts, in either direction.
    if (nearestHeight > 0) {
        found.Steps += nearestHeight;
        what.push_back("height " + std::to_string(shape.Height));
    }
    if (shape.Kinds > kinds) {
        found.Steps += shape.Kinds - kinds;
        what.push_back(std::to_string(shape.Kinds) + " kinds");
    }
    // A small tolerance: room is a count of slots divided by the height.
    if (shape.Room < room - 1e-9) {
        // Part of a tower counts as a whole step: going from room 2.0 to 1.5 is one step, and from
        // 2.0 to 0.5 is two. Taking the tolerance off before rounding up keeps a difference of 1
        // plus a rounding error from becoming two steps.
        found.Steps += static_cast<int>(std::ceil(room - shape.Room - 1e-9));
        // Whole numbers print without a decimal, so 1.0 reads "1 empty tower" and 1.5 reads "1.5
        // empty towers".
        what.push_back(Fixed(shape.Room, shape.Room == std::floor(shape.Room) ? 0 : 1) +
                       (shape.Room == 1.0 ? " empty tower" : " empty towers"));
    }
    // Joins the parts as a sentence would: "a second row, height 5 and 11 kinds".
    for (size_t i = 0; i < what.size(); ++i) {
        found.What += (i == 0 ? "" : i + 1 == what.size() ? " and " : ", ") + what[i];
    }
    return found;
}

void ShapesMet::Add(const Shape& shape) {
    _shapes.push_back(shape);
}

// Takes the values by copy because it sorts them. For 3, 9, 1, 5 the sorted middle pair is 3 and
// 5, which gives 4.
double Median(std::vector<double> values) {
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    const size_t half = values.size() / 2;
    return values.size() % 2 == 1 ? values[half] : (values[half - 1] + values[half]) / 2.0;
}

// Feeds each number in as eight bytes, lowest first, by shifting rather than by reading memory, so
// the byte order of the machine does not matter. Only the towers enter the hash: renumbering a
// level leaves the fingerprint alone, while reordering the levels or the towers within one changes
// the input.
std::uint64_t Fingerprint(const std::vector<LevelData>& levels) {
    std::uint64_t hash = 0xCBF29CE484222325ull;
    const auto add = [&](std::int64_t value) {
        for (int byte = 0; byte < 8; ++byte) {
            hash ^= static_cast<std::uint64_t>(value >> (8 * byte)) & 0xFFu;
            hash *= 0x100000001B3ull;
        }
    };
    for (const LevelData& level : levels) {
        // The shape first, so that no two different levels read as the same run of numbers.
        add(static_cast<std::int64_t>(level.Towers.size()));
        for (const auto& tower : level.Towers) {
            add(static_cast<std::int64_t>(tower.size()));
            for (const std::int32_t v : tower) {
                add(v);
            }
        }
    }
    return hash;
}

// A breach does not stop the check, so one run reports on the later rules as well. Rules that look
// at windows pass without a word when the file is too short to hold one.
Report Check(const std::vector<CurveLevel>& levels, std::uint64_t openingFingerprint) {
    Report report;
    const size_t n = levels.size();
    const auto score = [](const CurveLevel& l) { return l.Score; };
    const auto moves = [](const CurveLevel& l) { return static_cast<double>(l.FewestMoves); };

    // Levels 1-40 as they shipped.
    if (n < static_cast<size_t>(OpeningLevels)) {
        report.Broken.push_back("opening: the file has " + std::to_string(n) + " levels, fewer than the " +
                                std::to_string(OpeningLevels) + " of the opening");
    } else {
        std::vector<LevelData> opening;
        for (size_t i = 0; i < static_cast<size_t>(OpeningLevels); ++i) {
            opening.push_back(levels[i].Level);
        }
        if (Fingerprint(opening) != openingFingerprint) {
            char found[24];
            std::snprintf(found, sizeof found, "%016llx",
                          static_cast<unsigned long long>(Fingerprint(opening)));
            report.Broken.push_back("opening: levels 1-" + std::to_string(OpeningLevels) +
                                    " are not the levels that shipped (fingerprint " + found + ")");
        }
    }

    // Every level proved winnable within the move limit; no puzzle twice.
    {
        int lost = 0;
        size_t firstLost = 0;
        std::map<std::string, size_t> seen;
        int twice = 0;
        std::string firstTwice;
        for (size_t i = 0; i < n; ++i) {
            // The lower bound catches both the -1 of a level without a proof and a 0, a board that
            // is already won.
            if (levels[i].FewestMoves < 1 || levels[i].FewestMoves > MoveLimit) {
                firstLost = lost++ == 0 ? i : firstLost;
            }
            // The map keeps the first index stored for a puzzle, so later copies are reported
            // against the earliest one. The counter in the test below goes up only for a repeat,
            // because && skips it otherwise.
            const auto [at, added] = seen.emplace(LevelStatistics::CanonicalPuzzle(levels[i].Level), i);
            if (!added && twice++ == 0) {
                firstTwice = "level " + std::to_string(i + 1) + " is level " + std::to_string(at->second + 1);
            }
        }
        if (lost > 0) {
            report.Broken.push_back("winnable: " + std::to_string(lost) +
                                    " levels not proved winnable within " + std::to_string(MoveLimit) +
                                    " moves in at least one move, first level " +
                                    std::to_string(firstLost + 1));
        }
        if (twice > 0) {
            report.Broken.push_back("no puzzle twice: " + std::to_string(twice) +
                                    " levels repeat an earlier one up to tower order and kind names, first " +
                                    firstTwice);
        }
    }

    // The saw-tooth: each tenth level scores below the median of the nine before it and below the
    // level after it.
    {
        int broken = 0;
        std::string first;
        // Here at is a level number and i its index. For at = 10 the window starts at index 0 and
        // takes nine levels, 1 to 9, leaving out the tenth itself.
        for (size_t at = BreatherEvery; at <= n; at += BreatherEvery) {
            const size_t i = at - 1;
            const double before = Median(Window(levels, i + 1 - BreatherEvery, BreatherEvery - 1, score));
            // Both comparisons are strict, so a tie is no breather. The last level of the file has
            // no successor and is judged by the nine before it alone.
            const bool below =
                levels[i].Score < before && (i + 1 == n || levels[i].Score < levels[i + 1].Score);
            if (!below && broken++ == 0) {
                first = "level " + std::to_string(at) + " scores " + Fixed(levels[i].Score) +
                        ", the nine before a median of " + Fixed(before) +
                        (i + 1 < n ? ", the next " + Fixed(levels[i + 1].Score) : "");
            }
        }
        if (broken > 0) {
            report.Broken.push_back("breathers: " + std::to_string(broken) +
                                    " tenth levels are no breather, first " + first);
        }
    }

    // No cliff.
    {
        int broken = 0;
        double worst = 2.0;
        std::string where;
        const auto w = static_cast<size_t>(CliffWindow);
        // The pair of windows slides one level at a time, so a single dip can be counted in
        // several windows. The first pair compares levels 21-40 with 1-20, and a file of fewer
        // than 40 levels has none.
        for (size_t i = w; i + w <= n; ++i) {
            const double before = Median(Window(levels, i - w, w, score));
            const double now = Median(Window(levels, i, w, score));
            // With a median of 100 before, 84 is a cliff and 86 is not. For positive scores the
            // ratio of a broken window lies below CliffShare, so the starting 2.0 of worst lets
            // the first one in and where is filled whenever broken is above zero.
            if (now < CliffShare * before) {
                ++broken;
                if (now / before < worst) {
                    worst = now / before;
                    where = "levels " + Range(i, w) + " have a median score of " + Fixed(now) + ", " +
                            Fixed(100.0 * worst, 0) + " % of the " + Fixed(before) + " of levels " +
                            Range(i - w, w);
                }
            }
        }
        if (broken > 0) {
            report.Broken.push_back("no cliff: " + std::to_string(broken) + " windows of " +
                                    std::to_string(w) + " fall below " + Fixed(100.0 * CliffShare, 0) +
                                    " % of the " + std::to_string(w) + " before, worst " + where);
        }
    }

    // Length rises slowly.
    {
        int longer = 0;
        int most = 0;
        // The level number is i + 1, so the last level looked at is 99.
        for (size_t i = 0; i < n && i + 1 < static_cast<size_t>(ShortBefore); ++i) {
            if (levels[i].FewestMoves > ShortMoves) {
                ++longer;
                most = std::max(most, levels[i].FewestMoves);
            }
        }
        if (longer > 0) {
            report.Broken.push_back("short before " + std::to_string(ShortBefore) + ": " +
                                    std::to_string(longer) + " levels need more than " +
                                    std::to_string(ShortMoves) + " moves, up to " + std::to_string(most));
        }
        int broken = 0;
        double worst = 0.0;
        std::string where;
        const auto w = static_cast<size_t>(LengthWindow);
        for (size_t i = 0; i + w <= n; ++i) {
            // The window holds an even number of levels, so the median can end in a half: 40.5
            // already breaks the limit of 40.
            const double median = Median(Window(levels, i, w, moves));
            if (median > LengthMedian) {
                ++broken;
                if (median > worst) {
                    worst = median;
                    where = "levels " + Range(i, w) + ", " + Fixed(median);
                }
            }
        }
        if (broken > 0) {
            report.Broken.push_back("length: the median fewest moves of " + std::to_string(broken) +
                                    " windows of " + std::to_string(w) + " levels passes " +
                                    Fixed(LengthMedian, 0) + ", worst " + where);
        }
    }

    // New shapes arrive one at a time, and the level after one that the opening did not bring is
    // gentler than it.
    {
        ShapesMet met;
        int crowded = 0;
        std::string firstCrowded;
        int steep = 0;
        std::string firstSteep;
        for (size_t i = 0; i < n; ++i) {
            const Shape shape = ShapeOf(levels[i].Level);
            // NewIn must come before Add. The other way round the level would be compared with
            // itself and could not show anything new.
            const ShapesMet::New found = met.NewIn(shape);
            met.Add(shape);
            if (found.Steps == 0) {
                continue;
            }
            const std::string level = "level " + std::to_string(i + 1);
            report.NewShapes.push_back(level + ": " + found.What);
            // This rule covers the opening levels too, unlike the one on the level after. Both
            // counters sit last in their conditions, so they go up only for a real breach and the
            // text keeps the first.
            if (found.Steps > 1 && crowded++ == 0) {
                firstCrowded =
                    level + " brings " + found.What + ", " + std::to_string(found.Steps) + " steps";
            }
            // Index 40 is level 41, the first beyond the opening. An equal score on the next level
            // counts as a breach, and the last level of the file has no next one to compare.
            if (i >= static_cast<size_t>(OpeningLevels) && i + 1 < n &&
                levels[i + 1].Score >= levels[i].Score && steep++ == 0) {
                firstSteep = level + " brings " + found.What + " and scores " + Fixed(levels[i].Score) +
                             ", the next " + Fixed(levels[i + 1].Score);
            }
        }
        if (crowded > 0) {
            report.Broken.push_back("one new shape at a time: " + std::to_string(crowded) +
                                    " levels bring more than one new thing, first " + firstCrowded);
        }
        if (steep > 0) {
            report.Broken.push_back("gentler after a new shape: " + std::to_string(steep) +
                                    " levels after a new shape score no lower than it, first " + firstSteep);
        }
    }

    // Insight rises instead.
    {
        const auto from = static_cast<size_t>(TrapsAfter);
        const size_t after = n > from ? n - from : 0;
        report.LevelsAfterTraps = static_cast<int>(after);
        std::vector<int> trapping(3, 0);
        std::vector<int> counts(3, 0);
        // With 100 levels after TrapsAfter a third is 33 long, so the counts are 33, 33 and 34.
        // With fewer than three levels after / 3 is zero, and the floor of 1 in the divisor
        // prevents a division by zero.
        for (size_t i = from; i < n; ++i) {
            // The thirds: the remainder goes to the last.
            const size_t third = std::min<size_t>(2, (i - from) / std::max<size_t>(1, after / 3));
            ++counts[third];
            if (levels[i].TrapRate >= TrapRate) {
                ++trapping[third];
                ++report.TrappingLevels;
            }
        }
        // For 100 levels the bound is 33.3, so 33 trapping levels are too few and 34 are enough.
        if (after > 0 && report.TrappingLevels < TrapLevelShare * static_cast<double>(after)) {
            report.Broken.push_back("traps: " + std::to_string(report.TrappingLevels) + " of the " +
                                    std::to_string(after) + " levels after " + std::to_string(TrapsAfter) +
                                    " hold a trap the player walks into at least " +
                                    Fixed(100.0 * TrapRate, 0) + " % of the time, fewer than " +
                                    Fixed(100.0 * TrapLevelShare, 0) + " %");
        }
        std::string shares;
        bool falls = false;
        // Compares neighbouring thirds by cross-multiplying their counts, which avoids rounding.
        // With 33 levels in each and 12 trapping in the first, 11 in the next still passes, as (11
        // + 1) * 33 is not below 12 * 33, while 10 is a fall. An empty third shows as 0 % but is
        // not taken for a fall.
        for (size_t t = 0; t < 3; ++t) {
            const double share = counts[t] > 0 ? static_cast<double>(trapping[t]) / counts[t] : 0.0;
            shares += (t > 0 ? ", " : "") + Fixed(100.0 * share, 0) + " %";
            // One level's worth of slack: thirds of unequal size need not match to the level.
            if (t > 0 && counts[t - 1] > 0 &&
                (trapping[t] + 1) * counts[t - 1] < trapping[t - 1] * counts[t]) {
                falls = true;
            }
        }
        if (falls) {
            report.Broken.push_back(
                "traps grow: the share of trapping levels falls from one third of the levels after " +
                std::to_string(TrapsAfter) + " to the next (" + shares + ")");
        }
    }
    return report;
}

}  // namespace CurveRules

}  // namespace zolvane
