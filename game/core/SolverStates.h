#pragma once

// The solvers' shared state encoding: a tower as one integer, a state as its sorted towers, and the
// hash of a state. Only the solvers include this.

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "game/core/LevelData.h"
#include "game/core/LevelSolver.h"

namespace zolvane {

namespace solver_detail {

// Bits of one slot in a tower's integer: kinds 1..15, and 0 for an empty slot.
inline constexpr int SlotBits = 4;
inline constexpr unsigned SlotMask = (1u << SlotBits) - 1;
// Numbers a slot can hold, the empty 0 included: the size of the tables indexed by kind.
inline constexpr int KindSlots = 1 << SlotBits;

// A tower is one integer of SlotBits bits a slot, the bottom slot in the highest nibble and the top slot
// in the lowest of `height` nibbles, kinds renumbered 1..15 and an empty slot 0. A state is its
// towers in ascending order, which makes it the same for every order of the towers, and is stored
// as that array. A move changes only the low end of two towers, so each keeps its place among
// towers with other bottoms: a successor is its parent with two entries changed and moved a step
// or two, built with no packing.
template <class Key>
class Towers {
public:
    explicit Towers(int height) : _height(height) {}

    int CountOf(Key key) const {
        return key == 0 ? 0
                        : _height - static_cast<int>(static_cast<unsigned>(
                                                         std::countr_zero(static_cast<std::uint64_t>(key))) /
                                                     SlotBits);
    }
    // Only for towers that hold a hoop.
    int TopOf(Key key, int count) const { return static_cast<int>((key >> Shift(count - 1)) & SlotMask); }
    Key Pop(Key key, int count) const {
        return static_cast<Key>(key & ~(static_cast<Key>(SlotMask) << Shift(count - 1)));
    }
    // Only for towers with room.
    Key Push(Key key, int count, int kind) const {
        return static_cast<Key>(key | (static_cast<Key>(kind) << Shift(count)));
    }

private:
    int Shift(int slot) const { return SlotBits * (_height - 1 - slot); }

    int _height;
};

// Two towers change per move, so the array is almost sorted and insertion sort is the fast choice.
template <class Key>
void SortTowers(Key* towers, int count) {
    for (int i = 1; i < count; ++i) {
        const Key value = towers[i];
        int j = i;
        while (j > 0 && towers[j - 1] > value) {
            towers[j] = towers[j - 1];
            --j;
        }
        towers[j] = value;
    }
}

// Calls move(source, popped, target, pushed) for every move of a sorted state, in source then target
// order, until it returns true; `popped` and `pushed` are the two towers after the move. Equal towers
// give equal successors, so only the first of a run of equal towers is a source or a target, and all
// empty towers count as one.
// Targets are bits of a 32-bit mask.
inline constexpr int MaxMoveTowers = 32;

template <class Key, class Move>
inline void ForEachMove(const Towers<Key>& ops, const Key* state, int towers, int height, Move&& move) {
    int counts[MaxMoveTowers];
    int tops[MaxMoveTowers];
    std::array<std::uint32_t, KindSlots> targetsByKind{};
    int firstEmpty = -1;
    for (int t = 0; t < towers; ++t) {
        const Key key = state[t];
        const int count = ops.CountOf(key);
        counts[t] = count;
        if (count == 0) {
            tops[t] = 0;
            if (firstEmpty < 0) {
                firstEmpty = t;
            }
            continue;
        }
        tops[t] = ops.TopOf(key, count);
        if (count < height && (t == 0 || key != state[t - 1])) {
            targetsByKind[static_cast<size_t>(tops[t])] |= std::uint32_t{1} << t;
        }
    }
    for (int s = 0; s < towers; ++s) {
        const int count = counts[s];
        if (count == 0 || (s > 0 && state[s] == state[s - 1])) {
            continue;
        }
        const int kind = tops[s];
        const Key popped = ops.Pop(state[s], count);
        std::uint32_t targets = targetsByKind[static_cast<size_t>(kind)] & ~(std::uint32_t{1} << s);
        // The twin of s is a target of its own: moving onto it is not moving onto s.
        if (s + 1 < towers && state[s + 1] == state[s] && count < height) {
            targets |= std::uint32_t{1} << (s + 1);
        }
        for (; targets != 0; targets &= targets - 1) {
            const int t = std::countr_zero(targets);
            // The two towers would swap contents, which is the same state.
            if (popped != state[t] && move(s, popped, t, ops.Push(state[t], counts[t], kind))) {
                return;
            }
        }
        // A lone hoop moved onto an empty tower only swaps the two towers.
        if (firstEmpty >= 0 && count > 1 && move(s, popped, firstEmpty, ops.Push(0, 0, kind))) {
            return;
        }
    }
}

// Puts the two changed towers of a copy of the parent into place. The source lost its top, so it
// can only move left; the target grew and moves right.
template <class Key>
inline void PlaceMove(Key* next, int towers, int s, Key popped, int t, Key pushed) {
    int i = s;
    while (i > 0 && next[i - 1] > popped) {
        next[i] = next[i - 1];
        --i;
    }
    next[i] = popped;
    int j = (t >= i && t < s) ? t + 1 : t;
    while (j + 1 < towers && next[j + 1] < pushed) {
        next[j] = next[j + 1];
        ++j;
    }
    next[j] = pushed;
}

// The level's kinds as dense numbers 1..K in order of value, and the hoop count of each.
struct Kinds {
    std::vector<std::int32_t> Values;
    std::array<int, KindSlots> Counts{};

