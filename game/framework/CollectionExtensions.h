#pragma once

#include <array>
#include <cstddef>
#include <utility>
#include <vector>

#include "engine/app/Random.h"
#include "engine/scene/World.h"

namespace Kestro {

// Random picks and shuffles with the world's shared random generator, so a seeded test repeats.
class CollectionExtensions {
public:
    CollectionExtensions() = delete;

    // A uniformly chosen element, or null for an empty collection.
    template <class T>
    static T* PickRandom(std::vector<T>& list) {
        return list.empty() ? nullptr : &list[Draw(0, list.size())];
    }
    template <class T>
    static const T* PickRandom(const std::vector<T>& list) {
        return list.empty() ? nullptr : &list[Draw(0, list.size())];
    }
    template <class T, std::size_t N>
    static T* PickRandom(std::array<T, N>& array) {
        return N == 0 ? nullptr : &array[Draw(0, N)];
    }
    template <class T, std::size_t N>
    static const T* PickRandom(const std::array<T, N>& array) {
        return N == 0 ? nullptr : &array[Draw(0, N)];
    }

    // Forward Fisher-Yates: for each i but the last, swaps i with an index drawn from [i, count).
    template <class T>
    static void Shuffle(std::vector<T>& list) {
        const std::size_t count = list.size();
        for (std::size_t i = 0; i + 1 < count; ++i) {
            Swap(list, i, Draw(i, count));
        }
    }

    template <class T>
    static void Swap(std::vector<T>& list, std::size_t i, std::size_t j) {
        using std::swap;
        swap(list.at(i), list.at(j));
    }

    // The last element; std::out_of_range for an empty collection.
    template <class T>
    static T& Last(std::vector<T>& list) {
        return list.at(list.size() - 1);
    }
    template <class T>
    static const T& Last(const std::vector<T>& list) {
        return list.at(list.size() - 1);
    }
    template <class T, std::size_t N>
    static T& Last(std::array<T, N>& array) {
        return array.at(N - 1);
    }
    template <class T, std::size_t N>
    static const T& Last(const std::array<T, N>& array) {
        return array.at(N - 1);
    }

private:
    // Uniform in [min, maxExclusive).
    static std::size_t Draw(std::size_t min, std::size_t maxExclusive) {
        return static_cast<std::size_t>(engine::World::Current().GetRandom().Range(
            static_cast<int>(min), static_cast<int>(maxExclusive)));
    }
};

}  // namespace Kestro
