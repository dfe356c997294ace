#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/scene/Component.h"
#include "sdk/analytics/EventParameters.h"

namespace Kestro {

// The game's tunable values with their built-in defaults. No remote document reaches this build,
// so the defaults are the values in force.
class KestroAB : public engine::Behaviour {
public:
    using Value = std::variant<int, bool>;
    // Analytics events the engine raises ("ABTestEnter", "PurgeAbTest"), with their parameters in
    // order. Whoever creates the component connects it to the game's event queue.
    using EventParameters = std::vector<std::pair<std::string, sdk::analytics::ParamValue>>;
    using EventQueue = std::function<void(const std::string& name, const EventParameters& parameters)>;
    EventQueue QueueEvent;

    struct Entry {
        std::string TestType;
        std::string Key;
        Value Default;
    };

    // Reads the stored group states and values; before any other call.
    void Init();
    // Applies the A/B document for a player at `userLevel`.
    void InitWithJson(const std::string& abJson, int userLevel);

    // The value for `key`, or the type's empty value (0, false) when no test holds it as that type.
    int GetInt(std::string_view key) const;
    bool GetBool(std::string_view key) const;

    static const std::vector<Entry>& Defaults();

private:
    static const Entry* Find(std::string_view key);
};

}  // namespace Kestro
