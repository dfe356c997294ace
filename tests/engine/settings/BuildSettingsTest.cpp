/*
 * Checks how layered settings are resolved: an override beats an environment variable, which beats
 * the loaded JSON text, and a key found in no layer gives nullopt or the caller's fallback. The
 * fixture swaps the process environment for a map and captures the shared log, so tests can also
 * check what a load reports. Failed loads must empty the file layer, leave overrides alone and
 * keep setting values out of the log. The tests outside the fixture cover name conversion,
 * assignment parsing, the real process environment and the settings file in the source assets.
 */
#include "engine/settings/BuildSettings.h"

#include <cstdlib>
#include <map>

#include <gtest/gtest.h>

#include "engine/log/Logger.h"
#include "engine/resources/Resources.h"

namespace engine {
namespace {

class BuildSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The log outlives each test, so entries left by an earlier one are cleared here, or the
        // counts below would be wrong.
        Log().SetEcho(false);
        Log().SetCapture(true);
        Log().ClearCaptured();
        // No test here fills the map, so lookups through _settings miss and a variable set on the
        // machine cannot change a result.
        _settings.SetEnvironmentLookup([this](const std::string& name) -> std::optional<std::string> {
            auto it = _environment.find(name);
            if (it == _environment.end()) {
                return std::nullopt;
            }
            return it->second;
        });
    }
    // Puts the shared log back to echoing without capture for tests that do not use this fixture.
    void TearDown() override {
        Log().SetCapture(false);
        Log().SetEcho(true);
    }

    std::string AllLogText() const {
        std::string all;
        for (const LogEntry& entry : Log().Captured()) {
            all += entry.Text + "\n";
        }
        return all;
    }

    // Declared before _settings, so it is destroyed after the object whose lookup reads it.
    std::map<std::string, std::string> _environment;
    BuildSettings _settings;
};

