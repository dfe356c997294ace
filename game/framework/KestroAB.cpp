/*
 * Reads a remote JSON document of A/B tests, settles the player's place in each known test, and
 * serves the resulting tunable values to the game. Init loads group states and values from the
 * preferences store and has to run before InitWithJson, because a stored state decides whether an
 * entry may still enrol the player. An entry then passes through type checks, conditions and one
 * random draw, and the outcome goes to memory and the store together through SetGroup and
 * WriteValue. The getters read only the in-memory values, so they follow whatever was last loaded,
 * entered, purged or set.
 */
#include "game/framework/KestroAB.h"

#include <array>
#include <climits>
#include <cmath>
#include <exception>
#include <limits>

#include <nlohmann/json.hpp>

#include "engine/Compat.h"
#include "engine/app/Application.h"
#include "engine/app/Random.h"
#include "engine/log/Logger.h"
#include "engine/prefs/Preferences.h"
#include "engine/resources/JsonNesting.h"
#include "engine/scene/World.h"
#include "engine/settings/ParseWhole.h"

namespace Kestro {

using nlohmann::json;

namespace {

constexpr std::string_view Prefix = "<color=yellow>[KestroAb]</color> ";

// Looked up on every call instead of being kept, so reads and writes go to the store of whichever
// world is current.
engine::Preferences& Prefs() {
    return engine::World::Current().GetPreferences();
}

// A rejected part of the document: a warning, so that it reaches a player build's stderr too.
// The document's texts (test types, names, group names, value keys) reach these lines, and
// warnings reach a player's stderr: escaped, no text of it can break a line or drive the terminal.
void Warn(std::string_view message) {
    // Only the message is escaped; the prefix is a constant whose markup has to reach the log
    // unchanged.
    std::string line(Prefix);
    line += engine::EscapeControl(message);
    engine::Log().Warning(line);
}

// Null means that the key is absent or that `object` is no object. A member written as JSON null
// is present and gives a pointer to that null node, so callers go on to refuse it as a wrong type.
// The pointer refers into the document and lives no longer than it.
const json* Field(const json& object, const char* key) {
    if (!object.is_object()) {
        return nullptr;
    }
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::string Quoted(std::string_view text) {
    std::string quoted = "\"";
    quoted += text;
    quoted += '"';
    return quoted;
}

// What the document holds where something else was wanted, for the log.
std::string Describe(const json& node) {
    // A number is shown with its value, as in "the number 45.5", since its type alone would not
    // explain why it was refused; other types give "a string", "a null" or "an array".
    if (node.is_number()) {
        return "the number " + node.dump();
    }
    const std::string type = node.type_name();
    return (type == "array" || type == "object" ? "an " : "a ") + type;
}

std::optional<std::int64_t> AsInt64(const json& node) {
    // This test has to come first: the library also reports unsigned numbers as integers, and
    // reading 9223372036854775808 as signed would wrap to a negative value instead of being
    // refused.
    if (node.is_number_unsigned()) {
        const auto value = node.get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(value);
    }
    if (node.is_number_integer()) {
        return node.get<std::int64_t>();
    }
    if (node.is_number_float()) {
        // A whole number written with a fraction or exponent (45.0, 4.5e1) still reads.
        const double value = node.get<double>();
        // The upper bound is exclusive because the largest 64-bit integer, 2^63 - 1, has no exact
        // double; the lower one is inclusive because -2^63 fits exactly. Casting a double outside
        // this range would be undefined behaviour.
        constexpr double Limit = 9223372036854775808.0;  // 2^63
        if (std::isfinite(value) && std::trunc(value) == value && value >= -Limit && value < Limit) {
            return static_cast<std::int64_t>(value);
        }
    }
    return std::nullopt;
}

// Goes through AsInt64 so that 30 and 30.0 both read as 30, while 30.5 and 3000000000 give
// nullopt.
std::optional<int> AsInt(const json& node) {
    const auto value = AsInt64(node);
    if (!value || *value < INT_MIN || *value > INT_MAX) {
        return std::nullopt;
    }
    return static_cast<int>(*value);
}

std::optional<float> AsFloat(const json& node) {
    if (!node.is_number()) {
        return std::nullopt;
    }
    const double value = node.get<double>();
    // The range is checked on the double, before the cast: 1e39 is refused because it exceeds the
    // largest float. A loss of precision is accepted, so 16777217 becomes 16777216.
    if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max()) {
        return std::nullopt;
    }
    return static_cast<float>(value);
}

// An optional text field: absent reads as empty; any other type is a problem named by `place`.
bool ReadText(const json& object, const char* key, std::string_view place, std::string& out,
              std::string& problem) {
    // Cleared first, so a reused `out` cannot carry an older text past an absent key.
    out.clear();
    const json* node = Field(object, key);
    if (!node) {
        return true;
    }
    if (!node->is_string()) {
        problem = std::string(place) + " needs a text, not " + Describe(*node);
        return false;
    }
    out = node->get<std::string>();
    return true;
}

enum class Comparison { Less, Greater, LessOrEqual, GreaterOrEqual, Equal };

// One of the five operators; anything else is no comparison.
std::optional<Comparison> ParseComparison(std::string_view text) {
    if (text == "<") {
        return Comparison::Less;
    }
    if (text == ">") {
        return Comparison::Greater;
    }
    if (text == "<=") {
        return Comparison::LessOrEqual;
    }
    if (text == ">=") {
        return Comparison::GreaterOrEqual;
    }
    if (text == "=") {
        return Comparison::Equal;
    }
    return std::nullopt;
}

// The "condition" of a level or version condition; an absent one compares as "<".
bool ReadComparison(const json& object, std::string_view place, Comparison& out, std::string& problem) {
    std::string text;
    if (!ReadText(object, "condition", place, text, problem)) {
        return false;
    }
    // ReadText gives an empty text both for an absent key and for "", so presence is asked
    // separately: the absent key means "<", while a written "" falls through and is refused as no
    // operator.
    if (!Field(object, "condition")) {
        out = Comparison::Less;
        return true;
    }
    const std::optional<Comparison> comparison = ParseComparison(text);
    if (!comparison) {
        problem = std::string(place) + " \"" + text + "\" is none of <, >, <=, >=, =";
        return false;
    }
    out = *comparison;
    return true;
}

// The player's value stands on the left: level 7 with ">" and a given 5 is true. For Version the
// array operators compare part by part from the left, so 1.10 ranks above 1.9.
template <class T>
bool Compare(Comparison comparison, const T& actual, const T& given) {
    switch (comparison) {
        case Comparison::Greater:
            return actual > given;
        case Comparison::LessOrEqual:
            return actual <= given;
        case Comparison::GreaterOrEqual:
            return actual >= given;
        case Comparison::Equal:
            return actual == given;
        // Less leaves the switch for the shared return below, so that every path through the
        // function returns a value.
        case Comparison::Less:
            break;
    }
    return actual < given;
}

// major.minor[.build[.revision]]; a missing part is -1, so it ranks below any present one.
using Version = std::array<int, 4>;

// Takes one part per round up to the next dot. "1.2.3" gives {1, 2, 3, -1}; "7" is refused for
// having fewer than two parts, and "1..2" and "1.2." for an empty part.
std::optional<Version> ParseVersion(std::string_view text) {
    Version version{-1, -1, -1, -1};
    std::size_t count = 0;
    while (true) {
        const std::size_t dot = text.find('.');
        const std::string_view part = text.substr(0, dot);
        // The count is tested before the part is stored, so a fifth part is refused instead of
        // being written past the end of the array.
        if (count == version.size() || part.empty()) {
            return std::nullopt;
        }
        // from_chars alone would accept a minus sign, and "-1" would then pass for the marker of a
        // missing part.
        for (const char c : part) {
            if (c < '0' || c > '9') {
                return std::nullopt;
            }
        }
        int value = 0;
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
        // With the digits already checked, what can still fail here is a number too large for an
        // int.
        if (error != std::errc{} || end != part.data() + part.size()) {
            return std::nullopt;
        }
        version[count++] = value;
        if (dot == std::string_view::npos) {
            break;
        }
        text.remove_prefix(dot + 1);
    }
    if (count < 2) {
        return std::nullopt;
    }
    return version;
}

// Whether every pair of `values` can be put in force in `test`; `problem` names the first that cannot.
bool CheckValues(const AbTestData& test, const json& values, std::string& problem) {
    // A null `values` counts as having no pairs, so a group may carry it and change no value.
    if (values.is_null()) {
        return true;
    }
    if (!values.is_object()) {
        problem = "\"values\" needs an object, not " + Describe(values);
        return false;
    }
    for (auto it = values.begin(); it != values.end(); ++it) {
        // The value read is thrown away; only whether it can be read matters here. WriteValue
        // reads it again when the group is entered.
        if (!test.ReadNode(it.key(), it.value(), problem)) {
            return false;
        }
    }
    return true;
}

// One group of an entry. Its position in the list is the group number that gets stored. Values
// points into the parsed document, so a Group must not outlive it. An absent "percent" stays 0,
// which adds nothing to the running sum and so never wins the draw.
struct Group {
    std::string Name;
    double Percent = 0.0;
    const json* Values = nullptr;
};

// Every group of an entry, read whole: one unusable part refuses the entry.
bool ReadGroups(const AbTestData& test, const json& entry, std::vector<Group>& groups, std::string& problem) {
    const json* node = Field(entry, "groups");
    if (!node) {
        return true;
    }
    if (!node->is_array()) {
        problem = "\"groups\" needs an array, not " + Describe(*node);
        return false;
    }
    // A group's index is later cast to int and stored as the group state, so the list must not be
    // longer than an int can count.
    if (node->size() > static_cast<std::size_t>(INT_MAX)) {
        problem = "\"groups\" has too many groups";
        return false;
    }
    for (std::size_t i = 0; i < node->size(); ++i) {
        const json& element = (*node)[i];
        const std::string position = "group " + std::to_string(i);
        if (!element.is_object()) {
            problem = position + " needs an object, not " + Describe(element);
            return false;
        }
        Group group;
        if (!ReadText(element, "group", position + " \"group\"", group.Name, problem)) {
            return false;
        }
        // The name is read before the other parts so that their messages can give both index and
        // name, for example: group 1 ("B").
        const std::string place = position + " (" + Quoted(group.Name) + ")";
        if (const json* percent = Field(element, "percent")) {
            if (!percent->is_number() || !std::isfinite(percent->get<double>())) {
                problem = place + " \"percent\" needs a number, not " + Describe(*percent);
                return false;
            }
            group.Percent = percent->get<double>();
            // A negative share would lower the running sum of the draw and take away from the
            // groups before it.
            if (group.Percent < 0.0) {
                problem = place + " \"percent\" is negative: " + percent->dump();
                return false;
            }
        }
        group.Values = Field(element, "values");
        if (group.Values && !CheckValues(test, *group.Values, problem)) {
            // CheckValues names only the value; the group is put in front so that the log line
            // shows which group holds it.
            problem = place + " " + problem;
            return false;
        }
        groups.push_back(std::move(group));
    }
    return true;
}

// Stands in for absent "values" when a reference is needed; being static, it outlives every call
// that receives it.
const json& EmptyObject() {
    static const json empty = json::object();
    return empty;
}

}  // namespace

std::string AbValueText(const AbValue& value) {
    struct Visitor {
        std::string operator()(int v) const { return std::to_string(v); }
        std::string operator()(std::int64_t v) const { return std::to_string(v); }
        std::string operator()(float v) const {
            // The characters are not null-terminated, so the length comes from the end pointer
            // that the conversion returns.
            std::array<char, 32> buffer{};
            const auto result = engine::ToChars(buffer.data(), buffer.data() + buffer.size(), v);
            return std::string(buffer.data(), result.ptr);
        }
        std::string operator()(bool v) const { return v ? "true" : "false"; }
        std::string operator()(const std::string& v) const { return v; }
    };
    return std::visit(Visitor{}, value);
}

std::string AbGroupLetter(int group) {
    // Only states that give a printable character get one; a tampered store may hold any number.
    if (group >= '!' - 'A' && group <= '~' - 'A') {
        return std::string(1, static_cast<char>('A' + group));
    }
    return std::to_string(group);
}

AbValueMap::AbValueMap(std::initializer_list<std::pair<std::string, AbValue>> entries) {
    for (const auto& [key, value] : entries) {
        // Going through Set keeps keys unique: a key listed twice stays at its first position with
        // its last value.
        Set(key, value);
    }
}

// The pointer refers into the vector, so a later Set that appends, or a Clear, can leave it
// dangling. The search is linear, which suits maps of a few keys.
const AbValue* AbValueMap::Find(std::string_view key) const {
    for (const auto& [name, value] : _entries) {
        if (name == key) {
            return &value;
        }
    }
    return nullptr;
}

void AbValueMap::Set(std::string_view key, AbValue value) {
    for (auto& [name, existing] : _entries) {
        if (name == key) {
            existing = std::move(value);
            return;
        }
    }
    _entries.emplace_back(std::string(key), std::move(value));
}

ABGroup ABGroupExtensions::ParseGroup(int groupNo) {
    // LeftOut, Undecided and Purged all come out as A, so a caller cannot tell them from real
    // membership of group A. Numbers above 5 have no enumerator but are valid values, since the
    // enum's underlying type is int.
    return groupNo < 0 ? ABGroup::A : static_cast<ABGroup>(groupNo);
}

// ActualValues copies the member, not the parameter, which has been moved from by then. This
// relies on DefaultValues being declared before ActualValues, because members are initialised in
// declaration order.
AbTestData::AbTestData(std::string type, AbValueMap defaults)
    : Type(std::move(type)), DefaultValues(std::move(defaults)), ActualValues(DefaultValues) {}

// "session_delay" of "ad_freq" is kept under "ad_freq_session_delay". Changing this format, or a
// test's type, would cut players off from the values they have stored.
std::string AbTestData::StoreKey(std::string_view key) const {
    std::string storeKey = Type;
    storeKey += '_';
    storeKey += key;
    return storeKey;
}

void AbTestData::Init() {
    // Clearing first drops whatever SetAbValue changed in memory, and refilling in the order of
    // DefaultValues gives both maps the same order.
    ActualValues.Clear();
    SelectedGroup = Prefs().GetInt(Type, Undecided);
    for (const auto& [key, value] : DefaultValues) {
        ReadValue(key);
    }
}

// The type of the default chooses which store call is used, and the default itself is the fallback
// passed to it. A key without a default has no known type and is left alone.
void AbTestData::ReadValue(std::string_view key) {
    const AbValue* defaultValue = DefaultValues.Find(key);
    if (!defaultValue) {
        return;
    }
    const engine::Preferences& prefs = Prefs();
    const std::string storeKey = StoreKey(key);
    struct Reader {
        const engine::Preferences& Prefs;
        const std::string& Key;
        AbValue operator()(int d) const { return Prefs.GetInt(Key, d); }
        AbValue operator()(bool d) const {
            // Only a stored int counts; another type reads as the default, as for the others.
            return Prefs.GetInt(Key, d ? 1 : 0) == 1;
        }
        AbValue operator()(float d) const { return Prefs.GetFloat(Key, d); }
        AbValue operator()(const std::string& d) const { return Prefs.GetString(Key, d); }
        AbValue operator()(std::int64_t d) const {
            // The store holds 32-bit ints, so a 64-bit value lives as its decimal text.
            const std::string text = Prefs.GetString(Key, std::to_string(d));
            std::int64_t value = d;
            return engine::ParseWhole(text, value) ? value : d;
        }
    };
    ActualValues.Set(key, std::visit(Reader{prefs, storeKey}, *defaultValue));
}

bool AbTestData::WriteValue(std::string_view key, const AbValue& value) {
    const AbValue* defaultValue = DefaultValues.Find(key);
    // The types must match exactly. ReadValue picks its store call by the default's type, so a
    // value stored as another type would not be read back on the next start.
    if (!defaultValue || defaultValue->index() != value.index()) {
        return false;
    }
    ActualValues.Set(key, value);
    engine::Preferences& prefs = Prefs();
    const std::string storeKey = StoreKey(key);
    struct Writer {
        engine::Preferences& Prefs;
        const std::string& Key;
        void operator()(int v) const { Prefs.SetInt(Key, v); }
        void operator()(bool v) const { Prefs.SetInt(Key, v ? 1 : 0); }
        void operator()(float v) const { Prefs.SetFloat(Key, v); }
        void operator()(const std::string& v) const { Prefs.SetString(Key, v); }
        // Written as decimal text to match ReadValue, which parses it back; the two have to change
        // together.
        void operator()(std::int64_t v) const { Prefs.SetString(Key, std::to_string(v)); }
    };
    std::visit(Writer{prefs, storeKey}, value);
    return true;
}

bool AbTestData::WriteValue(std::string_view key, const json& node) {
    std::string problem;
    // The reason for a refusal is dropped here; EnterGroup has already checked the same pairs and
    // reported any problem.
    const auto value = ReadNode(key, node, problem);
    return value && WriteValue(key, *value);
}

std::optional<AbValue> AbTestData::ReadNode(std::string_view key, const json& node,
                                            std::string& problem) const {
    const AbValue* defaultValue = DefaultValues.Find(key);
    if (!defaultValue) {
        problem = "value " + Quoted(key) + " is not a value of " + Type;
        return std::nullopt;
    }
    std::optional<AbValue> value;
    std::string wanted;
    // The cases follow the order of the alternatives in AbValue: int, 64-bit integer, float, bool,
    // then text as the default case. Reordering or adding to that variant means changing this
    // switch too.
    switch (defaultValue->index()) {
        case 0:
            wanted = "a 32-bit integer";
            if (const auto v = AsInt(node)) {
                value = *v;
            }
            break;
        case 1:
            wanted = "a 64-bit integer";
            if (const auto v = AsInt64(node)) {
                value = *v;
            }
            break;
        case 2:
            wanted = "a number that fits a float";
            if (const auto v = AsFloat(node)) {
                value = *v;
            }
            break;
        case 3:
            wanted = "true or false";
            if (node.is_boolean()) {
                value = node.get<bool>();
            }
            break;
        default:
            wanted = "a text";
            if (node.is_string()) {
                value = node.get<std::string>();
            }
            break;
    }
    if (!value) {
        problem = "value " + Quoted(key) + " needs " + wanted + ", not " + Describe(node);
    }
    return value;
}

// Restores the values only; the group state is left to the caller, and PurgeTest sets it just
// before. Looping over DefaultValues is sound because WriteValue changes ActualValues and the
// store, not this map.
void AbTestData::Purge() {
    for (const auto& [key, value] : DefaultValues) {
        WriteValue(key, value);
    }
}

bool AbTestData::EnterGroup(int group, const json& values, std::string* problem) {
    std::string why;
    // ParseEntry has checked these values already, but EnterGroup can also be called directly, so
    // it keeps its own all-or-nothing promise.
    if (!CheckValues(*this, values, why)) {
        if (problem) {
            *problem = why;
        }
        return false;
    }
    SetGroup(group);
    if (values.is_object()) {
        for (auto it = values.begin(); it != values.end(); ++it) {
            // Keys that the group does not mention keep the value they had.
            WriteValue(it.key(), it.value());
        }
    }
    return true;
}

// Memory and store change together, so later entries of the same document and the next start both
// see the decision.
void AbTestData::SetGroup(int group) {
    SelectedGroup = group;
    Prefs().SetInt(Type, group);
}

// Each default also fixes its value's type: 30 makes an int, so a document may give 45 or 45.0 but
// not "45". Lookups by key take no test type, so a key shared by two tests would be answered by
// the first.
std::vector<AbTestData> KestroAB::BuiltInTests() {
    return {
        AbTestData("ad_freq", {{"interstitial_delay", 30},
                               {"after_rewarded_delay", 30},
                               {"first_session_delay", 30},
                               {"session_level", 0},
                               {"session_delay", 30},
                               {"game_count", 1000}}),
        AbTestData("sorting_type", {{"sort_with_type_check", true}}),
    };
}

KestroAB::KestroAB() : ActiveTests(BuiltInTests()) {}

void KestroAB::Awake() {
    Init();
}

// Can be run again: each run rebuilds the state from the store.
void KestroAB::Init() {
    for (AbTestData& test : ActiveTests) {
        test.Init();
    }
}

// Platform conditions compare with this text exactly, so a document has to write "android" in
// lower case to match.
std::string KestroAB::PlatformText() {
    return engine::World::Current().GetApplication().Platform() == "Android" ? "android" : "ios";
}

void KestroAB::D(std::string_view message) {
    std::string line(Prefix);
    line += engine::EscapeControl(message);
    engine::Log().Info(line);
}

// Parse errors and a wrong top-level type are reported where they occur; the outer catch takes any
// other standard exception. Entries finished before such an exception keep what they stored.
void KestroAB::InitWithJson(const std::string& abJson, int userLevel) {
    try {
        const std::string platform = PlatformText();
        const std::string appVersion = engine::World::Current().GetApplication().Version();
        D("Starting to parse ab json.");
        bool usable = false;
        if (engine::JsonTooDeepAt(abJson, MaxDocumentDepth)) {
            Warn("The A/B document nests deeper than " + std::to_string(MaxDocumentDepth) + " levels.");
        } else {
            std::optional<json> document;
            try {
                document = json::parse(abJson);
            } catch (const json::parse_error& error) {
                Warn("The A/B document is not JSON: " + std::string(error.what()));
            }
            if (document && !document->is_array()) {
                Warn("The A/B document needs an array of tests, not " + Describe(*document) + ".");
            } else if (document) {
                ParseTests(*document, userLevel, platform, appVersion);
                usable = true;
            }
        }
        if (!usable) {
            engine::Log().Error("Could not parse json.");
            return;
        }
        D(abJson);
        D("Parsing finished.");
    } catch (const std::exception& error) {
        Warn("Applying the A/B document failed: " + std::string(error.what()));
        engine::Log().Error("Could not parse json.");
    }
}

void KestroAB::ParseTests(const json& arr, int userLevel, const std::string& platform,
                          const std::string& appVer) {
    // InitWithJson has made this check already; it is repeated because this method can be called
    // on its own.
    if (!arr.is_array()) {
        Warn("The A/B document needs an array of tests, not " + Describe(arr) + ".");
        return;
    }
    for (std::size_t i = 0; i < arr.size(); ++i) {
        // Each entry stands alone: a skipped one does not stop those after it. If two entries
        // share a type, the second sees the state left by the first and enrols only if that is
        // still undecided.
        ParseEntry(arr[i], i, userLevel, platform, appVer);
    }
}

// The order of the steps matters. Name, purge, "active" and conditions are handled before the
// stored state is looked at, so mistakes in them are logged for players already decided too.
// Groups are read only for an undecided player.
void KestroAB::ParseEntry(const json& entry, std::size_t index, int userLevel, const std::string& platform,
                          const std::string& appVer) {
    const std::string where = "Entry " + std::to_string(index);
    if (!entry.is_object()) {
        Warn(where + " skipped: it needs an object, not " + Describe(entry) + ".");
        return;
    }
    std::string problem;
    std::string type;
    if (!ReadText(entry, "type", "\"type\"", type, problem)) {
        Warn(where + " skipped: " + problem + ".");
        return;
    }
    AbTestData* test = FindTest(type);
    if (!test) {
        D("Unknown test. Ignoring. Test name: " + type);
        return;
    }
    std::string name;
    if (!ReadText(entry, "name", "\"name\"", name, problem)) {
        Warn(where + " (" + type + ") skipped: " + problem + ".");
        return;
    }
    const std::string label = where + " (" + type + " - " + name + ")";
    // The event name is not stored, so it is taken from each document, before the purge step that
    // reports it.
    test->EventName = name;

    // The presence of the key is what counts; its value is not read. Standing before the "active"
    // check, it lets an inactive entry purge as well.
    if (entry.contains("purge")) {
        PurgeTest(*test, entry);
        return;
    }
    if (const json* active = Field(entry, "active")) {
        if (!active->is_boolean()) {
            Warn(label + " skipped: \"active\" needs true or false, not " + Describe(*active) + ".");
            return;
        }
        // The state stays as it was, so an undecided player can still be enrolled once a later
        // document has the test active.
        if (!active->get<bool>()) {
            D("Ab not active. Passing. " + type + " " + name);
            return;
        }
    }
    Conditions conditions;
    if (const json* node = Field(entry, "conditions")) {
        conditions = ParseConditions(*node);
        if (!conditions.Problem.empty()) {
            Warn(label + " skipped: " + conditions.Problem + ".");
            return;
        }
    }
    // Any other state is final, whether the player was entered, left out or purged. This is what
    // keeps a player in the same group when the document is applied again.
    if (test->SelectedGroup != AbTestData::Undecided) {
        return;
    }
    D("Not checked yet. Checking " + name + "...");

    // The whole entry is checked before anything of it is stored, so a bad value can never leave
    // the player in a group with only part of its values.
    std::vector<Group> groups;
    if (!ReadGroups(*test, entry, groups, problem)) {
        Warn(label + " skipped, nothing stored: " + problem + ".");
        return;
    }
    // A single unmet condition is stored as LeftOut and not tried again: a player at level 3
    // facing "> 5" stays out even after reaching level 6. An entry without conditions admits
    // everyone to the draw.
    for (const Condition& condition : conditions.Predicates) {
        if (!condition(userLevel, platform, appVer)) {
            D("User does not fit all the conditions. Not entering ab: " + name);
            test->SetGroup(AbTestData::LeftOut);
            return;
        }
    }
    // Shares are fractions of 1 laid end to end, and one roll picks the span it falls in. With
    // 0.25 and 0.25, a roll of 0.4 passes the first (0.25) and picks the second (0.5), while 0.5
    // or more picks nobody. The comparison is strict, so a share of 0 cannot win even on a roll of
    // 0.
    const double roll = DrawRoll();
    double sum = 0.0;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        sum += groups[i].Percent;
        if (sum > roll) {
            D("Wasn't included in test. Picked group: " + groups[i].Name + " of " + type + ".");
            // What is stored is the group's position, not its name. If a later document reorders
            // the groups, the same player counts as being in whichever group then has that
            // position.
            test->EnterGroup(static_cast<int>(i), groups[i].Values ? *groups[i].Values : EmptyObject());
            // The first parameter uses the test's name as its key and the group's name as its
            // value.
            Queue(AnalyticsEnterKey, {{name, groups[i].Name}, {"level", std::int32_t{userLevel}}});
            return;
        }
    }
    D("Wasn't included in test, not including because randomness: " + name);
    test->SetGroup(AbTestData::LeftOut);
}

