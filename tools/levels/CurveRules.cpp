#include "tools/levels/CurveRules.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "tools/levels/LevelStats.h"

namespace zolvane {

namespace {

std::string Fixed(double value, int decimals = 1) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string Range(size_t first, size_t count) {
    return std::to_string(first + 1) + "-" + std::to_string(first + count);
}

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

double Median(std::vector<double> values) {
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    const size_t half = values.size() / 2;
    return values.size() % 2 == 1 ? values[half] : (values[half - 1] + values[half]) / 2.0;
}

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
            if (levels[i].FewestMoves < 1 || levels[i].FewestMoves > MoveLimit) {
                firstLost = lost++ == 0 ? i : firstLost;
            }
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
        for (size_t at = BreatherEvery; at <= n; at += BreatherEvery) {
            const size_t i = at - 1;
            const double before = Median(Window(levels, i + 1 - BreatherEvery, BreatherEvery - 1, score));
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
        for (size_t i = w; i + w <= n; ++i) {
            const double before = Median(Window(levels, i - w, w, score));
            const double now = Median(Window(levels, i, w, score));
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

    // Insight rises instead.
    {
        const auto from = static_cast<size_t>(TrapsAfter);
        const size_t after = n > from ? n - from : 0;
        report.LevelsAfterTraps = static_cast<int>(after);
        std::vector<int> trapping(3, 0);
        std::vector<int> counts(3, 0);
        for (size_t i = from; i < n; ++i) {
            // The thirds: the remainder goes to the last.
            const size_t third = std::min<size_t>(2, (i - from) / std::max<size_t>(1, after / 3));
            ++counts[third];
            if (levels[i].TrapRate >= TrapRate) {
                ++trapping[third];
                ++report.TrappingLevels;
            }
        }
        if (after > 0 && report.TrappingLevels < TrapLevelShare * static_cast<double>(after)) {
            report.Broken.push_back("traps: " + std::to_string(report.TrappingLevels) + " of the " +
                                    std::to_string(after) + " levels after " + std::to_string(TrapsAfter) +
                                    " hold a trap the player walks into at least " +
                                    Fixed(100.0 * TrapRate, 0) + " % of the time, fewer than " +
                                    Fixed(100.0 * TrapLevelShare, 0) + " %");
        }
        std::string shares;
        bool falls = false;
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
