#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace engine {

class Resources;

// The values a build supplies (store link, support address, ad unit ids, ...): a flat JSON object of
// strings in assets/settings.json, each overridable from the environment as
// ZOLVANE_SETTING_<UPPER_SNAKE_KEY> and from the command line (`--set key=value`). A command-line
// value wins over the environment, the environment over the file. Values are never logged: they
// may be keys or addresses that do not belong in a log someone mails us.
class BuildSettings {
public:
    // Looks up one environment variable by name; the default reads the process environment.
    using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;

    static constexpr std::string_view EnvironmentPrefix = "ZOLVANE_SETTING_";
    // The resource path of the settings file.
    static constexpr std::string_view ResourcePath = "settings";

    BuildSettings();

    // Replaces the file values with those of `text`. On malformed text keeps no file value, logs
    // an error naming `sourceName` and the problem, and returns false; overrides stay in force.
    bool LoadText(std::string_view text, std::string_view sourceName);
    // Reads the file at `path`, then as LoadText. A missing or unreadable file is an error too.
    bool LoadFile(const std::string& path);
    // Reads assets/settings.json through the resources layer, then as LoadText.
    bool Load(const Resources& resources);
    // The problem found by the last load, with the file named; empty after a good load.
    const std::string& LastError() const { return _lastError; }

    void SetEnvironmentLookup(EnvironmentLookup lookup);
    // A command-line override; it wins over the environment and the file.
    void SetOverride(std::string key, std::string value);
    // Splits a `--set` argument "key=value" (the value may contain '=' and may be empty). Returns
    // nothing, and a message in *error, when there is no '=' or no key.
    static std::optional<std::pair<std::string, std::string>> ParseAssignment(std::string_view text,
                                                                              std::string* error);

    std::optional<std::string> Get(std::string_view key) const;
    std::string Get(std::string_view key, std::string_view fallback) const;

    // "StorePageUrl" -> "ZOLVANE_SETTING_STORE_PAGE_URL".
    static std::string EnvironmentName(std::string_view key);

private:
    std::map<std::string, std::string, std::less<>> _fileValues;
    std::map<std::string, std::string, std::less<>> _overrides;
    EnvironmentLookup _environment;
    std::string _lastError;
};

}  // namespace engine
