/*
 * Checks how the KestroAB component turns a JSON document of A/B tests into group decisions,
 * stored values, analytics events and log lines. AbPlayer holds one world and replaces the
 * component at each Start, so a decision can pass from one start to the next only through that
 * world's Preferences. Start fixes the random roll and records the queued events; a test then
 * compares the store, the component's getters, the events and the captured log. Tests that need a
 * stored state or a platform set it on the AbPlayer before Start. The smaller tests call
 * ParseConditions, ParseTests, EnterGroup and WriteValue directly, past the document's usual
 * route.
 */
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/app/Application.h"
#include "engine/log/Logger.h"
#include "engine/prefs/Preferences.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "game/framework/KestroAB.h"

namespace {

using Kestro::ABGroup;
using Kestro::AbTestData;
using Kestro::KestroAB;
using nlohmann::json;
using Parameters = KestroAB::EventParameters;

// The prefix on the component's lines about a document. The error "Could not parse json." and the
// lines written by Log() and SetAbWithPartialKey() come without it, so their expectations leave it
// out.
const std::string P = "<color=yellow>[KestroAb]</color> ";

struct Event {
    std::string Name;
    Parameters Params;
    bool operator==(const Event&) const = default;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of Event. Without it a failed comparison of events would print raw bytes.
void PrintTo(const Event& event, std::ostream* out) {
    *out << event.Name << "(" << sdk::analytics::ParametersJson([&] {
        // ParametersJson takes the SDK's own list type, so the pairs are copied into one just for
        // printing.
        sdk::analytics::ParameterList list;
        for (const auto& [name, value] : event.Params) {
            list.push_back({name, value});
        }
        return list;
    }()) << ")";
}

// Shares are laid end to end: A covers rolls below 0.5 and B those from 0.5 up to 1.0. A roll of
// 0.62 therefore picks B, with a delay of 60 and a game count of 3, and a roll of 0.1 picks A. The
// raw string also holds real line breaks, which the log test relies on.
const char* const WorkedExample = R"([{"type": "ad_freq", "name": "freq_spring",
  "conditions": {"level": {"condition": ">=", "level": 5}, "platform": "android"},
  "groups": [{"group": "A", "percent": 0.5, "values": {"interstitial_delay": 45}},
             {"group": "B", "percent": 0.5, "values": {"interstitial_delay": 60, "game_count": 3}}]}])";

// The same entry with "purge" added. Type, name and groups have to match WorkedExample, because
// the purge event is expected to report the name and the old group "B" that the first document
// gave.
const char* const WorkedExamplePurged = R"([{"type": "ad_freq", "name": "freq_spring", "purge": true,
  "conditions": {"level": {"condition": ">=", "level": 5}, "platform": "android"},
  "groups": [{"group": "A", "percent": 0.5, "values": {"interstitial_delay": 45}},
             {"group": "B", "percent": 0.5, "values": {"interstitial_delay": 60, "game_count": 3}}]}])";

// Turns each line break into the two characters backslash and n, as the component does when it
// logs a document. The search resumes two characters on, just behind the replacement.
std::string OneLine(std::string text) {
    for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 2) {
        text.replace(at, 1, "\\n");
    }
    return text;
}

// One player's run: a world with its store, and a fresh component per start of the game.
class AbPlayer {
public:
    // Capture has to be on before the first Start, since Lines and AllText read only captured
    // entries. Echo is turned off to keep the test output short.
    AbPlayer() {
        _world.GetLogger().SetEcho(false);
        _world.GetLogger().SetCapture(true);
    }

    // A new start: the component is created, reads the store and applies `document`.
    KestroAB& Start(const std::string& document, int level, float roll) {
        // The old component goes at once, not at the end of a frame, so two of them never share
        // the store. The world stays, and with it the Preferences, which is what makes this a
        // restart and not a new player.
        if (_object) {
            engine::Object::DestroyImmediate(_object);
        }
        _object = _world.CreateGameObject("KestroAB");
        _ab = _object->AddComponent<KestroAB>();
        // The hooks are set before Init and InitWithJson so that no event or draw can slip past
        // them. The lambda keeps a pointer to this AbPlayer. Events is declared ahead of _world
        // and is therefore destroyed after it, so the list outlives the component that writes to
        // it.
        _ab->QueueEvent = [this](const std::string& name, const Parameters& parameters) {
            Events.push_back({name, parameters});
        };
        // Each draw returns the same number, so a test chooses the group by choosing the roll.
        _ab->Roll = [roll] { return roll; };
        _ab->Init();
        // Drops whatever Init logged. The exact lists of lines in the tests then cover the
        // handling of the document alone.
        _world.GetLogger().ClearCaptured();
        _ab->InitWithJson(document, level);
        return *_ab;
    }

    KestroAB& Ab() { return *_ab; }
    engine::World& World() { return _world; }
    // Usable before the first Start, which is how tests put an earlier state in place for the
    // component to read.
    engine::Preferences& Prefs() { return _world.GetPreferences(); }

    // The texts of one level in the order they were logged, since the last Start or ClearCaptured.
    std::vector<std::string> Lines(engine::LogLevel level) {
        std::vector<std::string> lines;
        for (const auto& entry : _world.GetLogger().Captured()) {
            if (entry.Level == level) {
                lines.push_back(entry.Text);
            }
        }
        return lines;
    }
    // Each entry ends in a line break, so a search for a text plus "\n" also checks that the line
    // ends there and has nothing more behind it.
    std::string AllText() {
        std::string text;
        for (const auto& entry : _world.GetLogger().Captured()) {
            text += entry.Text + "\n";
        }
        return text;
    }