    explicit Kinds(const LevelData& level) {
        for (const auto& tower : level.Towers) {
            for (const std::int32_t value : tower) {
                if (value > 0) {
                    Values.push_back(value);
                }
            }
        }
        std::sort(Values.begin(), Values.end());
        Values.erase(std::unique(Values.begin(), Values.end()), Values.end());
        for (const auto& tower : level.Towers) {
            for (const std::int32_t value : tower) {
                if (value > 0) {
                    ++Counts[static_cast<size_t>(Dense(value))];
                }
            }
        }
    }

    int Count() const { return static_cast<int>(Values.size()); }
    int Dense(std::int32_t value) const {
        return static_cast<int>(std::lower_bound(Values.begin(), Values.end(), value) - Values.begin()) + 1;
    }

    // The level's towers as a sorted state.
    template <class Key>
    void ToTowers(const LevelData& level, const Towers<Key>& ops, Key* out) const {
        const auto count = static_cast<int>(level.Towers.size());
        for (int i = 0; i < count; ++i) {
            Key tower = 0;
            int hoops = 0;
            for (const std::int32_t value : level.Towers[static_cast<size_t>(i)]) {
                if (value > 0) {
                    tower = ops.Push(tower, hoops++, Dense(value));
                }
            }
            out[i] = tower;
        }
        SortTowers(out, count);
    }
};

// The verdict of a search that has ended: called off, out of states, or done, having found a win
// in `found` moves (-1 for none). True for a win, whose solution the caller then adds.
inline bool SetVerdict(LevelSolveResult& result, const LevelSolverOptions& options, bool stopped,
                       bool outOfStates, int found) {
    if (stopped) {
        result.Verdict = SolveVerdict::Stopped;
        result.Problem = "the search was called off or passed its deadline";
        return false;
    }
    if (outOfStates) {
        result.Verdict = SolveVerdict::StateLimitReached;
        result.Problem = "the search passed " + std::to_string(options.MaxStates) + " states";
        return false;
    }
    if (found < 0) {
        result.Verdict = SolveVerdict::NotWinnable;
        return false;
    }
    result.Verdict = SolveVerdict::Winnable;
    result.FewestMoves = found;
    return true;
}

// Names the real towers of a chain of sorted states, each one move after the one before:
// stateAt(0) is the start and stateAt(moves) the win. The moves are replayed on the level itself,
// trying each pair of towers; empty when some step is not one move.
template <class Key, class StateAt>
std::vector<Common::Collections::Pair<int, int>> NameMoves(const LevelData& level, const Kinds& kinds,
                                                           const Towers<Key>& ops, int moves,
                                                           StateAt&& stateAt) {
    const auto n = static_cast<int>(level.Towers.size());
    if (n > LevelSolver::MaxTowers) {
        return {};
    }
    std::vector<Common::Collections::Pair<int, int>> solution;
    LevelData state = level.Copy();
    Key towers[LevelSolver::MaxTowers];
    for (int step = 1; step <= moves; ++step) {
        bool moved = false;
        for (int from = 0; from < n && !moved; ++from) {
            for (int to = 0; to < n && !moved; ++to) {
                if (from == to) {
                    continue;
                }
                LevelData next = state.Copy();
                if (!next.MoveItem(from, to)) {
                    continue;
                }
                kinds.ToTowers(next, ops, towers);
                if (std::memcmp(towers, stateAt(step), static_cast<size_t>(n) * sizeof(Key)) == 0) {
                    solution.emplace_back(from, to);
                    state = std::move(next);
                    moved = true;
                }
            }
        }
        if (!moved) {
            return {};
        }
    }
    return solution;
}

// The shard of a state: the top `bits` bits of its hash, which the table slots never use.
inline std::uint32_t ShardOfHash(std::uint64_t hash, int bits) {
    return static_cast<std::uint32_t>(hash >> (64 - bits));
}

// A state's hash, from the words of its tower array; `mask` clears what lies past the array in the
// last word.
inline std::uint64_t HashWords(const std::uint64_t* words, size_t count, std::uint64_t mask) {
    std::uint64_t hash = 0x9E3779B97F4A7C15ull;
    for (size_t i = 0; i + 1 < count; ++i) {
        hash = (hash ^ words[i]) * 0xFF51AFD7ED558CCDull;
        hash ^= hash >> 32;
    }
    hash = (hash ^ (words[count - 1] & mask)) * 0xFF51AFD7ED558CCDull;
    hash ^= hash >> 29;
    hash *= 0xC4CEB9FE1A85EC53ull;
    return hash ^ (hash >> 32);
}

}  // namespace solver_detail

}  // namespace zolvane
