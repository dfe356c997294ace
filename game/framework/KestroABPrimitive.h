#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/framework/KestroAB.h"
#include "sdk/analytics/EventParameters.h"

namespace Kestro {

// A fixed-split A/B helper that needs no remote document: a named test draws one of a few groups
// once, for new players only, stores it and reports the entry. It holds the offline-earnings test.
class KestroABPrimitive {
public:
    static constexpr std::string_view AnalyticsEnterKey = "ABTestEnter";
    static constexpr std::string_view OfflineEarningsTest = "rr_20190915_offline_earnings";
    // Players above this level are not new and enter no test.
    static constexpr int NewPlayerMaxLevel = 3;

    // An analytics event with one parameter; whoever creates the helper connects it.
    using EventLogger = std::function<void(const std::string& name, const std::string& key,
                                           sdk::analytics::ParamValue value)>;
    EventLogger LogEvent;

    void Init(int userLevel);
    void CalcOfflineEarningsAb(int userLevel);
    // The stored group of `testName`; a player never decided draws one of `count` groups when new
    // (userLevel at most 3) and is left out (-1) otherwise; the result is stored.
    int CalculateAbGroup(const std::string& testName, int userLevel, int count);
    // The stored group, or `rollOutVersion` while the player is undecided or left out.
    int CalculateRolledOutAb(const std::string& testName, int rollOutVersion) const;

    bool GetBool(std::string_view key) const;
    std::optional<std::string> GetString(std::string_view key) const;
    // A value of another type is a programming error: it is reported in the error log and reads as 0.
    int GetInt(std::string_view key) const;
    std::int64_t GetLong(std::string_view key) const;
    float GetFloat(std::string_view key) const;

    void SetAbValue(std::string_view key, AbValue val);
    // Stores `value` under the first test name that contains `partialKey`; it takes effect on the
    // next start.
    void SetAbWithPartialKey(std::string_view partialKey, int value);
    void Log() const;

    // Each value a test set, as "test name" + " " + "value key".
    const std::vector<std::string>& CurrentTests() const { return _currentTests; }

private:
    template <class T>
    T Numeric(std::string_view key, std::string_view typeName) const;

    std::map<std::string, AbValue, std::less<>> _values;
    std::vector<std::string> _currentTests;
};

}  // namespace Kestro