    // Start does not empty this list. A test that wants the events of a later start alone clears
    // it first.
    std::vector<Event> Events;

private:
    engine::World _world;
    engine::GameObject* _object = nullptr;
    KestroAB* _ab = nullptr;
};

// Follows one player through entering, restarting, purging and meeting the first document again,
// then a second player who was left out. The starts build on each other's stored state, so their
// order matters.
TEST(KestroABTest, WorkedExampleEntersOnceAndPurgesBackToTheDefaults) {
    AbPlayer player;
    // Set before Start, where the conditions are evaluated. The document says "android" in lower
    // case and the predicates compare the text exactly, as
    // ConditionsCompareLevelPlatformAndVersion shows, so the case is folded before the predicates
    // see the name.
    player.World().GetApplication().SetPlatform("Android");
    KestroAB& ab = player.Start(WorkedExample, 7, 0.62f);

    engine::Preferences& prefs = player.Prefs();
    // The fallback -99 is no state and no value used here, so a missing key cannot pass for a
    // stored one. Stored states are the group's index from 0 up, -1 for left out and -3 for
    // purged; B is index 1.
    EXPECT_EQ(prefs.GetInt("ad_freq", -99), 1);
    // A value is stored under the test's type, an underscore and the value's own name. The getters
    // take the bare name, as in GetInt("interstitial_delay").
    EXPECT_EQ(prefs.GetInt("ad_freq_interstitial_delay", -99), 60);
    EXPECT_EQ(prefs.GetInt("ad_freq_game_count", -99), 3);
    // Only the group's values are stored; the rest stay at their defaults.
    EXPECT_FALSE(prefs.HasKey("ad_freq_session_delay"));
    EXPECT_FALSE(prefs.HasKey("sorting_type"));
    // The enter event uses the test's name as a parameter key with the group's name as its value,
    // and adds the level given to Start.
    EXPECT_EQ(player.Events,
              (std::vector<Event>{{"ABTestEnter", {{"freq_spring", std::string("B")}, {"level", 7}}}}));
    EXPECT_EQ(ab.GetInt("interstitial_delay"), 60);
    EXPECT_EQ(ab.GetInt("session_delay"), 30);
    EXPECT_EQ(ab.GetInt("game_count"), 3);
    EXPECT_EQ(ab.GetGroup("ad_freq"), ABGroup::B);
    EXPECT_EQ(ab.ActiveTests[0].EventName, "freq_spring");
    EXPECT_EQ(player.Lines(engine::LogLevel::Info),
              (std::vector<std::string>{P + "Starting to parse ab json.",
                                        P + "Not checked yet. Checking freq_spring...",
                                        P + "Wasn't included in test. Picked group: B of ad_freq.",
                                        // The document is logged on one line, its line breaks escaped.
                                        P + OneLine(WorkedExample), P + "Parsing finished."}));
    EXPECT_TRUE(player.Lines(engine::LogLevel::Warning).empty());
    EXPECT_TRUE(player.Lines(engine::LogLevel::Error).empty());

    // A later start reads the decision back and never draws again.
    player.Events.clear();
    // The roll of 0.1 would pick A and a delay of 45 if a draw took place. Reading B's 60 and 3
    // therefore shows that the stored state decided.
    KestroAB& again = player.Start(WorkedExample, 9, 0.1f);
    EXPECT_EQ(again.ActiveTests[0].SelectedGroup, 1);
    EXPECT_EQ(again.GetInt("interstitial_delay"), 60);
    EXPECT_EQ(again.GetInt("game_count"), 3);
    EXPECT_TRUE(player.Events.empty());

    KestroAB& purged = player.Start(WorkedExamplePurged, 9, 0.1f);
    // A purge writes the defaults over the stored values and does not delete the keys: with the
    // keys gone these reads would give -99, not 30 and 1000. The state becomes -3.
    EXPECT_EQ(prefs.GetInt("ad_freq", -99), -3);
    EXPECT_EQ(prefs.GetInt("ad_freq_interstitial_delay", -99), 30);
    EXPECT_EQ(prefs.GetInt("ad_freq_game_count", -99), 1000);
    EXPECT_EQ(purged.GetInt("interstitial_delay"), 30);
    EXPECT_EQ(purged.GetInt("game_count"), 1000);
    EXPECT_EQ(purged.GetGroup("ad_freq"), ABGroup::A);
    // The event carries the group held before the purge, although GetGroup already answers A by
    // now.
    EXPECT_EQ(player.Events, (std::vector<Event>{{"PurgeAbTest",
                                                  {{"type", std::string("ad_freq")},
                                                   {"name", std::string("freq_spring")},
                                                   {"group", std::string("B")}}}}));
    EXPECT_NE(player.AllText().find(P + "Purging ad_freq - freq_spring to its default value.\n"),
              std::string::npos);

    // Purged for good: the original document does not enter it again.
    player.Events.clear();
    // The roll and the document are those that led to B at first, and level 9 meets the condition
    // too. Only the stored -3 keeps the player out.
    player.Start(WorkedExample, 9, 0.62f);
    EXPECT_EQ(prefs.GetInt("ad_freq", -99), -3);
    EXPECT_TRUE(player.Events.empty());

    // A player at level 3 is left out, and neither a later start nor the purge changes that.
    AbPlayer early;
    early.World().GetApplication().SetPlatform("Android");
    early.Start(WorkedExample, 3, 0.62f);
    EXPECT_EQ(early.Prefs().GetInt("ad_freq", -99), -1);
    EXPECT_NE(
        early.AllText().find(P + "User does not fit all the conditions. Not entering ab: freq_spring\n"),
        std::string::npos);
    // Level 7 now meets the condition and 0.62 would pick B, but the stored -1 is final. The purge
    // that follows finds no group to take back, so it leaves -1 in place, writes no defaults and
    // raises no event.
    early.Start(WorkedExample, 7, 0.62f);
    early.Start(WorkedExamplePurged, 7, 0.62f);
    EXPECT_EQ(early.Prefs().GetInt("ad_freq", -99), -1);
    EXPECT_FALSE(early.Prefs().HasKey("ad_freq_interstitial_delay"));
    EXPECT_TRUE(early.Events.empty());
}

