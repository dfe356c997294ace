/*
 * Resolves string settings through three layers: overrides set by key, an environment lookup, and
 * the values of the last settings file. LoadFile and Load both fetch text and hand it to LoadText,
 * which either fills the file layer completely or leaves it empty and records the reason in
 * _lastError. Get walks the layers on each call, so a changed environment or a new override shows
 * at once without a reload. Loading touches neither the overrides nor the lookup, so these can be
 * set before or after it.
 */
#include "engine/settings/BuildSettings.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/log/Logger.h"
#include "engine/resources/Resources.h"

namespace engine {
namespace {

// An unset variable gives nullopt, while one set to empty text gives an empty string, which Get
// treats as a real value. The text is copied because getenv's buffer may change when the
// environment does.
std::optional<std::string> ReadProcessEnvironment(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

// Line and column (both from 1) of a byte offset, for messages a person can follow in an editor.
std::string PlaceOf(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    std::size_t line = 1;
    std::size_t column = 1;
    for (std::size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace

// Installs a working lookup from the start, because Get calls _environment without checking it and
// an empty std::function would throw.
BuildSettings::BuildSettings() : _environment(ReadProcessEnvironment) {}

bool BuildSettings::LoadText(std::string_view text, std::string_view sourceName) {
    // The old values go before parsing starts, so a failed reload leaves none of the earlier file
    // behind. New ones gather in a local map and are moved in at the end, so a bad third entry
    // also discards the two good ones before it.
    _fileValues.clear();
    _lastError.clear();
    std::string problem;
    std::map<std::string, std::string, std::less<>> values;
    try {
        const nlohmann::json document = nlohmann::json::parse(text.begin(), text.end());
        if (!document.is_object()) {
            problem =
                std::string("the top level must be an object of strings, found ") + document.type_name();
        } else {
            for (const auto& [key, value] : document.items()) {
                if (!value.is_string()) {
                    // Name the key and the kind only: the value itself may be a secret.
                    problem = "the value of \"" + key + "\" must be a string, found " + value.type_name();
                    break;
                }
                // The parsed object already holds one value per key, so emplace cannot meet a
                // duplicate here.
                values.emplace(key, value.get<std::string>());
            }
        }
    } catch (const nlohmann::json::out_of_range&) {
        // A number too large for a double ("1e999"): the reader refuses it without a place.
        problem = "not valid JSON: a number is too large to read";
    } catch (const nlohmann::json::parse_error& error) {
        // The library's own message quotes the text around the fault, which may hold a value.
        const std::size_t offset = error.byte == 0 ? 0 : error.byte - 1;
        // The reader's byte position counts from 1 and lies one past the text when input runs out.
        // For the five bytes {"a": it reports 6, so offset is 5, equal to the size, and the
        // message says the text ends too early.
        problem = offset >= text.size()
                      ? "not valid JSON: the text ends too early (" + PlaceOf(text, offset) + ")"
                      : "not valid JSON at " + PlaceOf(text, offset);
    }
    if (!problem.empty()) {
        _lastError = "settings file " + std::string(sourceName) + ": " + problem;
        Log().Error(_lastError + "; using the built-in defaults");
        return false;
    }
    _fileValues = std::move(values);
    return true;
}

bool BuildSettings::LoadFile(const std::string& path) {
    // Binary mode keeps line endings untranslated, so the offsets reported by the parser match the
    // bytes on disk.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // LoadText is not reached on this path, so the stale file values have to be cleared here.
        _fileValues.clear();
        _lastError = "settings file " + path + ": cannot be opened";
        Log().Error(_lastError + "; using the built-in defaults");
        return false;
    }
    std::ostringstream content;
    // An empty file gives empty text, which LoadText refuses as ending too early.
    content << in.rdbuf();
    return LoadText(content.str(), path);
}

bool BuildSettings::Load(const Resources& resources) {
    const TextResource text = resources.LoadText(ResourcePath);
    if (!text.Ok()) {
        _fileValues.clear();
        _lastError = "settings file " + text.Error;
        Log().Error(_lastError + "; using the built-in defaults");
        return false;
    }
    // The name is rebuilt from the resource root so that messages show a path to open, not the
    // bare resource path.
    return LoadText(text.Text, (resources.Root() / "settings.json").string());
}

// Passing an empty function restores the process environment, which keeps _environment callable
// for Get.
void BuildSettings::SetEnvironmentLookup(EnvironmentLookup lookup) {
    _environment = lookup ? std::move(lookup) : EnvironmentLookup(ReadProcessEnvironment);
}

void BuildSettings::SetOverride(std::string key, std::string value) {
    // Setting the same key again replaces the earlier value, so the last one given counts.
    _overrides.insert_or_assign(std::move(key), std::move(value));
}

std::optional<std::pair<std::string, std::string>> BuildSettings::ParseAssignment(std::string_view text,
                                                                                  std::string* error) {
    // Splitting at the first '=' leaves later ones in the value: "Url=a?b=c" gives "Url" and
    // "a?b=c". "Url=" gives an empty value, and "=x" is refused.
    const std::size_t equals = text.find('=');
    std::string problem;
    if (equals == std::string_view::npos) {
        problem = "--set expects key=value, the '=' is missing";
    } else if (equals == 0) {
        problem = "--set expects key=value, the key is empty";
    }
    if (!problem.empty()) {
        if (error != nullptr) {
            *error = problem;
        }
        return std::nullopt;
    }
    return std::make_pair(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
}

// Presence decides, not content: an empty string in a higher layer hides the layers below.
// Overrides and file values need the exact key, but the environment is asked by derived name, so
// "StorePageUrl" and "store_page_url" share one variable.
std::optional<std::string> BuildSettings::Get(std::string_view key) const {
    if (auto it = _overrides.find(key); it != _overrides.end()) {
        return it->second;
    }
    if (auto fromEnvironment = _environment(EnvironmentName(key))) {
        return fromEnvironment;
    }
    if (auto it = _fileValues.find(key); it != _fileValues.end()) {
        return it->second;
    }
    return std::nullopt;
}

std::string BuildSettings::Get(std::string_view key, std::string_view fallback) const {
    auto value = Get(key);
    return value ? std::move(*value) : std::string(fallback);
}

std::string BuildSettings::EnvironmentName(std::string_view key) {
    std::string name(EnvironmentPrefix);
    // The casts matter because the cctype functions are undefined for negative char values, which
    // non-ASCII bytes can be.
    const auto isUpper = [](char c) { return std::isupper(static_cast<unsigned char>(c)) != 0; };
    const auto isLower = [](char c) { return std::islower(static_cast<unsigned char>(c)) != 0; };
    const auto isDigit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
    for (std::size_t i = 0; i < key.size(); ++i) {
        const char c = key[i];
        if (!isUpper(c) && !isLower(c) && !isDigit(c)) {
            name += '_';
            continue;
        }
        // A word starts at an upper-case letter after a lower-case letter or digit ("StorePage"),
        // or at the last capital of an acronym that a word follows ("AdURLList" -> AD_URL_LIST).
        if (i > 0 && isUpper(c)) {
            // In "AdURLList" the U follows a lower-case d, so it gets a separator; the second L
            // follows a capital and precedes i, so it does too. A digit opens no word but can end
            // one: "Level2Boss" becomes LEVEL2_BOSS.
            const char previous = key[i - 1];
            const bool afterWord = isLower(previous) || isDigit(previous);
            const bool endsAcronym = isUpper(previous) && i + 1 < key.size() && isLower(key[i + 1]);
            if ((afterWord || endsAcronym) && name.back() != '_') {
                name += '_';
            }
        }
        name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return name;
}

}  // namespace engine