void KestroAB::PurgeTest(AbTestData& test, const json& entry) {
    // There is nothing to undo for a player who is undecided, left out or already purged. It also
    // means that a purge repeated in later documents resets nothing and sends no second event.
    if (test.SelectedGroup < 0) {
        return;
    }
    D("Purging " + test.Type + " - " + test.EventName + " to its default value.");
    // Kept before SetGroup overwrites it, since the old number is needed below to look up the
    // group's name. Purged differs from Undecided, so the player is not enrolled in this test
    // again.
    const int oldGroup = test.SelectedGroup;
    test.SetGroup(AbTestData::Purged);
    test.Purge();
    // The event reports "-3" unless the entry lists a named group at the old position. For a
    // player from group 1 and groups named "A" and "B", it reports "B".
    std::string groupName = std::to_string(AbTestData::Purged);
    const json* groups = Field(entry, "groups");
    if (groups && groups->is_array() && static_cast<std::size_t>(oldGroup) < groups->size()) {
        const json* name = Field((*groups)[static_cast<std::size_t>(oldGroup)], "group");
        if (name && name->is_string()) {
            groupName = name->get<std::string>();
        }
    }
    Queue(AnalyticsPurgeKey, {{"type", test.Type}, {"name", test.EventName}, {"group", groupName}});
}