TEST(KestroABTest, ValuesInForceComeFromTheDefaultsAndTheStoreWithoutConversion) {
    AbPlayer player;
    KestroAB& ab = player.Start("", 0, 0.0f);
    const std::pair<const char*, int> defaults[] = {
        {"interstitial_delay", 30}, {"after_rewarded_delay", 30}, {"first_session_delay", 30},
        {"session_level", 0},       {"session_delay", 30},        {"game_count", 1000},
    };
    // Each of these values is held as an int. The getters of other types do not convert it; they
    // answer with their own zero, false or no string, so 30 read as a long is 0.
    for (const auto& [key, value] : defaults) {
        EXPECT_EQ(ab.GetInt(key), value) << key;
        EXPECT_EQ(ab.GetLong(key), 0) << key;
        EXPECT_EQ(ab.GetFloat(key), 0.0f) << key;
        EXPECT_FALSE(ab.GetBool(key)) << key;
        EXPECT_EQ(ab.GetString(key), std::nullopt) << key;
    }
    // The same rule from the other side: a bool default of true reads as 0 through GetInt, not as
    // 1.
    EXPECT_TRUE(ab.GetBool("sort_with_type_check"));
    EXPECT_EQ(ab.GetInt("sort_with_type_check"), 0);
    EXPECT_EQ(ab.GetInt("no_such_key"), 0);
    EXPECT_EQ(ab.GetGroup("ad_freq"), ABGroup::A);
    EXPECT_EQ(ab.GetGroup("no_such_test"), ABGroup::A);
    EXPECT_EQ(player.Lines(engine::LogLevel::Error), std::vector<std::string>{"Could not parse json."});

    // Stored values are read back; a stored value of the wrong type reads as the default; a bool is
    // true only for a stored 1.
    player.Prefs().SetInt("ad_freq", 0);
    player.Prefs().SetInt("ad_freq_session_delay", 12);
    player.Prefs().SetString("ad_freq_game_count", "7");
    player.Prefs().SetInt("sorting_type_sort_with_type_check", 2);
    // An empty array is a valid document without tests, so everything read below comes from the
    // store or the defaults, with no draw and no parse error.
    KestroAB& stored = player.Start("[]", 0, 0.0f);
    EXPECT_EQ(stored.GetInt("session_delay"), 12);
    EXPECT_EQ(stored.GetInt("game_count"), 1000);
    EXPECT_FALSE(stored.GetBool("sort_with_type_check"));
    // ActiveTests holds ad_freq at index 0 and sorting_type at index 1, and the tests here depend
    // on that order. For sorting_type a value was stored but no state, so it reads as undecided
    // while its stored value still counts.
    EXPECT_EQ(stored.ActiveTests[0].SelectedGroup, 0);
    EXPECT_EQ(stored.ActiveTests[1].SelectedGroup, AbTestData::Undecided);

    // In memory only, typed as given.
    stored.SetAbValue("game_count", std::int64_t{5});
    // The override replaced the int with a 64-bit value, so GetLong now finds 5 and GetInt falls
    // back to 0. The type of the argument matters: a plain 5 would have stayed an int.
    EXPECT_EQ(stored.GetLong("game_count"), 5);
    EXPECT_EQ(stored.GetInt("game_count"), 0);
    stored.SetAbValue("session_delay", 2.5f);
    EXPECT_EQ(stored.GetFloat("session_delay"), 2.5f);
    // Still the 12 stored before the start; the 2.5 lives in the component alone and would be lost
    // with it.
    EXPECT_EQ(player.Prefs().GetInt("ad_freq_session_delay"), 12);
}

// States from 0 up map to letters in order, 0 to A and 5 to F, while the negative states for left
// out, undecided and purged share A with the real first group. GetGroup therefore cannot tell
// whether a player was entered; that takes SelectedGroup.
TEST(KestroABTest, GroupsReadNegativeStatesAsA) {
    const std::pair<int, ABGroup> cases[] = {
        {-3, ABGroup::A}, {-2, ABGroup::A}, {-1, ABGroup::A}, {0, ABGroup::A},
        {1, ABGroup::B},  {2, ABGroup::C},  {5, ABGroup::F},
    };
    for (const auto& [state, group] : cases) {
        // A new player for each state, so that no stored value carries over from the case before.
        AbPlayer player;
        player.Prefs().SetInt("sorting_type", state);
        KestroAB& ab = player.Start("[]", 0, 0.0f);
        EXPECT_EQ(ab.GetGroup("sorting_type"), group) << state;
        EXPECT_EQ(Kestro::ABGroupExtensions::ParseGroup(state), group) << state;
        EXPECT_EQ(ab.GetGroup("ad_freq"), ABGroup::A) << state;
    }
    EXPECT_EQ(ABGroup::Default, ABGroup::A);
}

