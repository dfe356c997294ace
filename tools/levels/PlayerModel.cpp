#include "tools/levels/PlayerModel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "tools/levels/SeededRandom.h"

namespace zolvane {

namespace {

using Towers = std::vector<std::vector<std::int32_t>>;

using Random = SeededRandom;

struct Move {
    int From = 0;
    int To = 0;
};

// Hoops in the tower (they are packed from the bottom).
int Filled(const std::vector<std::int32_t>& tower) {
    int n = 0;
    while (n < static_cast<int>(tower.size()) && tower[static_cast<size_t>(n)] != 0) {
        ++n;
    }
    return n;
}

// Length of the run of the top kind at the top of the tower.
int TopRun(const std::vector<std::int32_t>& tower, int filled) {
    if (filled == 0) {
        return 0;
    }
    const std::int32_t top = tower[static_cast<size_t>(filled - 1)];
    int run = 0;
    while (run < filled && tower[static_cast<size_t>(filled - 1 - run)] == top) {
        ++run;
    }
    return run;
}

std::vector<Move> LegalMoves(const Towers& towers) {
    std::vector<Move> moves;
    const int count = static_cast<int>(towers.size());
    for (int from = 0; from < count; ++from) {
        const auto& source = towers[static_cast<size_t>(from)];
        const int sourceFilled = Filled(source);
        if (sourceFilled == 0) {
            continue;
        }
        const std::int32_t kind = source[static_cast<size_t>(sourceFilled - 1)];
        bool triedEmpty = false;
        for (int to = 0; to < count; ++to) {
            if (to == from) {
                continue;
            }
            const auto& target = towers[static_cast<size_t>(to)];
            const int targetFilled = Filled(target);
            if (targetFilled == 0) {
                // Every empty tower is the same move to the eye.
                if (!triedEmpty) {
                    moves.push_back({from, to});
                    triedEmpty = true;
                }
            } else if (targetFilled < static_cast<int>(target.size()) &&
                       target[static_cast<size_t>(targetFilled - 1)] == kind) {
                moves.push_back({from, to});
            }
        }
    }
    return moves;
}

bool Won(const Towers& towers) {
    return std::all_of(towers.begin(), towers.end(), [](const std::vector<std::int32_t>& tower) {
        return tower.front() == 0 ||
               std::all_of(tower.begin(), tower.end(), [&](std::int32_t v) { return v == tower.front(); });
    });
}

void Apply(Towers& towers, const Move& move) {
    auto& source = towers[static_cast<size_t>(move.From)];
    auto& target = towers[static_cast<size_t>(move.To)];
    const int sourceFilled = Filled(source);
    const int targetFilled = Filled(target);
    target[static_cast<size_t>(targetFilled)] = source[static_cast<size_t>(sourceFilled - 1)];
    source[static_cast<size_t>(sourceFilled - 1)] = 0;
}

// How good a move looks at a glance, before the board it leads to is judged.
double Glance(const Towers& towers, const Move& move, const Move* last) {
    const auto& source = towers[static_cast<size_t>(move.From)];
    const auto& target = towers[static_cast<size_t>(move.To)];
    const int sourceFilled = Filled(source);
    const int targetFilled = Filled(target);
    const int sourceRun = TopRun(source, sourceFilled);
    const bool sourcePure = sourceRun == sourceFilled;
    const int height = static_cast<int>(target.size());
    double value = 0.0;
    if (targetFilled == 0) {
        // Moving a tower that is already one kind onto an empty one changes nothing.
        value += sourcePure ? -4.0 : 0.5;
    } else {
        const int targetRun = TopRun(target, targetFilled);
        const bool targetPure = targetRun == targetFilled;
        // Onto its kind: the longer the run it joins, the better it looks, best on a clean tower.
        value += 2.0 + 0.5 * targetRun + (targetPure ? 1.5 : 0.0);
        if (targetPure && targetFilled + 1 == height) {
            value += 6.0;
        }
        if (sourcePure && !targetPure) {
            value -= 2.5;
        }
    }
    if (sourceFilled == 1) {
        value += 1.5;
    } else if (!sourcePure && sourceRun == 1) {
        // Lifting the last of a run uncovers another kind.
        value += 0.5;
    }
    if (last != nullptr && last->From == move.To && last->To == move.From) {
        value -= 6.0;
    }
    return value;
}

Towers Sorted(Towers towers) {
    std::sort(towers.begin(), towers.end());
    return towers;
}

int PlayOnce(const LevelData& level, int budget, const PlayerModelOptions& options, Random& random,
             bool& trapped) {
    Towers towers = level.Towers;
    std::set<Towers> seen{Sorted(towers)};
    Move last{};
    bool haveLast = false;
    for (int moves = 0; moves < budget; ++moves) {
        const std::vector<Move> legal = LegalMoves(towers);
        if (legal.empty()) {
            return -1;
        }
        struct Candidate {
            Move M;
            double Value;
        };
        std::vector<Candidate> candidates;
        candidates.reserve(legal.size());
        for (const Move& move : legal) {
            Towers after = towers;
            Apply(after, move);
            double value = Glance(towers, move, haveLast ? &last : nullptr);
            if (Won(after)) {
                value += 100.0;
            } else if (seen.count(Sorted(after)) != 0) {
                value -= 3.0;
            }
            candidates.push_back({move, value});
        }
        // The few best at a glance are looked one move further.
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const Candidate& a, const Candidate& b) { return a.Value > b.Value; });
        const size_t deep = std::min(candidates.size(), static_cast<size_t>(std::max(0, options.Candidates)));
        for (size_t i = 0; i < deep; ++i) {
            Towers after = towers;
            Apply(after, candidates[i].M);
            double best = -8.0;
            for (const Move& next : LegalMoves(after)) {
                best = std::max(best, Glance(after, next, &candidates[i].M));
            }
            candidates[i].Value += options.LookAhead * best;
        }
        // Gumbel noise: each move is picked with a chance that falls smoothly with its value.
        const Candidate* pick = nullptr;
        double pickValue = -std::numeric_limits<double>::infinity();
        for (const Candidate& c : candidates) {
            const double value = c.Value - options.Noise * std::log(-std::log(random.Unit()));
            if (value > pickValue) {
                pickValue = value;
                pick = &c;
            }
        }
        Apply(towers, pick->M);
        last = pick->M;
        haveLast = true;
        if (Won(towers)) {
            return moves + 1;
        }
        Towers board = Sorted(towers);
        if (options.Traps != nullptr && moves < options.TrapMoves && options.Traps->count(board) != 0) {
            // No win is left from here, so the play is lost; stopping now changes no figure.
            trapped = true;
            return -1;
        }
        seen.insert(std::move(board));
    }
    return -1;
}

}  // namespace

namespace PlayerModel {

int Budget(int fewestMoves) {
    return fewestMoves + std::max(10, fewestMoves);
}

PlayerModelResult Play(const LevelData& level, int budget, const PlayerModelOptions& options) {
    PlayerModelResult result;
    if (level.Towers.empty() || level.Towers.front().empty()) {
        return result;
    }
    std::vector<int> wins;
    for (int run = 0; run < options.Runs; ++run) {
        Random random(options.Seed * 0x100000001B3ull + static_cast<std::uint64_t>(run));
        ++result.Runs;
        bool trapped = false;
        const int moves = PlayOnce(level, budget, options, random, trapped);
        result.Trapped += trapped ? 1 : 0;
        if (moves >= 0) {
            wins.push_back(moves);
        }
    }
    result.Wins = static_cast<int>(wins.size());
    if (!wins.empty()) {
        std::sort(wins.begin(), wins.end());
        result.MedianMoves = wins[wins.size() / 2];
    }
    return result;
}

}  // namespace PlayerModel

}  // namespace zolvane