// Builds one predicate for each part present, to be run later by ParseEntry. When Problem is set,
// Predicates may hold the parts read before it, so callers have to look at Problem first.
KestroAB::Conditions KestroAB::ParseConditions(const json& conditionsJson) {
    Conditions result;
    // An alias for the result's own field, so the helpers that fill `problem` write straight into
    // what is returned.
    std::string& problem = result.Problem;
    if (!conditionsJson.is_object()) {
        problem = "\"conditions\" needs an object, not " + Describe(conditionsJson);
        return result;
    }
    if (const json* level = Field(conditionsJson, "level")) {
        if (!level->is_object()) {
            problem = "conditions \"level\" needs an object, not " + Describe(*level);
            return result;
        }
        Comparison comparison = Comparison::Less;
        if (!ReadComparison(*level, "conditions \"level\" \"condition\"", comparison, problem)) {
            return result;
        }
        // An absent "level" number compares against 0.
        int given = 0;
        if (const json* node = Field(*level, "level")) {
            const auto value = AsInt(*node);
            if (!value) {
                problem = "conditions \"level\" \"level\" needs a 32-bit integer, not " + Describe(*node);
                return result;
            }
            given = *value;
        }
        // Captured by value because the predicate is called after this method has returned and its
        // locals are gone.
        result.Predicates.push_back(
            [op = comparison, given](int userLevel, const std::string&, const std::string&) {
                return Compare(op, userLevel, given);
            });
    }
    // Presence is checked here because ReadText reads an absent key as empty text, and a predicate
    // wanting an empty platform would turn every player away.
    if (Field(conditionsJson, "platform")) {
        std::string given;
        if (!ReadText(conditionsJson, "platform", "conditions \"platform\"", given, problem)) {
            return result;
        }
        result.Predicates.push_back(
            [given](int, const std::string& platform, const std::string&) { return platform == given; });
    }
    if (const json* version = Field(conditionsJson, "version")) {
        if (!version->is_object()) {
            problem = "conditions \"version\" needs an object, not " + Describe(*version);
            return result;
        }
        Comparison comparison = Comparison::Less;
        std::string given;
        if (!ReadComparison(*version, "conditions \"version\" \"condition\"", comparison, problem) ||
            !ReadText(*version, "version", "conditions \"version\" \"version\"", given, problem)) {
            return result;
        }
        // Refused here, before the entry is used: a version that cannot be read must not leave
        // the player out of the test for good.
        const std::optional<Version> givenVersion = ParseVersion(given);
        if (!givenVersion) {
            problem = "conditions \"version\" \"version\" \"" + given +
                      "\" is no version (two to four numbers of ASCII digits between dots)";
            return result;
        }
        // The document's version is parsed once and captured; its text comes along only for the
        // log line. The app's version is parsed on each call, and one that cannot be read counts
        // as an unmet condition.
        result.Predicates.push_back([op = comparison, want = *givenVersion, given](
                                        int, const std::string&, const std::string& appVersion) {
            const auto actualVersion = ParseVersion(appVersion);
            if (!actualVersion) {
                D("Error on app version check given: " + given + ", actual: " + appVersion);
                return false;
            }
            return Compare(op, *actualVersion, want);
        });
    }
    return result;
}

