#pragma once

#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

// The maker's shared collection type, under the namespace and with the lower-case fields its other
// games know it by; hence not `zolvane`, nor PascalCase fields.
namespace Common::Collections {

// A two-field value: a move (source, target) or a search node (state, key).
template <typename T, typename K>
struct Pair {
    T first;
    K second;

    // Taking the arguments by value and moving them in lets callers hand over temporaries without
    // a copy.
    Pair(T firstValue, K secondValue) : first(std::move(firstValue)), second(std::move(secondValue)) {}

    void Deconstruct(T& firstOut, K& secondOut) const {
        firstOut = first;
        secondOut = second;
    }

    bool operator==(const Pair& other) const = default;
};

// get<I> for structured bindings: auto [from, to] = move;
template <std::size_t I, typename T, typename K>
constexpr auto& get(Pair<T, K>& pair) noexcept {
    static_assert(I < 2);
    if constexpr (I == 0) {
        return pair.first;
    } else {
        return pair.second;
    }
}

template <std::size_t I, typename T, typename K>
constexpr const auto& get(const Pair<T, K>& pair) noexcept {
    static_assert(I < 2);
    if constexpr (I == 0) {
        return pair.first;
    } else {
        return pair.second;
    }
}

// Chosen when a binding unpacks a pair held by value, as in auto [a, b] = f().
template <std::size_t I, typename T, typename K>
constexpr auto&& get(Pair<T, K>&& pair) noexcept {
    static_assert(I < 2);
    if constexpr (I == 0) {
        return std::move(pair.first);
    } else {
        return std::move(pair.second);
    }
}

}  // namespace Common::Collections

template <typename T, typename K>
struct std::tuple_size<Common::Collections::Pair<T, K>> : std::integral_constant<std::size_t, 2> {};

template <typename T, typename K>
struct std::tuple_element<0, Common::Collections::Pair<T, K>> {
    using type = T;
};

template <typename T, typename K>
struct std::tuple_element<1, Common::Collections::Pair<T, K>> {
    using type = K;
};
