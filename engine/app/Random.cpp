#include "engine/app/Random.h"

#include <cmath>
#include <random>

namespace engine {

namespace {

std::uint64_t SplitMix64(std::uint64_t& x) {
    x += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = x;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

constexpr std::uint32_t Rotl(std::uint32_t x, int k) {
    return (x << k) | (x >> (32 - k));
}

}  // namespace

Random::Random() {
    Seed(std::random_device{}());
}

Random::Random(std::uint32_t seed) {
    Seed(seed);
}

void Random::Seed(std::uint32_t seed) {
    std::uint64_t x = seed;
    const std::uint64_t a = SplitMix64(x);
    const std::uint64_t b = SplitMix64(x);
    _state = {static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(a >> 32),
              static_cast<std::uint32_t>(b), static_cast<std::uint32_t>(b >> 32)};
    // SplitMix64 never yields an all-zero 128-bit state from consecutive outputs, but the
    // generator would be stuck there, so guard it anyway.
    if ((_state[0] | _state[1] | _state[2] | _state[3]) == 0) {
        _state[0] = 1;
    }
}

std::uint32_t Random::NextUInt() {
    const std::uint32_t result = Rotl(_state[1] * 5, 7) * 9;
    const std::uint32_t t = _state[1] << 9;
    _state[2] ^= _state[0];
    _state[3] ^= _state[1];
    _state[1] ^= _state[2];
    _state[0] ^= _state[3];
    _state[2] ^= t;
    _state[3] = Rotl(_state[3], 11);
    return result;
}

int Random::Range(int min, int maxExclusive) {
    if (min >= maxExclusive) {
        return min;
    }
    const auto span = static_cast<std::uint32_t>(static_cast<std::int64_t>(maxExclusive) - min);
    // Lemire's multiply-and-reject: unbiased without a division in the common case.
    std::uint64_t m = static_cast<std::uint64_t>(NextUInt()) * span;
    auto low = static_cast<std::uint32_t>(m);
    if (low < span) {
        const std::uint32_t threshold = (0u - span) % span;
        while (low < threshold) {
            m = static_cast<std::uint64_t>(NextUInt()) * span;
            low = static_cast<std::uint32_t>(m);
        }
    }
    return static_cast<int>(static_cast<std::int64_t>(min) + static_cast<std::int64_t>(m >> 32));
}

float Random::Value() {
    // 24 bits fill a float's mantissa exactly; dividing by the largest value makes 1 reachable.
    constexpr std::uint32_t Max = (1u << 24) - 1;
    return static_cast<float>(NextUInt() >> 8) / static_cast<float>(Max);
}

float Random::Range(float min, float max) {
    // std::lerp is exact at both ends and monotonic, so the result never leaves [min, max].
    return std::lerp(min, max, Value());
}

glm::vec2 Random::InsideUnitCircle() {
    while (true) {
        const glm::vec2 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
        if (p.x * p.x + p.y * p.y <= 1.0f) {
            return p;
        }
    }
}

}  // namespace engine