// The pointer refers into ActiveTests and must not be kept across a change to that vector.
AbTestData* KestroAB::FindTest(std::string_view type) {
    for (AbTestData& test : ActiveTests) {
        if (test.Type == type) {
            return &test;
        }
    }
    return nullptr;
}

const AbValue* KestroAB::FindValue(std::string_view key) const {
    for (const AbTestData& test : ActiveTests) {
        if (const AbValue* value = test.ActualValues.Find(key)) {
            return value;
        }
    }
    return nullptr;
}

namespace {

template <class T>
T ValueAs(const AbValue* value) {
    // get_if matches the exact type, so GetLong on a value held as int gives 0, and GetInt on
    // "sort_with_type_check" gives 0 even when it is true.
    const T* typed = value ? std::get_if<T>(value) : nullptr;
    return typed ? *typed : T{};
}

}  // namespace

int KestroAB::GetInt(std::string_view key) const {
    return ValueAs<int>(FindValue(key));
}

bool KestroAB::GetBool(std::string_view key) const {
    return ValueAs<bool>(FindValue(key));
}

std::int64_t KestroAB::GetLong(std::string_view key) const {
    return ValueAs<std::int64_t>(FindValue(key));
}

float KestroAB::GetFloat(std::string_view key) const {
    return ValueAs<float>(FindValue(key));
}

