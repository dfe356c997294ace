/*
 * Enrols new players in a test by drawing a group once and keeping it in the preferences store,
 * and serves tunable values by key from memory. CalcOfflineEarningsAb joins the two: the group
 * that CalculateAbGroup returns becomes the value of its key, and the test is listed in
 * _currentTests. SetAbWithPartialKey and Log walk that list, so they pass over a test until it has
 * been added. The typed getters read _values alone.
 */
#include "game/framework/KestroABPrimitive.h"

#include "engine/app/Random.h"
#include "engine/log/Logger.h"
#include "engine/prefs/Preferences.h"
#include "engine/scene/World.h"

namespace Kestro {

namespace {

// Doubles as the fallback when reading the store, so a missing entry and a stored -2 both count as
// not yet drawn.
constexpr int Undecided = -2;
constexpr int LeftOut = -1;

engine::Preferences& Prefs() {
    return engine::World::Current().GetPreferences();
}

}  // namespace

void KestroABPrimitive::Init(int userLevel) {
    (void)userLevel;
}

void KestroABPrimitive::CalcOfflineEarningsAb(int userLevel) {
    const std::string test(OfflineEarningsTest);
    _values["offline_earnings"] = 0;
    const int group = CalculateAbGroup(test, userLevel, 2);
    if (group >= 0) {
        engine::Log().Info("User in ab: " + test + ". Group: " + std::to_string(group));
    }
    // A left-out player gets -1 here, which GetInt returns as it is, distinct from group 0.
    _values["offline_earnings"] = group;
    // The first space parts test name from key when the entry is read back, so a test name must
    // not contain one.
    _currentTests.push_back(test + " offline_earnings");
}

int KestroABPrimitive::CalculateAbGroup(const std::string& testName, int userLevel, int count) {
    const int stored = Prefs().GetInt(testName, Undecided);
    engine::Log().Info("Calculating ab for: " + testName + " : " + std::to_string(stored));
    if (stored != Undecided) {
        return stored;
    }
    int group = LeftOut;
    // A player exactly at the limit still enters.
    if (userLevel > NewPlayerMaxLevel) {
        engine::Log().Info("[Ab] [" + testName + "] Not a new user. Not including any ab.");
    } else if (count < 1) {
        engine::Log().Error("[Ab] [" + testName + "] has no groups to pick from (" + std::to_string(count) +
                            "). Not including any ab.");
    } else {
        group = engine::World::Current().GetRandom().Range(0, count);
        const std::string letter = AbGroupLetter(group);
        if (LogEvent) {
            LogEvent(std::string(AnalyticsEnterKey), testName, letter);
        }
        engine::Log().Info("[Ab] [" + testName + "] Wasn't included in test, now picked side: " + letter +
                           ".");
    }
    // LeftOut is stored too, so a player turned away once stays out on later calls, whatever level
    // or count they pass.
    Prefs().SetInt(testName, group);
    return group;
}

// Stores nothing. With rollOutVersion 1, a stored -2 or -1 gives 1, while a player already in
// group 0 keeps 0.
int KestroABPrimitive::CalculateRolledOutAb(const std::string& testName, int rollOutVersion) const {
    const int stored = Prefs().GetInt(testName, Undecided);
    return stored == Undecided || stored == LeftOut ? rollOutVersion : stored;
}

bool KestroABPrimitive::GetBool(std::string_view key) const {
    const auto it = _values.find(key);
    const bool* value = it == _values.end() ? nullptr : std::get_if<bool>(&it->second);
    return value && *value;
}

std::optional<std::string> KestroABPrimitive::GetString(std::string_view key) const {
    const auto it = _values.find(key);
    const std::string* value = it == _values.end() ? nullptr : std::get_if<std::string>(&it->second);
    return value ? std::optional<std::string>(*value) : std::nullopt;
}

// A missing key gives zero silently; a value of another type is logged and not converted, so
// GetFloat on an int 3 returns 0.
template <class T>
T KestroABPrimitive::Numeric(std::string_view key, std::string_view typeName) const {
    const auto it = _values.find(key);
    if (it == _values.end()) {
        return T{};
    }
    if (const T* value = std::get_if<T>(&it->second)) {
        return *value;
    }
    engine::Log().Error("[Ab] value " + std::string(key) + " is " + AbValueText(it->second) + ", not " +
                        std::string(typeName) + "; reading 0.");
    return T{};
}

int KestroABPrimitive::GetInt(std::string_view key) const {
    return Numeric<int>(key, "an int");
}

std::int64_t KestroABPrimitive::GetLong(std::string_view key) const {
    return Numeric<std::int64_t>(key, "a long");
}

float KestroABPrimitive::GetFloat(std::string_view key) const {
    return Numeric<float>(key, "a float");
}

void KestroABPrimitive::SetAbValue(std::string_view key, AbValue val) {
    _values.insert_or_assign(std::string(key), std::move(val));
}

// The first listed match wins, and _values keeps its old number. Storing -2 makes the next
// CalculateAbGroup decide afresh.
void KestroABPrimitive::SetAbWithPartialKey(std::string_view partialKey, int value) {
    for (const std::string& entry : _currentTests) {
        const std::string testName = entry.substr(0, entry.find(' '));
        if (testName.find(partialKey) != std::string::npos) {
            Prefs().SetInt(testName, value);
            engine::Log().Info("[Ab]  test name: " + testName + " to value " + std::to_string(value) +
                               ". Kill the game to see the effect.");
            return;
        }
    }
}

void KestroABPrimitive::Log() const {
    engine::Logger& log = engine::Log();
    std::string previous;
    bool first = true;
    for (const std::string& entry : _currentTests) {
        const std::size_t space = entry.find(' ');
        const std::string testName = entry.substr(0, space);
        // Without the npos check, npos + 1 would wrap to 0 and the whole entry would become the
        // key.
        const std::string key = space == std::string::npos ? std::string() : entry.substr(space + 1);
        if (first || testName != previous) {
            log.Info("-------------");
            // The group comes from the store but the values below from memory, so they can differ
            // after SetAbWithPartialKey.
            log.Info("[Ab] Test name: " + testName +
                     " => Group: " + AbGroupLetter(Prefs().GetInt(testName, Undecided)));
            previous = testName;
            first = false;
        }
        const auto it = _values.find(key);
        log.Info("[Ab] key: " + key +
                 ",  value: " + (it == _values.end() ? std::string() : AbValueText(it->second)));
    }
}

}  // namespace Kestro
