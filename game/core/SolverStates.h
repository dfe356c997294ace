#pragma once

// The solvers' shared state encoding: a tower as one integer, a state as its sorted towers, and the
// hash of a state. Only the solvers include this.

#include <bit>
#include <cstddef>
#include <cstdint>

namespace solver_detail {

// A tower is one integer of 4 bits a slot, the bottom slot in the highest nibble and the top slot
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
        return key == 0 ? 0 : _height - (std::countr_zero(static_cast<uint64_t>(key)) >> 2);
    }
    // Only for towers that hold a hoop.
    int TopOf(Key key, int count) const { return static_cast<int>((key >> Shift(count - 1)) & 15u); }
    Key Pop(Key key, int count) const {
        return static_cast<Key>(key & ~(static_cast<Key>(15) << Shift(count - 1)));
    }
    // Only for towers with room.
    Key Push(Key key, int count, int kind) const {
        return static_cast<Key>(key | (static_cast<Key>(kind) << Shift(count)));
    }

private:
    int Shift(int slot) const { return 4 * (_height - 1 - slot); }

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

// A state's hash, from the words of its tower array; `mask` clears what lies past the array in the
// last word.
inline uint64_t HashWords(const uint64_t* words, size_t count, uint64_t mask) {
    uint64_t hash = 0x9E3779B97F4A7C15ull;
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