TEST_F(BuildSettingsTest, CommandLineBeatsEnvironmentBeatsFile) {
    struct Case {
        const char* Name;
        // In each layer nullopt means the key is absent, while an empty string means it is present
        // with an empty value.
        std::optional<std::string> File, Environment, CommandLine, Expected;
    };
    const Case cases[] = {
        {"nowhere", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"file only", "file", std::nullopt, std::nullopt, "file"},
        {"environment over file", "file", "env", std::nullopt, "env"},
        {"command line over all", "file", "env", "cli", "cli"},
        {"command line over environment", std::nullopt, "env", "cli", "cli"},
        {"empty environment value still counts", "file", "", std::nullopt, ""},
        {"empty file value is a value", "", std::nullopt, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new object for each case, since an override set in one case would still win in the
        // next.
        BuildSettings settings;
        std::map<std::string, std::string> environment;
        if (c.Environment) {
            environment["ZOLVANE_SETTING_STORE_PAGE_URL"] = *c.Environment;
        }
        settings.SetEnvironmentLookup([&environment](const std::string& name) -> std::optional<std::string> {
            auto it = environment.find(name);
            return it == environment.end() ? std::nullopt : std::optional<std::string>(it->second);
        });
        // The value is pasted into the JSON without escaping, so case values must not hold quotes
        // or backslashes. Without a file value the text is an empty object, which still loads
        // successfully.
        const std::string text = c.File ? R"({"StorePageUrl": ")" + *c.File + R"(", "Other": "x"})" : "{}";
        ASSERT_TRUE(settings.LoadText(text, "settings.json"));
        if (c.CommandLine) {
            settings.SetOverride("StorePageUrl", *c.CommandLine);
        }
        EXPECT_EQ(settings.Get("StorePageUrl"), c.Expected);
        // The fallback stands in only when no layer has the key; an empty value is returned as it
        // is.
        EXPECT_EQ(settings.Get("StorePageUrl", "fallback"), c.Expected.value_or("fallback"));
        // Other exists only in the file layer, which shows that overriding one key leaves its
        // neighbours readable.
        EXPECT_EQ(settings.Get("Other"), c.File ? std::optional<std::string>("x") : std::nullopt);
    }
}

TEST_F(BuildSettingsTest, MalformedFileIsNamedKeepsDefaultsAndNeverLeaksValues) {
    struct Case {
        const char* Text;
        const char* Problem;
    };
    const Case cases[] = {
        {R"({"StorePageUrl": "secret-token-1", )", "ends too early"},
        {"{\n  \"StorePageUrl\": \"secret-token-1\",\n  oops\n}", "line 3, column 3"},
        {R"(["secret-token-1"])", "top level must be an object of strings, found array"},
        {R"({"StorePageUrl": "secret-token-1", "Count": 3})", "\"Count\" must be a string, found number"},
        {R"({"StorePageUrl": "secret-token-1", "Ids": {"a": "b"}})",
         "\"Ids\" must be a string, found object"},
        {"", "ends too early"},
        {R"({"StorePageUrl": "secret-token-1", "Big": 1e999})", "a number is too large to read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        Log().ClearCaptured();
        // A good load comes first so there are old file values for the failed load to remove.
        ASSERT_TRUE(_settings.LoadText(R"({"SupportEmail": "old@example.com"})", "assets/settings.json"));
        _settings.SetOverride("ProductName", "FromCommandLine");

        EXPECT_FALSE(_settings.LoadText(c.Text, "assets/settings.json"));
        EXPECT_NE(_settings.LastError().find("assets/settings.json"), std::string::npos)
            << _settings.LastError();
        EXPECT_NE(_settings.LastError().find(c.Problem), std::string::npos) << _settings.LastError();
        // Nothing of a half-read file survives, nor the previous file's values.
        EXPECT_EQ(_settings.Get("StorePageUrl"), std::nullopt);
        EXPECT_EQ(_settings.Get("SupportEmail"), std::nullopt);
        // Overrides are kept apart from the file values, so a failed load does not touch them.
        EXPECT_EQ(_settings.Get("ProductName"), "FromCommandLine");

        // Exactly one entry covers both loads: the good one logs nothing and the bad one logs
        // once. It is an assertion because the next line indexes the entry.
        ASSERT_EQ(Log().Captured().size(), 1u);
        EXPECT_EQ(Log().Captured()[0].Level, LogLevel::Error);
        EXPECT_EQ(AllLogText().find("secret-token-1"), std::string::npos) << AllLogText();
    }
}

TEST_F(BuildSettingsTest, MissingFileIsAnErrorNamingThePath) {
    ASSERT_TRUE(_settings.LoadText(R"({"ProductName": "Zolvane"})", "settings.json"));
    EXPECT_FALSE(_settings.LoadFile("/nonexistent/zolvane/settings.json"));
    EXPECT_NE(_settings.LastError().find("/nonexistent/zolvane/settings.json"), std::string::npos);
    EXPECT_EQ(_settings.Get("ProductName"), std::nullopt);

    Resources resources;
    resources.SetRoot("/nonexistent/zolvane");
    // Loaded again because the failed LoadFile above emptied the file layer; otherwise the last
    // check would pass without testing Load.
    ASSERT_TRUE(_settings.LoadText(R"({"ProductName": "Zolvane"})", "settings.json"));
    EXPECT_FALSE(_settings.Load(resources));
    // Load looks for settings.json under the resource root, so the error must show the joined
    // path.
    EXPECT_NE(_settings.LastError().find("/nonexistent/zolvane/settings.json"), std::string::npos)
        << _settings.LastError();
    EXPECT_EQ(_settings.Get("ProductName"), std::nullopt);
}

TEST_F(BuildSettingsTest, GoodLoadLogsNothingEvenWithValues) {
    ASSERT_TRUE(_settings.LoadText(R"({"AttributionKey": "secret-token-2"})", "settings.json"));
    _settings.SetOverride("AttributionKey", "secret-token-3");
    EXPECT_EQ(_settings.Get("AttributionKey"), "secret-token-3");
    EXPECT_TRUE(_settings.LastError().empty());
    EXPECT_TRUE(Log().Captured().empty()) << AllLogText();
}

// A capital after a small letter or digit starts a new word, and dots and dashes become
// underscores. A run of capitals stays together until its last one begins a word: AdURLList splits
// into Ad, URL, List.
TEST(BuildSettingsNames, EnvironmentNameIsUpperSnakeOfTheKey) {
    const std::pair<const char*, const char*> cases[] = {
        {"StorePageUrl", "ZOLVANE_SETTING_STORE_PAGE_URL"},
        {"ProductName", "ZOLVANE_SETTING_PRODUCT_NAME"},
        {"FontPath", "ZOLVANE_SETTING_FONT_PATH"},
        {"AdURLList", "ZOLVANE_SETTING_AD_URL_LIST"},
        {"Banner2Id", "ZOLVANE_SETTING_BANNER2_ID"},
        {"already_snake", "ZOLVANE_SETTING_ALREADY_SNAKE"},
        {"ad.unit-id", "ZOLVANE_SETTING_AD_UNIT_ID"},
    };
    for (const auto& [key, expected] : cases) {
        EXPECT_EQ(BuildSettings::EnvironmentName(key), expected) << key;
    }
}

TEST(BuildSettingsNames, ProcessEnvironmentIsReadByDefault) {
    ::setenv("ZOLVANE_SETTING_SUPPORT_EMAIL", "env@example.com", 1);
    // The variable is looked up at each Get, not stored at construction, so the same object sees
    // it disappear after unsetenv.
    BuildSettings settings;
    EXPECT_EQ(settings.Get("SupportEmail"), "env@example.com");
    ::unsetenv("ZOLVANE_SETTING_SUPPORT_EMAIL");
    EXPECT_EQ(settings.Get("SupportEmail"), std::nullopt);
}

TEST(BuildSettingsNames, CommandLineAssignmentSplitsAtTheFirstEquals) {
    struct Case {
        const char* Text;
        // nullopt means the text is refused. An empty value after the equals sign is accepted, but
        // a missing sign or an empty name is not.
        std::optional<std::pair<std::string, std::string>> Expected;
    };
    const Case cases[] = {
        {"StorePageUrl=https://x.example/?a=1&b=2",
         std::make_pair("StorePageUrl", "https://x.example/?a=1&b=2")},
        {"FontPath=", std::make_pair("FontPath", "")},
        {"FontPath", std::nullopt},
        {"=value", std::nullopt},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(BuildSettings::ParseAssignment(c.Text, &error), c.Expected) << c.Text;
        // The error text is filled exactly when no pair is returned.
        EXPECT_EQ(error.empty(), c.Expected.has_value()) << c.Text;
    }
}

TEST(BuildSettingsShipped, ShippedFileLoadsWithTheBuildChoices) {
    BuildSettings settings;
    // Hides the process environment, so the values checked below can only come from the file.
    settings.SetEnvironmentLookup([](const std::string&) { return std::nullopt; });
    Resources resources;
    resources.SetRoot(ZOLVANE_SOURCE_ASSETS);
    ASSERT_TRUE(settings.Load(resources)) << settings.LastError();
    EXPECT_EQ(settings.Get("ProductName"), "Zolvane");
    // The key must be present and empty; a missing key would give nullopt and fail.
    EXPECT_EQ(settings.Get("FontPath"), "");
    EXPECT_NE(settings.Get("SupportEmail", "").find('@'), std::string::npos);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(settings.Get("StorePageUrl", "").rfind("https://", 0), 0u);
}

}  // namespace
}  // namespace engine
