#pragma once

#include <array>
#include <cstdint>

#include <glm/vec2.hpp>

namespace engine {

// The shared random generator. The algorithm is xoshiro128** (Blackman and Vigna) with its
// 128-bit state filled from the 32-bit seed by SplitMix64, so a seeded run repeats exactly on
// every machine and compiler; std:: distributions are avoided for the same reason.
class Random {
public:
    // Seeded from the operating system's entropy source.
    Random();
    explicit Random(std::uint32_t seed);

    void Seed(std::uint32_t seed);

    // Uniform in [min, maxExclusive); min >= maxExclusive returns min.
    int Range(int min, int maxExclusive);
    // Uniform in [min, max], both ends included.
    float Range(float min, float max);
    // Uniform in [0, 1], both ends included.
    float Value();
    // Uniform over the disc of radius 1.
    glm::vec2 InsideUnitCircle();

    // The next raw 32-bit output.
    std::uint32_t NextUInt();

private:
    std::array<std::uint32_t, 4> _state{};
};

}  // namespace engine