// One start of the game and what it should leave behind. The defaults describe a start that
// changes nothing, so a case names only its inputs and the results that differ. When adding a
// field, give it such a default or the existing cases change meaning.
struct DocumentCase {
    const char* Name = "";
    std::string Document{};
    int Level = 1;
    // With two shares of 0.5 this default picks the second group, because a roll has to be
    // strictly below the end of a share.
    float Roll = 0.5f;
    std::optional<int> StoredAdFreq{};  // the ad_freq state before this start
    int AdFreq = AbTestData::Undecided;
    int SortingType = AbTestData::Undecided;
    std::vector<std::string> EventNames{};
    // Expected both from the component and from the store, where a missing key counts as the
    // default 30.
    int InterstitialDelay = 30;
    bool CouldNotParse = false;
    // Lines (prefix included) the log must hold, in any place.
    std::vector<std::string> LogHas{};
};

// Shows the case's name on a failure in place of a dump of the struct's bytes.
void PrintTo(const DocumentCase& c, std::ostream* out) {
    *out << c.Name;
}

// An ad_freq entry with two groups of the given shares, the second setting interstitial_delay 60.
std::string AdFreq(const std::string& extra, double first = 0.5, double second = 0.5) {
    // The extra text goes in unchanged right after the name, so it has to be a piece of JSON that
    // opens with a comma, such as , "purge": 0. The shares are written by the JSON library to keep
    // the number format valid.
    return R"({"type": "ad_freq", "name": "t1")" + extra + R"(, "groups": [{"group": "A", "percent": )" +
           json(first).dump() + R"(, "values": {"interstitial_delay": 45}}, {"group": "B", "percent": )" +
           json(second).dump() + R"(, "values": {"interstitial_delay": 60}}]})";
}

// Its single share of 1 takes in every roll below 1 and sets a value that differs from the default
// true. Placed behind a broken entry, it shows that the parse went on to the next one.
const std::string Sorting =
    R"({"type": "sorting_type", "name": "t2", "groups": [{"group": "A", "percent": 1, "values": {"sort_with_type_check": false}}]})";

class KestroABDocumentTest : public ::testing::TestWithParam<DocumentCase> {};