// Returns nullopt where the other getters return an empty value, so a caller can tell a missing
// text from one that is empty.
std::optional<std::string> KestroAB::GetString(std::string_view key) const {
    const AbValue* value = FindValue(key);
    const std::string* text = value ? std::get_if<std::string>(value) : nullptr;
    return text ? std::optional<std::string>(*text) : std::nullopt;
}

ABGroup KestroAB::GetGroup(std::string_view type) const {
    for (const AbTestData& test : ActiveTests) {
        if (test.Type == type) {
            return ABGroupExtensions::ParseGroup(test.SelectedGroup);
        }
    }
    return ABGroup::A;
}

// Unlike WriteValue, this does not compare types: after an int is replaced by a 64-bit integer,
// GetLong finds it and GetInt gives 0. An unknown key changes nothing, and the next Init brings
// the stored value back.
void KestroAB::SetAbValue(std::string_view key, AbValue val) {
    for (AbTestData& test : ActiveTests) {
        if (test.ActualValues.Contains(key)) {
            test.ActualValues.Set(key, std::move(val));
            return;
        }
    }
}

void KestroAB::SetAbWithPartialKey(std::string_view partialKey, int value) {
    for (const AbTestData& test : ActiveTests) {
        if (test.Type.find(partialKey) != std::string::npos) {
            // Writes past SelectedGroup straight to the store, so the running game keeps its state
            // until Init reads the new one. No values are written, only the group number.
            Prefs().SetInt(test.Type, value);
            engine::Log().Info("[Ab]  test name: " + test.Type + " to value " + std::to_string(value) +
                               ". Kill the game to see the effect.");
            return;
        }
    }
}

void KestroAB::Log() const {
    engine::Logger& log = engine::Log();
    log.Info("\n[ current ab values ]\n");
    for (const AbTestData& test : ActiveTests) {
        log.Info("-----  " + test.Type + " -----");
        // LeftOut gets a word of its own; AbGroupLetter would otherwise print -1 as "@".
        const std::string group =
            test.SelectedGroup == AbTestData::LeftOut ? "not_entered" : AbGroupLetter(test.SelectedGroup);
        log.Info("-----  group: " + group + " -----");
        for (const auto& [key, value] : test.ActualValues) {
            log.Info(" " + key + "  => " + AbValueText(value) + " ");
        }
        log.Info("-------------------------");
    }
}

void KestroAB::Queue(std::string_view name, const EventParameters& parameters) const {
    // An event raised with no queue connected is dropped; calling an empty std::function would
    // throw.
    if (QueueEvent) {
        QueueEvent(std::string(name), parameters);
    }
}

// Called only once an entry has passed its checks and conditions, so skipped entries do not
// advance the shared generator.
float KestroAB::DrawRoll() {
    return Roll ? Roll() : engine::World::Current().GetRandom().Value();
}

}  // namespace Kestro
