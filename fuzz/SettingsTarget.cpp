/*
 * Checks the settings loader against an independent reading of the same bytes. The input is split
 * at NUL bytes: the first piece is the text of a settings file, and each later piece is one
 * `--set` argument. Expected works out from the JSON reader alone what the load should give, and
 * FuzzSettings compares success, error text, log and values with it. Overrides are then applied on
 * top, and the names asked of the environment are recorded and checked.
 */
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/log/Logger.h"
#include "engine/settings/BuildSettings.h"
#include "fuzz/FuzzTargets.h"

namespace {

constexpr std::string_view Target = "settings";
constexpr std::string_view FileName = "settings.json";

void Require(bool condition, std::string_view what) {
    fuzz::Require(condition, Target, what);
}

bool IsEnvironmentChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The same file through the JSON reader alone: what a good load must hold, or nothing when the
// load must fail.
std::optional<std::map<std::string, std::string>> Expected(std::string_view text) {
    // With exceptions turned off, a syntax error gives a discarded document instead of a throw.
    // When a key appears twice, the reader keeps the last value.
    const nlohmann::json document = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (document.is_discarded() || !document.is_object()) {
        return std::nullopt;
    }
    std::map<std::string, std::string> values;
    for (const auto& [key, value] : document.items()) {
        if (!value.is_string()) {
            // One value that is not a string refuses the whole file: {"a":"x","b":1} gives
            // nothing, while {} gives an empty map, which still counts as a good load.
            return std::nullopt;
        }
        values[key] = value.get<std::string>();
    }
    return values;
}

}  // namespace

int FuzzSettings(const std::uint8_t* data, size_t size) {
    const std::vector<std::string_view> pieces =
        fuzz::SplitAtNul(std::string_view(reinterpret_cast<const char*>(data), size));
    engine::Logger logger;
    logger.SetEcho(false);
    logger.SetCapture(true);
    engine::SetCurrentLogger(&logger);

    engine::BuildSettings settings;
    std::vector<std::string> asked;
    // Each name is noted and answered with nothing, so no value read below comes from the
    // environment.
    settings.SetEnvironmentLookup([&asked](const std::string& name) -> std::optional<std::string> {
        asked.push_back(name);
        return std::nullopt;
    });

    const std::string_view text = pieces.front();
    const bool loaded = settings.LoadText(text, FileName);
    const auto expected = Expected(text);
    Require(loaded == expected.has_value(), "a file loads exactly when it is an object of strings");
    Require(loaded == settings.LastError().empty(), "a failed load, and only that, leaves an error");
    if (!loaded) {
        Require(settings.LastError().starts_with("settings file settings.json: "),
                "the error names the file");
        Require(logger.Captured().size() == 1 && logger.Captured()[0].Level == engine::LogLevel::Error,
                "a failed load logs one error");
    } else {
        Require(logger.Captured().empty(), "a good load logs nothing");
        // Dereferencing expected relies on the check above that ties it to loaded.
        for (const auto& [key, value] : *expected) {
            Require(settings.Get(key) == value, "every file value reads back");
        }
    }

    // `--set` arguments: a good one splits at its first '=' and wins over the file.
    std::map<std::string, std::string> overrides;
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        const std::string_view argument = pieces[i];
        std::string error;
        const auto assignment = engine::BuildSettings::ParseAssignment(argument, &error);
        // "a=b=c" must give key a and value b=c, while "=b" and "ab" must be refused.
        const std::size_t equals = argument.find('=');
        Require(assignment.has_value() == (equals != std::string_view::npos && equals > 0),
                "an assignment parses exactly when it has a key and an '='");
        if (!assignment) {
            Require(error.starts_with("--set expects key=value"), "a refused assignment says why");
            continue;
        }
        Require(assignment->first.find('=') == std::string::npos, "the key stops at the first '='");
        Require(assignment->first + "=" + assignment->second == argument, "key and value are the argument");
        settings.SetOverride(assignment->first, assignment->second);
        // A repeated key replaces the earlier one, so after a=1 and a=2 the map holds 2.
        overrides[assignment->first] = assignment->second;
    }
    for (const auto& [key, value] : overrides) {
        Require(settings.Get(key) == value, "the last override of a key wins");
    }

    // Earlier Get calls may have asked for names too; clearing them leaves just those of the
    // probe.
    asked.clear();
    const std::string probe = expected && !expected->empty() ? expected->begin()->first : "StorePageUrl";
    (void)settings.Get(probe, "fallback");
    // An overridden probe is left out, since its value need not come from as far down as the
    // environment.
    if (!overrides.contains(probe)) {
        Require(asked.size() == 1 && asked[0] == engine::BuildSettings::EnvironmentName(probe),
                "the environment is asked under the key's name");
    }
    for (const auto& [key, value] : overrides) {
        const std::string name = engine::BuildSettings::EnvironmentName(key);
        Require(name.starts_with(engine::BuildSettings::EnvironmentPrefix),
                "environment names keep the prefix");
        for (const char c : name) {
            Require(IsEnvironmentChar(c), "environment names are upper snake case");
        }
    }
    // The logger is a local, so it must stop being the current one before it goes out of scope.
    engine::SetCurrentLogger(nullptr);
    return 0;
}