TEST_P(KestroABDocumentTest, AppliesOnlyWhatTheDocumentAllows) {
    const DocumentCase& c = GetParam();
    AbPlayer player;
    // Has to come before Start, which reads the store into the new component.
    if (c.StoredAdFreq) {
        player.Prefs().SetInt("ad_freq", *c.StoredAdFreq);
    }
    KestroAB& ab = player.Start(c.Document, c.Level, c.Roll);
    // The fallback -2 equals Undecided, so an undecided test passes without a stored key. The next
    // line checks that the component's own copy agrees with the store.
    EXPECT_EQ(player.Prefs().GetInt("ad_freq", -2), c.AdFreq);
    EXPECT_EQ(ab.ActiveTests[0].SelectedGroup, c.AdFreq);
    EXPECT_EQ(player.Prefs().GetInt("sorting_type", -2), c.SortingType);
    EXPECT_EQ(ab.GetInt("interstitial_delay"), c.InterstitialDelay);
    EXPECT_EQ(player.Prefs().GetInt("ad_freq_interstitial_delay", 30), c.InterstitialDelay);
    // The one sorting_type group these cases enter sets the value to false, so it stays true
    // exactly while the state is negative.
    EXPECT_EQ(ab.GetBool("sort_with_type_check"), c.SortingType < 0);
    std::vector<std::string> names;
    for (const Event& event : player.Events) {
        names.push_back(event.Name);
    }
    EXPECT_EQ(names, c.EventNames);
    EXPECT_EQ(player.Lines(engine::LogLevel::Error), c.CouldNotParse
                                                         ? std::vector<std::string>{"Could not parse json."}
                                                         : std::vector<std::string>{});
    const std::string text = player.AllText();
    for (const std::string& line : c.LogHas) {
        EXPECT_NE(text.find(line + "\n"), std::string::npos) << "missing: " << line << "\nlog:\n" << text;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Documents, KestroABDocumentTest,
    ::testing::Values(
        DocumentCase{
            .Name = "UnknownTypeChangesNothing",
            .Document =
                R"([{"type": "ad_frequency", "name": "x", "groups": [{"group": "A", "percent": 1}]}])",
            .LogHas = {P + "Unknown test. Ignoring. Test name: ad_frequency"}},
        DocumentCase{.Name = "PurgeOfANeverEnteredTestDoesNothing",
                     .Document = "[" + AdFreq(R"(, "purge": 0)") + "]",
                     .Roll = 0.0f},
        DocumentCase{.Name = "PurgeOfALeftOutTestDoesNothing",
                     .Document = "[" + AdFreq(R"(, "purge": null)") + "]",
                     .StoredAdFreq = -1,
                     .AdFreq = -1},
        DocumentCase{.Name = "PurgeWithoutTheOldGroupNamesTheNewState",
                     .Document = R"([{"type": "ad_freq", "name": "t1", "purge": "yes"}])",
                     .StoredAdFreq = 4,
                     .AdFreq = -3,
                     .EventNames = {"PurgeAbTest"}},
        DocumentCase{.Name = "LeftOutIsNeverEnteredAgain",
                     .Document = "[" + AdFreq("") + "]",
                     .Roll = 0.0f,
                     .StoredAdFreq = -1,
                     .AdFreq = -1},
        DocumentCase{.Name = "PurgedIsNeverEnteredAgain",
                     .Document = "[" + AdFreq("") + "]",
                     .Roll = 0.0f,
                     .StoredAdFreq = -3,
                     .AdFreq = -3},
        DocumentCase{.Name = "RollBeyondAllSharesLeavesThePlayerOut",
                     .Document = "[" + AdFreq("", 0.3, 0.3) + "]",
                     .Roll = 0.6f,
                     .AdFreq = -1,
                     .LogHas = {P + "Wasn't included in test, not including because randomness: t1"}},
        DocumentCase{.Name = "RollInsideTheSecondShare",
                     .Document = "[" + AdFreq("", 0.3, 0.3) + "]",
                     .Roll = 0.59f,
                     .AdFreq = 1,
                     .EventNames = {"ABTestEnter"},
                     .InterstitialDelay = 60},
        DocumentCase{.Name = "RollOfOneIsBeyondSharesOfOne",
                     .Document = "[" + AdFreq("") + "]",
                     .Roll = 1.0f,
                     .AdFreq = -1},
        DocumentCase{.Name = "NoConditionsHoldForEveryone",
                     .Document = "[" + AdFreq("") + "]",
                     .Level = 500,
                     .Roll = 0.0f,
                     .AdFreq = 0,
                     .EventNames = {"ABTestEnter"},
                     .InterstitialDelay = 45},
        DocumentCase{.Name = "NoGroupsLeaveEveryoneOut",
                     .Document = R"([{"type": "ad_freq", "name": "t1"}])",
                     .Roll = 0.0f,
                     .AdFreq = -1},
        DocumentCase{.Name = "InactiveKeepsTheTestUndecided",
                     .Document = "[" + AdFreq(R"(, "active": false)") + "]",
                     .LogHas = {P + "Ab not active. Passing. ad_freq t1"}},
        DocumentCase{.Name = "PlatformTextCounts",
                     .Document = "[" + AdFreq(R"(, "conditions": {"platform": "iOS"})") + "]",
                     .AdFreq = -1},
        DocumentCase{
            .Name = "VersionThatIsNoVersionSkipsItsEntryAndTheParseGoesOn",
            .Document = "[" +
                        AdFreq(R"(, "conditions": {"version": {"condition": ">", "version": "beta"}})") +
                        "," + Sorting + "]",
            .AdFreq = AbTestData::Undecided,
            .SortingType = 0,
            .EventNames = {"ABTestEnter"},
            .LogHas = {P +
                       "Entry 0 (ad_freq - t1) skipped: conditions \"version\" \"version\" \"beta\" is no "
                       "version (two to four numbers of ASCII digits between dots)."}},
        DocumentCase{
            .Name = "UnknownValueKeySkipsTheWholeEntryAndTheNextIsApplied",
            .Document = R"([{"type": "ad_freq", "name": "t1", "groups": [{"group": "A", "percent": 0.5,
                                   "values": {"interstitial_delay": 45}}, {"group": "B", "percent": 0.5,
                                   "values": {"interstitial_delay": 60, "interstitial_dealy": 61}}]},)" +
                        Sorting + "]",
            .Roll = 0.7f,
            .SortingType = 0,
            .EventNames = {"ABTestEnter"},
            .LogHas = {P + "Entry 0 (ad_freq - t1) skipped, nothing stored: group 1 (\"B\") value "
                           "\"interstitial_dealy\" is not a value of ad_freq."}},
        DocumentCase{.Name = "ValueOfTheWrongTypeSkipsTheEntry",
                     .Document = R"([{"type": "ad_freq", "name": "t1", "groups": [{"group": "A", "percent": 1,
                                   "values": {"interstitial_delay": "60"}}]}])",
                     .Roll = 0.0f,
                     .LogHas = {P + "Entry 0 (ad_freq - t1) skipped, nothing stored: group 0 (\"A\") value "
                                    "\"interstitial_delay\" needs a 32-bit integer, not a string."}},
        DocumentCase{.Name = "ValueTooLargeSkipsTheEntry",
                     .Document = R"([{"type": "ad_freq", "name": "t1", "groups": [{"group": "A", "percent": 1,
                                   "values": {"interstitial_delay": 3000000000}}]}])",
                     .Roll = 0.0f},
        DocumentCase{.Name = "WholeFloatReadsAsAnInt",
                     .Document = R"([{"type": "ad_freq", "name": "t1", "groups": [{"group": "A", "percent": 1,
                                   "values": {"interstitial_delay": 4.5e1}}]}])",
                     .Roll = 0.0f,
                     .AdFreq = 0,
                     .EventNames = {"ABTestEnter"},
                     .InterstitialDelay = 45},
        DocumentCase{
            .Name = "NegativePercentSkipsTheEntry",
            .Document = "[" + AdFreq("", -0.5, 1.0) + "," + Sorting + "]",
            .Roll = 0.2f,
            .SortingType = 0,
            .EventNames = {"ABTestEnter"},
            .LogHas = {P + "Entry 0 (ad_freq - t1) skipped, nothing stored: group 0 (\"A\") \"percent\" "
                           "is negative: -0.5."}},
        DocumentCase{
            .Name = "WrongFieldTypesSkipOnlyTheirEntry",
            .Document = R"([7, {"type": 5}, {"type": "ad_freq", "name": ["t1"]},
                                   {"type": "ad_freq", "active": "no"}, {"type": "ad_freq", "conditions": []},
                                   {"type": "ad_freq", "conditions": {"level": {"level": "5"}}},
                                   {"type": "ad_freq", "groups": {"group": "A"}},)" +
                        Sorting + "]",
            .SortingType = 0,
            .EventNames = {"ABTestEnter"},
            .LogHas = {P + "Entry 0 skipped: it needs an object, not the number 7.",
                       P + "Entry 1 skipped: \"type\" needs a text, not the number 5.",
                       P + "Entry 2 (ad_freq) skipped: \"name\" needs a text, not an array.",
                       P + "Entry 3 (ad_freq - ) skipped: \"active\" needs true or false, not a string.",
                       P + "Entry 4 (ad_freq - ) skipped: \"conditions\" needs an object, not an array.",
                       P + "Entry 5 (ad_freq - ) skipped: conditions \"level\" \"level\" needs a 32-bit "
                           "integer, not a string.",
                       P + "Entry 6 (ad_freq - ) skipped, nothing stored: \"groups\" needs an array, not "
                           "an object."}},
        DocumentCase{.Name = "NotAnArray",
                     .Document = R"({"type": "ad_freq"})",
                     .CouldNotParse = true,
                     .LogHas = {P + "The A/B document needs an array of tests, not an object."}},
        DocumentCase{.Name = "Truncated", .Document = "[" + AdFreq("").substr(0, 40), .CouldNotParse = true},
        DocumentCase{.Name = "NumberOverflow",
                     .Document = R"([{"type": "ad_freq", "groups": [{"percent": 1e400}]}])",
                     .CouldNotParse = true},
        DocumentCase{.Name = "DeepNesting",
                     .Document = std::string(100000, '[') + std::string(100000, ']'),
                     .CouldNotParse = true,
                     .LogHas = {P + "The A/B document nests deeper than 64 levels."}},
        DocumentCase{.Name = "DeepNestingInsideStringsIsText",
                     .Document = "[" + AdFreq(R"(, "note": ")" + std::string(1000, '[') + R"(")") + "]",
                     .Roll = 0.0f,
                     .AdFreq = 0,
                     .EventNames = {"ABTestEnter"},
                     .InterstitialDelay = 45}),
    [](const ::testing::TestParamInfo<DocumentCase>& param) { return std::string(param.param.Name); });

