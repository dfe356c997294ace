#pragma once

#include <cmath>
#include <string_view>
#include <system_error>
#include <type_traits>
#include "engine/Compat.h"

namespace engine {

// The whole of `text` as a number of type T: no spaces, no sign but '-', nothing left over, within
// T's range and, for floating types, finite. `out` changes only on success.
template <class T>
bool ParseWhole(std::string_view text, T& out) {
    T value{};
    const char* begin = text.data();
    const char* end = begin + text.size();
    const auto [ptr, ec] = FromChars(begin, end, value);
    if (text.empty() || ec != std::errc() || ptr != end) {
        return false;
    }
    if constexpr (std::is_floating_point_v<T>) {
        if (!std::isfinite(value)) {
            return false;
        }
    }
    out = value;
    return true;
}

}  // namespace engine
