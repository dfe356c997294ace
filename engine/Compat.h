#pragma once

// What the browser build's C++ library (emscripten's libc++ 13) lacks of C++20, in one place:
// coroutines still live in <experimental/coroutine>, floating-point from_chars and to_chars are
// missing, and so is make_unique_for_overwrite. Everywhere else the standard library's own answer
// is used.

#include <charconv>
#include <memory>
#include <string>
#include <system_error>
#include <type_traits>

#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::noop_coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
#define ZOLVANE_NO_FLOAT_CHARCONV 1
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#endif

namespace engine {

// std::from_chars for every arithmetic type, with the standard's rules for floating types (no
// leading space or '+', no hexadecimal without the format asking for it).
template <class T>
std::from_chars_result FromChars(const char* begin, const char* end, T& value) {
#ifdef ZOLVANE_NO_FLOAT_CHARCONV
    if constexpr (std::is_floating_point_v<T>) {
        const std::string text(begin, end);
        const bool badStart =
            text.empty() || text[0] == '+' || text[0] == ' ' || (text[0] >= '\t' && text[0] <= '\r');
        if (badStart || text.find_first_of("xXpP") != std::string::npos) {
            return {begin, std::errc::invalid_argument};
        }
        char* stop = nullptr;
        errno = 0;
        T parsed{};
        if constexpr (std::is_same_v<T, float>) {
            parsed = std::strtof(text.c_str(), &stop);
        } else if constexpr (std::is_same_v<T, double>) {
            parsed = std::strtod(text.c_str(), &stop);
        } else {
            parsed = std::strtold(text.c_str(), &stop);
        }
        if (stop == text.c_str()) {
            return {begin, std::errc::invalid_argument};
        }
        const char* ptr = begin + (stop - text.c_str());
        if (errno == ERANGE) {
            return {ptr, std::errc::result_out_of_range};
        }
        value = parsed;
        return {ptr, std::errc()};
    } else
#endif
    {
        return std::from_chars(begin, end, value);
    }
}

// std::to_chars, shortest form that reads back as the same value for floating types.
template <class T>
std::to_chars_result ToChars(char* begin, char* end, T value) {
#ifdef ZOLVANE_NO_FLOAT_CHARCONV
    if constexpr (std::is_floating_point_v<T>) {
        char text[64];
        int length = 0;
        for (int precision = 1; precision <= 21; ++precision) {
            length = std::snprintf(text, sizeof text, "%.*Lg", precision, static_cast<long double>(value));
            if (static_cast<T>(std::strtold(text, nullptr)) == value) {
                break;
            }
        }
        if (length < 0 || length > end - begin) {
            return {end, std::errc::value_too_large};
        }
        std::char_traits<char>::copy(begin, text, static_cast<std::size_t>(length));
        return {begin + length, std::errc()};
    } else
#endif
    {
        return std::to_chars(begin, end, value);
    }
}

// std::make_unique_for_overwrite for arrays: storage left uninitialised on purpose.
template <class T>
requires std::is_unbounded_array_v<T> std::unique_ptr<T> MakeUniqueForOverwrite(std::size_t count) {
    return std::unique_ptr<T>(new std::remove_extent_t<T>[count]);
}

}  // namespace engine
