#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/scene/Component.h"
#include "sdk/analytics/EventParameters.h"

namespace Kestro {

// A tunable value. The built-in tests use int, float, bool and text; a 64-bit integer only ever
// comes from SetAbValue.
using AbValue = std::variant<int, std::int64_t, float, bool, std::string>;

// The value's text as the logs show it.
std::string AbValueText(const AbValue& value);
// The letter of a group number as the logs show it: 0 is "A", 1 "B"; a number without a printable
// letter is written in decimal.
std::string AbGroupLetter(int group);

// Key to value, in insertion order: the order of reading, purging and logging.
class AbValueMap {
public:
    AbValueMap() = default;
    AbValueMap(std::initializer_list<std::pair<std::string, AbValue>> entries);

    const AbValue* Find(std::string_view key) const;
    bool Contains(std::string_view key) const { return Find(key) != nullptr; }
    // Replaces the value of `key` in place, or appends it.
    void Set(std::string_view key, AbValue value);
    void Clear() { _entries.clear(); }
    std::size_t size() const { return _entries.size(); }
    bool empty() const { return _entries.empty(); }
    auto begin() const { return _entries.begin(); }
    auto end() const { return _entries.end(); }

private:
    std::vector<std::pair<std::string, AbValue>> _entries;
};

enum class ABGroup : int { A = 0, B = 1, C = 2, D = 3, E = 4, F = 5, Default = 0 };

namespace ABGroupExtensions {
// A negative number is A; any other the group of that number.
ABGroup ParseGroup(int groupNo);
}  // namespace ABGroupExtensions

// One known test: its group state and the values in force, both mirrored in the preferences store
// (the state under Type, each value under Type + "_" + key).
struct AbTestData {
    static constexpr int Undecided = -2;
    static constexpr int LeftOut = -1;
    static constexpr int Purged = -3;

    AbTestData(std::string type, AbValueMap defaults);

    std::string Type;
    std::string EventName;
    int SelectedGroup = Undecided;
    AbValueMap DefaultValues;
    AbValueMap ActualValues;

    std::string StoreKey(std::string_view key) const;

    // Reads the stored state and every value, defaults where nothing usable is stored.
    void Init();
    void ReadValue(std::string_view key);
    // Puts `value` in force and stores it. False, changing nothing, when `key` is not a default
    // key or `value` is not of the default's type.
    bool WriteValue(std::string_view key, const AbValue& value);
    // The same for a document's value, read as the default's type.
    bool WriteValue(std::string_view key, const nlohmann::json& node);
    // A document's value read as the default's type of `key`; nullopt with `problem` set when
    // the key is unknown or the value does not read as that type.
    std::optional<AbValue> ReadNode(std::string_view key, const nlohmann::json& node,
                                    std::string& problem) const;
    // Every default back in force and in the store.
    void Purge();
    // Checks every pair of `values` before anything is stored: one unusable pair leaves the test
    // as it was and returns false with `problem` naming the key.
    bool EnterGroup(int group, const nlohmann::json& values, std::string* problem = nullptr);
    void SetGroup(int group);
};

// The game's tunable values (ad pacing, the sorting rule) with built-in defaults, and the tests
// of a remote document that enrol the player once per test into one of its groups.
class KestroAB : public engine::Behaviour {
public:
    static constexpr std::string_view AnalyticsEnterKey = "ABTestEnter";
    static constexpr std::string_view AnalyticsPurgeKey = "PurgeAbTest";
    // Deeper documents are refused before parsing: no test needs more than a few levels.
    static constexpr int MaxDocumentDepth = 64;

    // Analytics events the engine raises ("ABTestEnter", "PurgeAbTest"), with their parameters in
    // order. Whoever creates the component connects it to the game's event queue.
    using EventParameters = std::vector<std::pair<std::string, sdk::analytics::ParamValue>>;
    using EventQueue = std::function<void(const std::string& name, const EventParameters& parameters)>;
    EventQueue QueueEvent;

    // The draw that picks a group, uniform in [0, 1]; empty: the world's shared random generator.
    std::function<float()> Roll;

    using Condition =
        std::function<bool(int userLevel, const std::string& platform, const std::string& appVersion)>;
    struct Conditions {
        std::vector<Condition> Predicates;
        // Why the conditions object could not be read; empty when it could.
        std::string Problem;
    };

    // The known tests, in order.
    std::vector<AbTestData> ActiveTests;

    KestroAB();

    // Reads the stored state at once, so the values in force are the stored ones even before the
    // start-up code calls Init.
    void Awake() override;

    // Reads the stored group states and values; before any other call.
    void Init();
    // Applies the A/B document for a player at `userLevel`. Never throws; a document it cannot
    // use writes "Could not parse json." to the error log.
    void InitWithJson(const std::string& abJson, int userLevel);
    void ParseTests(const nlohmann::json& arr, int userLevel, const std::string& platform,
                    const std::string& appVer);
    Conditions ParseConditions(const nlohmann::json& conditionsJson);

    // The value in force for `key` in the first test that holds it, or the type's empty value
    // when that value has another type (no conversion) or no test holds the key.
    int GetInt(std::string_view key) const;
    bool GetBool(std::string_view key) const;
    std::int64_t GetLong(std::string_view key) const;
    float GetFloat(std::string_view key) const;
    std::optional<std::string> GetString(std::string_view key) const;
    // Negative states read as A, as does an unknown type.
    ABGroup GetGroup(std::string_view type) const;

    // In memory only.
    void SetAbValue(std::string_view key, AbValue val);
    // Stores `value` as the group state of the first test whose type contains `partialKey`; it
    // takes effect on the next start.
    void SetAbWithPartialKey(std::string_view partialKey, int value);

    // Every test's state and values, to the engine log.
    void Log() const;
    static void D(std::string_view message);

    // "android" on Android, "ios" everywhere else.
    static std::string PlatformText();
    static std::vector<AbTestData> BuiltInTests();

private:
    AbTestData* FindTest(std::string_view type);
    const AbValue* FindValue(std::string_view key) const;
    void ParseEntry(const nlohmann::json& entry, std::size_t index, int userLevel,
                    const std::string& platform, const std::string& appVer);
    void PurgeTest(AbTestData& test, const nlohmann::json& entry);
    void Queue(std::string_view name, const EventParameters& parameters) const;
    float DrawRoll();
};

}  // namespace Kestro
