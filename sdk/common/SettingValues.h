#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine {
class BuildSettings;
}

namespace sdk {

// Reads the stand-ins' tuning values out of the build settings. A missing key keeps the default; a
// malformed one keeps it too and adds an error that names the settings file, the key and the
// problem. Values are not quoted in errors: some settings are account identifiers.
class SettingValues {
public:
    SettingValues(const engine::BuildSettings& settings, std::string sourceName);

    // A decimal number within [min, max].
    double Number(std::string_view key, double fallback, double min, double max);
    // A chance: a number from 0 to 1.
    double Rate(std::string_view key, double fallback) { return Number(key, fallback, 0.0, 1.0); }
    // "1"/"true" or "0"/"false".
    bool Flag(std::string_view key, bool fallback);
    // An ad unit identifier: exactly 32 lower-case hexadecimal digits. Missing or malformed gives "".
    std::string AdUnitId(std::string_view key);

    // Any text; a missing key gives the fallback.
    std::string Text(std::string_view key, std::string_view fallback);
    // An install-attribution API key: exactly 32 upper-case letters and digits. Missing or
    // malformed gives "".
    std::string AttributionKey(std::string_view key);
    // Records a problem the caller found with the value of `key`.
    void Refuse(std::string_view key, const std::string& problem) { Fail(key, problem); }

    const std::vector<std::string>& Errors() const { return _errors; }

private:
    void Fail(std::string_view key, const std::string& problem);

    const engine::BuildSettings& _settings;
    std::string _sourceName;
    std::vector<std::string> _errors;
};

// Whether `text` is 32 lower-case hexadecimal digits; otherwise *problem says what is wrong with it.
bool IsAdUnitId(std::string_view text, std::string* problem);
// Whether `text` is 32 upper-case letters and digits; otherwise *problem says what is wrong with it.
bool IsAttributionKey(std::string_view text, std::string* problem);

}  // namespace sdk