// One set of conditions, the player it is asked about, and whether all of the conditions together
// should hold.
struct ConditionCase {
    const char* Conditions;
    int Level;
    const char* Platform;
    const char* Version;
    bool Holds;
};

TEST(KestroABTest, ConditionsCompareLevelPlatformAndVersion) {
    // Versions compare number by number: 1.10 is above 1.9, 01.2 equals 1.2, and a missing part
    // ranks below a zero, so 1.2 is below 1.2.0. An entry without "condition" compares with "<"
    // and one without "level" uses 0, which makes 0 < 0 false. A player's version that cannot be
    // read, such as 1.0-dev, fails the condition and is not reported as a problem.
    const ConditionCase cases[] = {
        {R"({"level": {"condition": "<", "level": 5}})", 4, "ios", "1.0", true},
        {R"({"level": {"condition": "<", "level": 5}})", 5, "ios", "1.0", false},
        {R"({"level": {"condition": ">", "level": 5}})", 5, "ios", "1.0", false},
        {R"({"level": {"condition": ">", "level": 5}})", 6, "ios", "1.0", true},
        {R"({"level": {"condition": "<=", "level": 5}})", 5, "ios", "1.0", true},
        {R"({"level": {"condition": "<=", "level": 5}})", 6, "ios", "1.0", false},
        {R"({"level": {"condition": ">=", "level": 5}})", 5, "ios", "1.0", true},
        {R"({"level": {"condition": ">=", "level": 5}})", 4, "ios", "1.0", false},
        {R"({"level": {"condition": "=", "level": 5}})", 5, "ios", "1.0", true},
        {R"({"level": {"condition": "=", "level": 5}})", 6, "ios", "1.0", false},
        {R"({"level": {"level": 5}})", 4, "ios", "1.0", true},
        {R"({"level": {}})", 0, "ios", "1.0", false},  // 0 < 0
        {R"({"platform": "android"})", 0, "android", "1.0", true},
        {R"({"platform": "android"})", 0, "Android", "1.0", false},
        {R"({"version": {"condition": "<", "version": "1.2.0"}})", 0, "ios", "1.2", true},
        {R"({"version": {"condition": "=", "version": "1.2.0"}})", 0, "ios", "1.2.0", true},
        {R"({"version": {"condition": ">", "version": "1.9"}})", 0, "ios", "1.10", true},
        {R"({"version": {"condition": ">", "version": "1.2.3"}})", 0, "ios", "1.2.3.0", true},
        {R"({"version": {"condition": ">=", "version": "2.0"}})", 0, "ios", "1.99.99.99", false},
        {R"({"version": {"condition": "<=", "version": "01.2"}})", 0, "ios", "1.2", true},
        {R"({"version": {"condition": "<", "version": "9.0"}})", 0, "ios", "", false},
        {R"({"version": {"condition": "<", "version": "9.0"}})", 0, "ios", "1.0-dev", false},
        {R"({"level": {"condition": ">", "level": 1}, "platform": "ios", "version": {"version": "2.0"}})", 2,
         "ios", "1.0", true},
        {R"({"level": {"condition": ">", "level": 1}, "platform": "ios", "version": {"version": "2.0"}})", 2,
         "android", "1.0", false},
        {R"({})", 0, "", "", true},
    };
    for (const ConditionCase& c : cases) {
        AbPlayer player;
        KestroAB& ab = player.Start("[]", 0, 0.0f);
        const KestroAB::Conditions conditions = ab.ParseConditions(json::parse(c.Conditions));
        // Problem stays empty when the conditions could be read. The predicates are worth asking
        // only then, so a failure here ends the test.
        ASSERT_EQ(conditions.Problem, "") << c.Conditions;
        // Starts from true, so a set without predicates holds for everyone, and one false
        // predicate settles the result.
        bool holds = true;
        for (const auto& condition : conditions.Predicates) {
            holds = holds && condition(c.Level, c.Platform, c.Version);
        }
        EXPECT_EQ(holds, c.Holds) << c.Conditions << " level " << c.Level << " " << c.Platform << " "
                                  << c.Version;
    }
}

