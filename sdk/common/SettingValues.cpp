/*
 * Turns build setting text into checked numbers, flags, keys and plain text. Each reader looks its
 * key up first, then parses and checks what it finds; a refused value goes through Fail, which
 * adds one line to _errors, and the caller gets the fallback or an empty string. Reading goes on
 * after a problem, so Errors() is complete only after the last read.
 */
#include "sdk/common/SettingValues.h"

#include <sstream>

#include "engine/settings/BuildSettings.h"
#include "engine/settings/ParseWhole.h"

namespace sdk {
namespace {

// Stream output drops trailing zeros, so 0.05 reads "0.05" where std::to_string would give
// "0.050000".
std::string FormatNumber(double value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

// Whether `text` is exactly 32 characters that `allowed` takes; `what` names them in the problem.
bool IsKeyOf32(std::string_view text, bool (*allowed)(char), const char* what, std::string* problem) {
    constexpr std::size_t Length = 32;
    std::string found;
    // The length is settled first: 31 characters give "it has 31 characters" and none of them is
    // examined. Otherwise the first bad one is named by its place counted from 1, not by its
    // content: an 'A' at index 4 of an ad unit identifier gives "character 5 is not one".
    if (text.size() != Length) {
        found = "it has " + std::to_string(text.size()) + " characters";
    } else {
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (!allowed(text[i])) {
                found = "character " + std::to_string(i + 1) + " is not one";
                break;
            }
        }
    }
    if (found.empty()) {
        return true;
    }
    if (problem != nullptr) {
        *problem = std::string("must be 32 ") + what + ", " + found;
    }
    return false;
}

}  // namespace

bool IsAdUnitId(std::string_view text, std::string* problem) {
    return IsKeyOf32(
        text, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); },
        "lower-case hexadecimal digits", problem);
}

bool IsAttributionKey(std::string_view text, std::string* problem) {
    return IsKeyOf32(
        text, [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'); },
        "upper-case letters and digits", problem);
}

// Only a reference to `settings` is kept, so it must outlive this object.
SettingValues::SettingValues(const engine::BuildSettings& settings, std::string sourceName)
    : _settings(settings), _sourceName(std::move(sourceName)) {}

void SettingValues::Fail(std::string_view key, const std::string& problem) {
    _errors.push_back(_sourceName + ": setting \"" + std::string(key) + "\" " + problem);
}

double SettingValues::Number(std::string_view key, double fallback, double min, double max) {
    const auto text = _settings.Get(key);
    if (!text) {
        return fallback;
    }
    double value = 0.0;
    if (!engine::ParseWhole(*text, value)) {
        Fail(key, "is not a decimal number; using " + FormatNumber(fallback));
        return fallback;
    }
    // Both ends are allowed. A value outside gives the fallback, not the nearer end, and the
    // fallback itself is not checked against the range.
    if (value < min || value > max) {
        Fail(key, "must lie from " + FormatNumber(min) + " to " + FormatNumber(max) + "; using " +
                      FormatNumber(fallback));
        return fallback;
    }
    return value;
}

bool SettingValues::Flag(std::string_view key, bool fallback) {
    const auto text = _settings.Get(key);
    if (!text) {
        return fallback;
    }
    // The match is exact, so "True" is reported and gives the fallback.
    if (*text == "1" || *text == "true") {
        return true;
    }
    if (*text == "0" || *text == "false") {
        return false;
    }
    Fail(key, std::string("must be 1, 0, true or false; using ") + (fallback ? "1" : "0"));
    return fallback;
}

// Unlike in Number and Flag, a missing key is an error here, as there is no fallback to use.
std::string SettingValues::AdUnitId(std::string_view key) {
    const auto text = _settings.Get(key);
    if (!text) {
        Fail(key, "is missing: no ads of this unit can be requested");
        return {};
    }
    std::string problem;
    if (!IsAdUnitId(*text, &problem)) {
        Fail(key, problem + ": no ads of this unit can be requested");
        return {};
    }
    return *text;
}

std::string SettingValues::Text(std::string_view key, std::string_view fallback) {
    const auto text = _settings.Get(key);
    return text ? *text : std::string(fallback);
}

std::string SettingValues::AttributionKey(std::string_view key) {
    const auto text = _settings.Get(key);
    if (!text) {
        Fail(key, "is missing: no app opens are reported for attribution");
        return {};
    }
    std::string problem;
    if (!IsAttributionKey(*text, &problem)) {
        Fail(key, problem + ": no app opens are reported for attribution");
        return {};
    }
    return *text;
}

}  // namespace sdk
