#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace zolvane {

// A small seeded generator of our own (splitmix64), so that a seed deals the same levels and plays
// the same games with every standard library.
class SeededRandom {
public:
    explicit SeededRandom(std::uint64_t seed) : _state(seed) {}

    std::uint64_t Next() {
        std::uint64_t z = (_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // Uniform in [0, bound), without the bias of a plain remainder.
    std::uint64_t Below(std::uint64_t bound) {
        const std::uint64_t threshold = (0 - bound) % bound;
        for (;;) {
            const std::uint64_t value = Next();
            if (value >= threshold) {
                return value % bound;
            }
        }
    }

    // Uniform in (0, 1).
    double Unit() { return (static_cast<double>(Next() >> 11) + 0.5) / 9007199254740992.0; }

    template <typename T>
    void Shuffle(std::vector<T>& items) {
        for (std::size_t i = items.size(); i > 1; --i) {
            std::swap(items[i - 1], items[Below(i)]);
        }
    }

private:
    std::uint64_t _state;
};

}  // namespace zolvane