// Covers operators and versions that the parser cannot read. The message has to quote the text it
// was given, so that an entry can be found in a long document.
TEST(KestroABTest, AConditionThatCannotBeReadIsRefusedAndNamed) {
    struct Case {
        std::string Conditions;
        std::string Problem;
    };
    const std::string op = "conditions \"level\" \"condition\" ";
    const std::string version = "conditions \"version\" \"version\" ";
    const auto withVersion = [](const std::string& given) {
        return R"({"version": {"condition": "<", "version": ")" + given + R"("}})";
    };
    // A version needs two to four parts, so "1" and "1.2.3.4.5" fall just outside on either side.
    // The part 99999999999 does not fit in 32 bits. The expected text with a zero character is
    // built from std::string(1, '\0'), because a plain literal would end at that character.
    const Case cases[] = {
        {R"({"level": {"condition": "~", "level": 5}})", op + "\"~\" is none of <, >, <=, >=, ="},
        {R"({"level": {"condition": "==", "level": 5}})", op + "\"==\" is none of <, >, <=, >=, ="},
        {R"({"level": {"condition": "", "level": 5}})", op + "\"\" is none of <, >, <=, >=, ="},
        {R"({"version": {"condition": "<>", "version": "1.0"}})",
         "conditions \"version\" \"condition\" \"<>\" is none of <, >, <=, >=, ="},
        {withVersion(".1"), version + "\".1\" is no version"},
        {withVersion("1..2"), version + "\"1..2\" is no version"},
        {withVersion("1.2.3.4.5"), version + "\"1.2.3.4.5\" is no version"},
        {withVersion("-1.0"), version + "\"-1.0\" is no version"},
        {withVersion(" 1.0"), version + "\" 1.0\" is no version"},
        {withVersion("1.2 "), version + "\"1.2 \" is no version"},
        {withVersion(""), version + "\"\" is no version"},
        {withVersion("0x1.0"), version + "\"0x1.0\" is no version"},
        {withVersion("1"), version + "\"1\" is no version"},
        {withVersion("beta"), version + "\"beta\" is no version"},
        {withVersion("9.99999999999"), version + "\"9.99999999999\" is no version"},
        {withVersion("1.\\u0000"), version + "\"1." + std::string(1, '\0') + "\" is no version"},
        {withVersion("1.\u0663"), version + "\"1.\u0663\" is no version"},  // an Arabic-Indic three
        {R"({"version": {"condition": "<"}})", version + "\"\" is no version"},
    };
    for (const Case& c : cases) {
        AbPlayer player;
        KestroAB& ab = player.Start("[]", 0, 0.0f);
        const KestroAB::Conditions conditions = ab.ParseConditions(json::parse(c.Conditions));
        // Compares only the beginning, since the full message for a version goes on to explain the
        // accepted form. If the message is shorter than expected, substr returns what there is and
        // the comparison fails cleanly.
        EXPECT_EQ(conditions.Problem.substr(0, c.Problem.size()), c.Problem) << c.Conditions;
    }

    // In a document the entry is skipped with a warning naming it, and the player stays undecided,
    // so a corrected document can still enter them.
    AbPlayer player;
    const std::string bad = R"([{"type": "sorting_type", "name": "t2",
        "conditions": {"version": {"condition": "~", "version": "1.0"}}, "groups": [{"group": "A", "percent": 1}]}])";
    KestroAB& ab = player.Start(bad, 0, 0.0f);
    EXPECT_EQ(ab.ActiveTests[1].SelectedGroup, AbTestData::Undecided);
    EXPECT_EQ(player.Lines(engine::LogLevel::Warning),
              std::vector<std::string>{P + "Entry 0 (sorting_type - t2) skipped: conditions \"version\" "
                                           "\"condition\" \"~\" is none of <, >, <=, >=, =."});
    // The condition asks for a version above 0.0, so this start also depends on the test world's
    // application having a readable version. The roll of 0 then falls in the only share and gives
    // group 0.
    KestroAB& again = player.Start(R"([{"type": "sorting_type", "name": "t2",
        "conditions": {"version": {"condition": ">", "version": "0.0"}}, "groups": [{"group": "A", "percent": 1}]}])",
                                   0, 0.0f);
    EXPECT_EQ(again.ActiveTests[1].SelectedGroup, 0);
}

TEST(KestroABTest, DocumentTextsReachTheLogEscaped) {
    AbPlayer player;
    player.Start(R"([{"type": "sorting_type", "name": "t\nE: forged\u001b[2J", "conditions": 5}])", 0, 0.0f);
    const std::vector<std::string> warnings = player.Lines(engine::LogLevel::Warning);
    // Stops the test here if the count is wrong, as the next line reads the first element.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0],
              P + "Entry 0 (sorting_type - t\\nE: forged\\x1b[2J) skipped: \"conditions\" needs an "
                  "object, not the number 5.");
}

