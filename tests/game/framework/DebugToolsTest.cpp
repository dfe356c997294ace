/*
 * Checks when the debug tools switch themselves on, and what their preference commands, log report
 * and test-ad option do. The start tests feed a device identifier and an allow list through build
 * settings, let frames run, and compare the whole captured log with the expected lines. The
 * command tests call the handlers directly and compare the complete store afterwards, with one
 * test going through the console's command line. Settings have to be installed before the
 * DebugTools component is added, because adding it sets off the decision.
 */
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/app/Application.h"
#include "engine/console/DebugConsole.h"
#include "engine/log/Logger.h"
#include "engine/prefs/Preferences.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/settings/BuildSettings.h"
#include "game/framework/DebugOptions.h"
#include "game/framework/DebugTools.h"
#include "game/framework/Log.h"

namespace {

using engine::World;
using Kestro::DebugTools;

struct StartCase {
    const char* Name;
    bool DeveloperBuild;
    const char* DeviceId;
    const char* DeviceError;
    const char* AllowList;
    bool LoggingAlreadyOn;
    bool ExpectTools;
    std::vector<std::string> Lines;  // after the answer has come
};

// GoogleTest finds this overload through the type's namespace and prints the case's name instead
// of its raw bytes.
void PrintTo(const StartCase& c, std::ostream* out) {
    *out << c.Name;
}

class DebugToolsStartTest : public testing::TestWithParam<StartCase> {};

TEST_P(DebugToolsStartTest, ToolsComeOnlyForDeveloperBuildsAndAllowListedDevices) {
    const StartCase& c = GetParam();
    World world;
    world.GetLogger().SetEcho(false);
    world.GetLogger().SetCapture(true);
    world.GetApplication().SetDeveloperBuild(c.DeveloperBuild);
    // A frozen clock makes the time stamps comparable as text. The last number, 1234567, appears
    // in the stamp as its first four digits, 1234.
    Kestro::Log::SetClock([] { return Kestro::LocalTime{14, 5, 9, 1234567}; });
    // The flag is static and not part of the World, so each case sets it and does not rely on what
    // an earlier test left.
    Kestro::Log::SetIsDebug(c.LoggingAlreadyOn);
    auto settings = std::make_shared<engine::BuildSettings>();
    // Answers every lookup with nothing, so that variables on the machine running the tests cannot
    // reach the settings.
    settings->SetEnvironmentLookup([](const std::string&) { return std::nullopt; });
    settings->SetOverride("DeviceAdvertisingId", c.DeviceId);
    settings->SetOverride("DeviceAdvertisingIdError", c.DeviceError);
    settings->SetOverride(DebugTools::AllowedIdsSetting, c.AllowList);
    DebugTools::InstallSettings(settings);

    auto* tools = engine::GameObject::Create("DebugTools")->AddComponent<DebugTools>();
    engine::DebugConsole& console = engine::DebugConsole::Of(world);
    if (!c.DeveloperBuild) {
        // The identifier is asked for; its answer comes on a later frame, not inside the call.
        EXPECT_FALSE(tools->IsDebug);
        EXPECT_FALSE(console.IsStarted());
    }
    // Enough frames for the answer to arrive and be acted on.
    world.RunFrames(3);

    EXPECT_EQ(tools->IsDebug, c.ExpectTools);
    // An unlisted device or an error must not turn logging off if it was already on.
    EXPECT_EQ(Kestro::Log::IsDebug(), c.ExpectTools || c.LoggingAlreadyOn);
    EXPECT_EQ(console.IsStarted(), c.ExpectTools);
    EXPECT_FALSE(console.IsOpen());
    std::vector<std::string> lines;
    for (const engine::LogEntry& entry : world.GetLogger().Captured()) {
        lines.push_back(entry.Text);
    }
    // Compares the complete log, so an extra line fails as well. For an unknown device the list is
    // empty: it is turned away without a trace.
    EXPECT_EQ(lines, c.Lines);
}

// A developer build gets the tools although no identifier is set. On other builds the identifier
// has to equal an entry of the list: "dead-000" is only the beginning of "dead-0003" and gets
// nothing. An error outweighs a match, since the "limited" rows use a listed identifier and still
// get no tools. That error is logged only if logging was on beforehand. An identifier that is
// missing without any error counts as an error too. The function at the end makes each case's name
// part of its test name, so names must be unique and without spaces.
INSTANTIATE_TEST_SUITE_P(
    Devices, DebugToolsStartTest,
    testing::Values(
        StartCase{"DeveloperBuildNeedsNoIdentifier",
                  true,
                  "",
                  "",
                  "",
                  false,
                  true,
                  {"Added Device Console",
                   "[14:05:09:05.1234] [DebugTools] This is developer build. Adding debug tools."}},
        StartCase{
            "UnknownDeviceGetsNothing", false, "cafe-0001", "", "beef-0002, dead-0003", false, false, {}},
        StartCase{"AllowListedDevice",
                  false,
                  "dead-0003",
                  "",
                  "beef-0002, dead-0003",
                  false,
                  true,
                  {"Added Device Console",
                   "[14:05:09:05.1234] [DebugTools] Recognized adId, adding debug tools. dead-0003"}},
        StartCase{"OnlyAnExactMatchCounts", false, "dead-000", "", "dead-0003", false, false, {}},
        StartCase{
            "AnErrorIsSilentWhileLoggingIsOff", false, "dead-0003", "limited", "dead-0003", false, false, {}},
        StartCase{"AnErrorIsLoggedWhenLoggingWasOn",
                  false,
                  "dead-0003",
                  "limited",
                  "dead-0003",
                  true,
                  false,
                  {"[14:05:09:05.1234] [DebugTools] Error getting adId: limited"}},
        StartCase{"NoIdentifierIsAnError",
                  false,
                  "",
                  "",
                  "dead-0003",
                  true,
                  false,
                  {"[14:05:09:05.1234] [DebugTools] Error getting adId: this device has no advertising "
                   "identifier"}}),
    [](const testing::TestParamInfo<StartCase>& param) { return param.param.Name; });

TEST(DebugToolsTest, TheAnswerForADestroyedComponentIsDropped) {
    World world;
    world.GetLogger().SetEcho(false);
    world.GetApplication().SetDeveloperBuild(false);
    auto settings = std::make_shared<engine::BuildSettings>();
    settings->SetOverride("DeviceAdvertisingId", "dead-0003");
    settings->SetOverride(DebugTools::AllowedIdsSetting, "dead-0003");
    DebugTools::InstallSettings(settings);
    engine::GameObject* object = engine::GameObject::Create("DebugTools");
    object->AddComponent<DebugTools>();
    // Destroyed before a frame has run, so the answer is still on its way. The identifier is on
    // the allow list, so a late answer that was still acted on would start the console and turn
    // logging on.
    engine::Object::DestroyImmediate(object);
    world.RunFrames(2);
    EXPECT_FALSE(engine::DebugConsole::Of(world).IsStarted());
    EXPECT_FALSE(Kestro::Log::IsDebug());
}

struct PrefCase {
    const char* Name;
    // The first word is the command itself and the arguments follow, so {"pref-int", "i"} lacks
    // its value.
    std::vector<std::string> Words;
    bool Changed;
    // The store afterwards, as "key=value" of every key.
    std::vector<std::string> Store;
};

void PrintTo(const PrefCase& c, std::ostream* out) {
    *out << c.Name;
}

class PrefCommandTest : public testing::TestWithParam<PrefCase> {};

// Reads each key with the type the test stored it under; a key other than "i" and "f" is read as a
// string. Floats are printed by std::to_string with six decimals, so 1.5 becomes "1.500000". The
// order is that of Keys(), and the expected lists depend on it.
std::vector<std::string> Dump(const engine::Preferences& prefs) {
    std::vector<std::string> out;
    for (const std::string& key : prefs.Keys()) {
        if (key == "i") {
            out.push_back(key + "=" + std::to_string(prefs.GetInt(key)));
        } else if (key == "f") {
            out.push_back(key + "=" + std::to_string(prefs.GetFloat(key)));
        } else {
            out.push_back(key + "=" + prefs.GetString(key));
        }
    }
    return out;
}

TEST_P(PrefCommandTest, ChangesTheStoreOnlyWithEnoughWordsAndAValueThatParses) {
    const PrefCase& c = GetParam();
    World world;
    world.GetLogger().SetEcho(false);
    engine::Preferences& prefs = world.GetPreferences();
    // Every case starts from one value of each type, so a command that touches the wrong key shows
    // up in the dump.
    prefs.SetInt("i", 7);
    prefs.SetFloat("f", 1.5f);
    prefs.SetString("s", "old");
    const std::string& word = c.Words.at(0);
    bool changed = false;
    if (word == "pref-remove") {
        changed = DebugTools::RemovePref(c.Words);
    } else if (word == "pref-int") {
        changed = DebugTools::PrefChangeInt(c.Words);
    } else if (word == "pref-float") {
        changed = DebugTools::PrefChangeFloat(c.Words);
    } else {
        changed = DebugTools::PrefChangeString(c.Words);
    }
    EXPECT_EQ(changed, c.Changed);
    EXPECT_EQ(Dump(prefs), c.Store);
}

// The three starting values as Dump prints them. The keys come out as f, i, s, although they are
// stored as i, f, s.
const std::vector<std::string> Unchanged{"f=1.500000", "i=7", "s=old"};

// A value has to parse as a whole: "12x", an empty word and " 5" with its leading space are all
// refused. 2147483648 is one more than the largest 32-bit int and is refused rather than cut down.
// For floats 1e999 is out of range, and "nan" is refused although common C parsers accept it. Each
// refusal must return false and leave all three keys as they were.
INSTANTIATE_TEST_SUITE_P(
    Commands, PrefCommandTest,
    testing::Values(PrefCase{"RemoveWithOnlyItsWord", {"pref-remove"}, false, Unchanged},
                    PrefCase{"Remove", {"pref-remove", "s"}, true, {"f=1.500000", "i=7"}},
                    PrefCase{"IntWithoutValue", {"pref-int", "i"}, false, Unchanged},
                    PrefCase{"Int", {"pref-int", "i", "-42"}, true, {"f=1.500000", "i=-42", "s=old"}},
                    PrefCase{"IntWithTrailingText", {"pref-int", "i", "12x"}, false, Unchanged},
                    PrefCase{"IntEmpty", {"pref-int", "i", ""}, false, Unchanged},
                    PrefCase{"IntInExponentForm", {"pref-int", "i", "1e999"}, false, Unchanged},
                    PrefCase{"IntTooLarge", {"pref-int", "i", "2147483648"}, false, Unchanged},
                    PrefCase{"IntWithSpace", {"pref-int", "i", " 5"}, false, Unchanged},
                    PrefCase{"Float", {"pref-float", "f", "2.25"}, true, {"f=2.250000", "i=7", "s=old"}},
                    PrefCase{"FloatWord", {"pref-float", "f", "abc"}, false, Unchanged},
                    PrefCase{"FloatOutOfRange", {"pref-float", "f", "1e999"}, false, Unchanged},
                    PrefCase{"FloatNotANumber", {"pref-float", "f", "nan"}, false, Unchanged},
                    PrefCase{"StringWithoutValue", {"pref-string", "s"}, false, Unchanged},
                    PrefCase{"String", {"pref-string", "s", "new"}, true, {"f=1.500000", "i=7", "s=new"}}),
    [](const testing::TestParamInfo<PrefCase>& param) { return param.param.Name; });

TEST(DebugToolsTest, TheConsoleCommandLineRunsThePreferenceCommands) {
    World world;
    world.GetLogger().SetEcho(false);
    world.GetLogger().SetCapture(true);
    world.GetApplication().SetDeveloperBuild(true);
    engine::GameObject::Create("DebugTools")->AddComponent<DebugTools>();
    engine::DebugConsole& console = engine::DebugConsole::Of(world);
    engine::Preferences& prefs = world.GetPreferences();
    // The two spaces between the words count as one separator; an empty word in between would
    // shift the key and the value.
    EXPECT_TRUE(console.RunCommandLine("pref-int  LevelKey 12"));
    EXPECT_TRUE(console.RunCommandLine("pref-string Theme Paper"));
    // True means that the command exists, not that it succeeded: the value is refused and the
    // stored 12 stays. Only an unknown command name gives false.
    EXPECT_TRUE(console.RunCommandLine("pref-int LevelKey 12x"));
    EXPECT_FALSE(console.RunCommandLine("pref-nothing x"));
    EXPECT_EQ(prefs.GetInt("LevelKey"), 12);
    EXPECT_EQ(prefs.GetString("Theme"), "Paper");
    const auto& captured = world.GetLogger().Captured();
    ASSERT_GE(captured.size(), 2u);
    EXPECT_EQ(captured[captured.size() - 3].Text,
              "pref-int: \"12x\" is not a whole number that fits an int; "
              "\"LevelKey\" is unchanged");
    EXPECT_EQ(captured.back().Text, "console: there is no command \"pref-nothing\"");
}

TEST(DebugToolsTest, TheLogReportStartsWithItsHeader) {
    World world;
    // The platform is set so that the header does not depend on the machine. The version is read
    // back from the application, so a new version does not break the test.
    world.GetApplication().SetPlatform("Android");
    const std::vector<std::string> header = DebugTools::LogReportHeader(world.GetApplication());
    EXPECT_EQ(header, (std::vector<std::string>{"[ ---- ]",
                                                "[ AppVersion: " + world.GetApplication().Version() + " ]",
                                                "[ Platform: Android ]", "[ ---- ]"}));
    // Commas, spaces and line breaks all separate identifiers, and the empty pieces between
    // neighbouring separators are dropped.
    EXPECT_EQ(DebugTools::ParseIdList(" a,b  c,,\n d "), (std::vector<std::string>{"a", "b", "c", "d"}));
}

TEST(DebugOptionsTest, TestAdsAreOffOnAFreshInstallAndStayOnAcrossARestart) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "zolvane-debug-options";
    // Clears what an interrupted earlier run may have left, since the folder's name is fixed and
    // the first part needs a store without the key.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    {
        // Each block has a World of its own. The first is gone before the second opens the same
        // folder, which stands for a restart: the setting can only come back from disk.
        World world;
        ASSERT_TRUE(world.GetPreferences().Open(folder).Message.empty());
        EXPECT_FALSE(Kestro::DebugOptions::Current().IsUsingTestAds());
        Kestro::DebugOptions::Current().SetIsUsingTestAds(true);
        EXPECT_EQ(world.GetPreferences().GetInt(Kestro::DebugOptions::IsUsingTestAdsKey), 1);
        world.Step();
    }
    {
        World world;
        ASSERT_TRUE(world.GetPreferences().Open(folder).Message.empty());
        EXPECT_TRUE(Kestro::DebugOptions::Current().IsUsingTestAds());
        // Only a stored 1 means on.
        world.GetPreferences().SetInt(Kestro::DebugOptions::IsUsingTestAdsKey, 2);
        // The stored value is read anew on each call, so a change in the preferences shows at
        // once, and 2 counts as off.
        EXPECT_FALSE(Kestro::DebugOptions::Current().IsUsingTestAds());
        Kestro::DebugOptions::Current().SetIsUsingTestAds(false);
        // With -1 as the fallback, a result of 0 proves that switching off writes a 0 and does not
        // just remove the key.
        EXPECT_EQ(world.GetPreferences().GetInt(Kestro::DebugOptions::IsUsingTestAdsKey, -1), 0);
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
