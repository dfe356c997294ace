#include "tools/levels/PlayerModel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <unordered_set>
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

// The board as one array, tower after tower, slot 0 first: a play copies and compares boards at
// every move, and a board of separate towers cost an allocation a tower each time.
struct Board {
    int Towers = 0;
    int Height = 0;
    std::vector<std::int32_t> Cells;

    std::int32_t At(int tower, int slot) const { return Cells[static_cast<size_t>(tower * Height + slot)]; }
    std::int32_t& At(int tower, int slot) { return Cells[static_cast<size_t>(tower * Height + slot)]; }

    // Hoops in the tower (they are packed from the bottom).
    int Filled(int tower) const {
        int n = 0;
        while (n < Height && At(tower, n) != 0) {
            ++n;
        }
        return n;
    }

    // Length of the run of the top kind at the top of the tower.
    int TopRun(int tower, int filled) const {
        if (filled == 0) {
            return 0;
        }
        const std::int32_t top = At(tower, filled - 1);
        int run = 0;
        while (run < filled && At(tower, filled - 1 - run) == top) {
            ++run;
        }
        return run;
    }

    // The towers in sorted order, one after another: the same for every order of the towers.
    std::vector<std::int32_t> Sorted() const {
        std::vector<int> order(static_cast<size_t>(Towers));
        for (int t = 0; t < Towers; ++t) {
            order[static_cast<size_t>(t)] = t;
        }
        const auto begin = [&](int t) { return Cells.begin() + static_cast<std::ptrdiff_t>(t * Height); };
        std::sort(order.begin(), order.end(), [&](int a, int b) {
            return std::lexicographical_compare(begin(a), begin(a) + Height, begin(b), begin(b) + Height);
        });
        std::vector<std::int32_t> key;
        key.reserve(Cells.size());
        for (const int t : order) {
            key.insert(key.end(), begin(t), begin(t) + Height);
        }
        return key;
    }
};

struct KeyHash {
    size_t operator()(const std::vector<std::int32_t>& key) const {
        std::uint64_t hash = 0xCBF29CE484222325ull;
        for (const std::int32_t v : key) {
            hash = (hash ^ static_cast<std::uint32_t>(v)) * 0x100000001B3ull;
        }
        return static_cast<size_t>(hash ^ (hash >> 29));
    }
};

std::vector<Move> LegalMoves(const Board& board) {
    std::vector<Move> moves;
    for (int from = 0; from < board.Towers; ++from) {
        const int sourceFilled = board.Filled(from);
        if (sourceFilled == 0) {
            continue;
        }
        const std::int32_t kind = board.At(from, sourceFilled - 1);
        bool triedEmpty = false;
        for (int to = 0; to < board.Towers; ++to) {
            if (to == from) {
                continue;
            }
            const int targetFilled = board.Filled(to);
            if (targetFilled == 0) {
                // Every empty tower is the same move to the eye.
                if (!triedEmpty) {
                    moves.push_back({from, to});
                    triedEmpty = true;
                }
            } else if (targetFilled < board.Height && board.At(to, targetFilled - 1) == kind) {
                moves.push_back({from, to});
            }
        }
    }
    return moves;
}

bool Won(const Board& board) {
    for (int t = 0; t < board.Towers; ++t) {
        for (int s = 1; s < board.Height; ++s) {
            if (board.At(t, s) != board.At(t, 0)) {
                return false;
            }
        }
    }
    return true;
}

void Apply(Board& board, const Move& move) {
    const int sourceFilled = board.Filled(move.From);
    const int targetFilled = board.Filled(move.To);
    board.At(move.To, targetFilled) = board.At(move.From, sourceFilled - 1);
    board.At(move.From, sourceFilled - 1) = 0;
}

// How good a move looks at a glance, before the board it leads to is judged.
double Glance(const Board& board, const Move& move, const Move* last) {
    const int sourceFilled = board.Filled(move.From);
    const int targetFilled = board.Filled(move.To);
    const int sourceRun = board.TopRun(move.From, sourceFilled);
    const bool sourcePure = sourceRun == sourceFilled;
    double value = 0.0;
    if (targetFilled == 0) {
        // Moving a tower that is already one kind onto an empty one changes nothing.
        value += sourcePure ? -4.0 : 0.5;
    } else {
        const int targetRun = board.TopRun(move.To, targetFilled);
        const bool targetPure = targetRun == targetFilled;
        // Onto its kind: the longer the run it joins, the better it looks, best on a clean tower.
        value += 2.0 + 0.5 * targetRun + (targetPure ? 1.5 : 0.0);
        if (targetPure && targetFilled + 1 == board.Height) {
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

Towers AsTowers(const Board& board, const std::vector<std::int32_t>& sorted) {
    Towers towers(static_cast<size_t>(board.Towers));
    for (int t = 0; t < board.Towers; ++t) {
        const auto first = sorted.begin() + static_cast<std::ptrdiff_t>(t * board.Height);
        towers[static_cast<size_t>(t)].assign(first, first + board.Height);
    }
    return towers;
}

int PlayOnce(const Board& start, int budget, const PlayerModelOptions& options, Random& random,
             bool& trapped) {
    Board board = start;
    std::unordered_set<std::vector<std::int32_t>, KeyHash> seen{board.Sorted()};
    Move last{};
    bool haveLast = false;
    struct Candidate {
        Move M;
        double Value;
    };
    std::vector<Candidate> candidates;
    Board after;
    for (int moves = 0; moves < budget; ++moves) {
        const std::vector<Move> legal = LegalMoves(board);
        if (legal.empty()) {
            return -1;
        }
        candidates.clear();
        for (const Move& move : legal) {
            after = board;
            Apply(after, move);
            double value = Glance(board, move, haveLast ? &last : nullptr);
            if (Won(after)) {
                value += 100.0;
            } else if (seen.count(after.Sorted()) != 0) {
                value -= 3.0;
            }
            candidates.push_back({move, value});
        }
        // The few best at a glance are looked one move further.
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const Candidate& a, const Candidate& b) { return a.Value > b.Value; });
        const size_t deep = std::min(candidates.size(), static_cast<size_t>(std::max(0, options.Candidates)));
        for (size_t i = 0; i < deep; ++i) {
            after = board;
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
        Apply(board, pick->M);
        last = pick->M;
        haveLast = true;
        if (Won(board)) {
            return moves + 1;
        }
        std::vector<std::int32_t> key = board.Sorted();
        if (options.Traps != nullptr && moves < options.TrapMoves &&
            options.Traps->count(AsTowers(board, key)) != 0) {
            // No win is left from here, so the play is lost; stopping now changes no figure.
            trapped = true;
            return -1;
        }
        seen.insert(std::move(key));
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
    // Levels of unequal towers are not played (the solver refuses them too).
    if (level.Towers.empty() || level.Towers.front().empty() ||
        std::any_of(level.Towers.begin(), level.Towers.end(), [&](const std::vector<std::int32_t>& t) {
            return t.size() != level.Towers.front().size();
        })) {
        return result;
    }
    Board start;
    start.Towers = static_cast<int>(level.Towers.size());
    start.Height = static_cast<int>(level.Towers.front().size());
    for (const auto& tower : level.Towers) {
        start.Cells.insert(start.Cells.end(), tower.begin(), tower.end());
    }
    std::vector<int> wins;
    for (int run = 0; run < options.Runs; ++run) {
        Random random(options.Seed * 0x100000001B3ull + static_cast<std::uint64_t>(run));
        ++result.Runs;
        bool trapped = false;
        const int moves = PlayOnce(start, budget, options, random, trapped);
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
