/*
 * Feeds fuzzed bytes to the A/B test component as a series of game starts and checks after each
 * one that its state obeys a fixed set of rules. One World, and so one preference store, lasts for
 * the whole input, while the component is made and destroyed per start; what one start leaves
 * behind is what the next must read back. The tests kept from the previous start are the baseline
 * for the checks on stored state, allowed group changes and values. Logged errors and queued
 * analytics events are captured along the way and compared with the changes seen.
 */
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/app/Application.h"
#include "engine/app/Random.h"
#include "engine/log/Logger.h"
#include "engine/prefs/Preferences.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "fuzz/FuzzTargets.h"
#include "game/framework/KestroAB.h"

namespace {

constexpr std::string_view Target = "A/B document";

void Require(bool condition, std::string_view what) {
    fuzz::Require(condition, Target, what);
}

using Kestro::AbTestData;
using Kestro::KestroAB;

struct Event {
    std::string Name;
    KestroAB::EventParameters Parameters;
};

// Whether a document must apply without "Could not parse json.": a JSON array shallow enough
// that no count of its brackets could pass the depth limit.
bool MustApply(std::string_view text) {
    // The last two arguments turn parse exceptions off, so malformed text comes back as a
    // discarded value.
    const nlohmann::json document = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (document.is_discarded() || !document.is_array()) {
        return false;
    }
    // Counts every opening bracket, even inside strings, so the total can only overstate the
    // nesting: ["[["] counts 3 though it nests once. An array over the limit falls under neither
    // MustApply nor MustFail, and both outcomes are accepted for it.
    int brackets = 0;
    for (const char c : text) {
        brackets += c == '[' || c == '{';
    }
    return brackets <= KestroAB::MaxDocumentDepth;
}

bool MustFail(std::string_view text) {
    const nlohmann::json document = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    return document.is_discarded() || !document.is_array();
}

// The state table: which group state may follow which in one start.
bool AllowedChange(int before, int after) {
    // Undecided may become anything from LeftOut upward, and a group of 0 or more may only become
    // Purged. Any other state has to stay as it is.
    if (before == after) {
        return true;
    }
    if (before == AbTestData::Undecided) {
        return after >= AbTestData::LeftOut;
    }
    return before >= 0 && after == AbTestData::Purged;
}

}  // namespace

int FuzzAbDocument(const std::uint8_t* data, size_t size) {
    // Each NUL-separated piece is the document of one start of the game, on the same store.
    const std::vector<std::string_view> pieces =
        fuzz::SplitAtNul(std::string_view(reinterpret_cast<const char*>(data), size));
    engine::World world;
    world.GetLogger().SetEcho(false);
    world.GetLogger().SetCapture(true);
    // Seeding from the input's length makes a run repeatable for the same bytes.
    world.GetRandom().Seed(static_cast<std::uint32_t>(size));
    constexpr int Levels[] = {7, 2, 40};

    std::vector<AbTestData> previous = KestroAB::BuiltInTests();
    // At most four pieces are used. The levels go 7, 2, 40, 7, and the platform alternates,
    // beginning with Android.
    for (std::size_t start = 0; start < pieces.size() && start < 4; ++start) {
        world.GetApplication().SetPlatform(start % 2 == 0 ? "Android" : "Linux");
        auto* ab = world.CreateGameObject("KestroAB")->AddComponent<KestroAB>();
        std::vector<Event> events;
        // Holds a reference to this start's event list, which outlives the component because that
        // is destroyed at the end of the loop body.
        ab->QueueEvent = [&events](const std::string& name, const KestroAB::EventParameters& parameters) {
            events.push_back({name, parameters});
        };
        ab->Init();
        // Checked between Init and the document, while only stored state can have shaped the
        // tests. Tests are paired with the previous start's by index, so their order must not
        // change between starts.
        for (std::size_t i = 0; i < ab->ActiveTests.size(); ++i) {
            Require(ab->ActiveTests[i].SelectedGroup == previous[i].SelectedGroup,
                    "a start reads the stored state");
            for (const auto& [key, value] : previous[i].ActualValues) {
                const Kestro::AbValue* read = ab->ActiveTests[i].ActualValues.Find(key);
                Require(read && *read == value, "a start reads the stored values");
            }
        }
        // Drops what Init logged, so the errors counted below come from the document alone.
        world.GetLogger().ClearCaptured();
        const std::string text(pieces[start]);
        ab->InitWithJson(text, Levels[start % 3]);

        int errors = 0;
        for (const auto& entry : world.GetLogger().Captured()) {
            if (entry.Level == engine::LogLevel::Error) {
                Require(entry.Text == "Could not parse json.", "the only error is the document's");
                ++errors;
            }
        }
        Require(errors <= 1, "at most one error per document");
        if (MustApply(text)) {
            Require(errors == 0, "a shallow array always applies");
        }
        if (MustFail(text)) {
            Require(errors == 1, "a document that is no array is refused");
        }

        int entered = 0;
        int purged = 0;
        for (std::size_t i = 0; i < ab->ActiveTests.size(); ++i) {
            const AbTestData& test = ab->ActiveTests[i];
            const int before = previous[i].SelectedGroup;
            Require(AllowedChange(before, test.SelectedGroup),
                    "group states change only as the table allows");
            entered += before == AbTestData::Undecided && test.SelectedGroup >= 0;
            purged += before >= 0 && test.SelectedGroup == AbTestData::Purged;
            // Undecided is the fallback, so a test with no stored entry passes only while it is
            // still undecided.
            Require(world.GetPreferences().GetInt(test.Type, AbTestData::Undecided) == test.SelectedGroup,
                    "the store holds the group state");
            Require(test.ActualValues.size() == test.DefaultValues.size(),
                    "every default key stays in force");
            // Both maps are walked in step, which needs the equal sizes required just above.
            auto actual = test.ActualValues.begin();
            for (const auto& [key, value] : test.DefaultValues) {
                Require(actual->first == key && actual->second.index() == value.index(),
                        "values keep their keys, order and types");
                if (before >= 0 && test.SelectedGroup == AbTestData::Purged) {
                    Require(actual->second == value, "a purge restores the defaults");
                }
                // Undecided tests are exempt; a test that stays purged is held to its values just
                // like one that stays in a group.
                if (test.SelectedGroup == before && before != AbTestData::Undecided) {
                    Require(actual->second == *previous[i].ActualValues.Find(key),
                            "a decided test keeps its values");
                }
                ++actual;
            }
        }
        int enterEvents = 0;
        int purgeEvents = 0;
        for (const Event& event : events) {
            if (event.Name == KestroAB::AnalyticsEnterKey) {
                ++enterEvents;
                Require(event.Parameters.size() == 2 && event.Parameters[1].first == "level",
                        "an entry event has the test and the level");
            } else {
                Require(event.Name == KestroAB::AnalyticsPurgeKey && event.Parameters.size() == 3,
                        "the other event is a purge with type, name and group");
                ++purgeEvents;
            }
        }
        Require(enterEvents == entered, "one entry event per test entered");
        Require(purgeEvents == purged, "one purge event per test purged");

        // The results are discarded: these calls only run the getters over every key and test in
        // whatever state the document left.
        for (const AbTestData& test : ab->ActiveTests) {
            for (const auto& [key, value] : test.DefaultValues) {
                (void)ab->GetInt(key);
                (void)ab->GetString(key);
            }
            (void)ab->GetGroup(test.Type);
        }
        ab->Log();
        // Copied before the object is destroyed, since the tests belong to the component.
        previous = ab->ActiveTests;
        engine::Object::DestroyImmediate(&ab->GetGameObject());
    }
    return 0;
}