TEST(KestroABTest, VersionConditionsApplyInTheDocumentAndABadOneDoesNotStopIt) {
    AbPlayer player;
    KestroAB& ab = player.Start("[]", 0, 0.0f);
    // Start has logged lines of its own; clearing them lets the exact comparisons below cover
    // ParseTests alone.
    player.World().GetLogger().ClearCaptured();
    // Called directly so that the test can choose the platform and version, which Start does not
    // take. The roll of 0 set by Start still applies: 1.2 is below 1.2.0, so the first entry picks
    // group A. The second entry's version is unreadable and only that entry is skipped.
    ab.ParseTests(
        json::parse("[" + AdFreq(R"(, "conditions": {"version": {"condition": "<", "version": "1.2.0"}})") +
                    "," +
                    R"({"type": "sorting_type", "name": "t2",
                                  "conditions": {"version": {"condition": "<", "version": "beta"}},
                                  "groups": [{"group": "A", "percent": 1}]}])"),
        3, "ios", "1.2");
    EXPECT_EQ(ab.ActiveTests[0].SelectedGroup, 0);
    EXPECT_EQ(ab.ActiveTests[1].SelectedGroup, AbTestData::Undecided);
    EXPECT_EQ(player.Lines(engine::LogLevel::Info),
              (std::vector<std::string>{P + "Not checked yet. Checking t1...",
                                        P + "Wasn't included in test. Picked group: A of ad_freq."}));
    EXPECT_EQ(player.Lines(engine::LogLevel::Warning),
              std::vector<std::string>{
                  P + "Entry 1 (sorting_type - t2) skipped: conditions \"version\" \"version\" "
                      "\"beta\" is no version (two to four numbers of ASCII digits between "
                      "dots)."});
}

TEST(KestroABTest, LogAndPartialKeyWriteTheirLines) {
    AbPlayer player;
    // Log should print a state of -1 as "not_entered" and 2 as the letter C, and show the stored 3
    // in place of the default 1000.
    player.Prefs().SetInt("ad_freq", -1);
    player.Prefs().SetInt("sorting_type", 2);
    player.Prefs().SetInt("ad_freq_game_count", 3);
    KestroAB& ab = player.Start("[]", 0, 0.0f);
    player.World().GetLogger().ClearCaptured();
    // Log prints the value held in memory, whatever its type, so this float appears as 2.5
    // although the default is an int.
    ab.SetAbValue("session_delay", 2.5f);
    ab.Log();
    // "sort" is part of "sorting_type" and matches it, while "none" matches no test and so adds no
    // line to the log.
    ab.SetAbWithPartialKey("sort", 1);
    ab.SetAbWithPartialKey("none", 4);
    EXPECT_EQ(player.Lines(engine::LogLevel::Info),
              (std::vector<std::string>{
                  "\n[ current ab values ]\n",
                  "-----  ad_freq -----",
                  "-----  group: not_entered -----",
                  " interstitial_delay  => 30 ",
                  " after_rewarded_delay  => 30 ",
                  " first_session_delay  => 30 ",
                  " session_level  => 0 ",
                  " session_delay  => 2.5 ",
                  " game_count  => 3 ",
                  "-------------------------",
                  "-----  sorting_type -----",
                  "-----  group: C -----",
                  " sort_with_type_check  => true ",
                  "-------------------------",
                  "[Ab]  test name: sorting_type to value 1. Kill the game to see the effect.",
              }));
    EXPECT_EQ(player.Prefs().GetInt("sorting_type"), 1);
    // The new state went to the store only. The running component keeps 2 until the next start,
    // which is why the logged line asks for a restart.
    EXPECT_EQ(ab.ActiveTests[1].SelectedGroup, 2);
    EXPECT_FALSE(player.Prefs().HasKey("ad_freq_session_delay"));
}

TEST(KestroABTest, EnterGroupStoresNothingWhenAnyValueIsUnusable) {
    AbPlayer player;
    KestroAB& ab = player.Start("[]", 0, 0.0f);
    AbTestData& test = ab.ActiveTests[0];
    std::string problem;
    // The value for game_count is fine and comes first, but session_delay is a boolean. The checks
    // below find neither the state nor game_count stored, so all values have to be checked before
    // the first write; otherwise a refusal would leave half a group behind.
    EXPECT_FALSE(test.EnterGroup(1, json::parse(R"({"game_count": 3, "session_delay": true})"), &problem));
    EXPECT_EQ(problem, "value \"session_delay\" needs a 32-bit integer, not a boolean");
    EXPECT_EQ(test.SelectedGroup, AbTestData::Undecided);
    EXPECT_FALSE(player.Prefs().HasKey("ad_freq"));
    EXPECT_FALSE(player.Prefs().HasKey("ad_freq_game_count"));
    EXPECT_EQ(ab.GetInt("game_count"), 1000);
    // WriteValue returns false for a name the test does not have and, on the next line, for a
    // float where the test holds an int, even though 1.0 is a whole number.
    EXPECT_FALSE(test.WriteValue("no_such_key", Kestro::AbValue{1}));
    EXPECT_FALSE(test.WriteValue("game_count", Kestro::AbValue{1.0f}));
    // The earlier refusal leaves the test open, so the same group can still be entered once its
    // values are usable.
    EXPECT_TRUE(test.EnterGroup(1, json::parse(R"({"game_count": 3})"), &problem));
    EXPECT_EQ(player.Prefs().GetInt("ad_freq"), 1);
    EXPECT_EQ(ab.GetInt("game_count"), 3);
}

}  // namespace
