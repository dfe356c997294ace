#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/scene/Component.h"

namespace Kestro {

// The game's tunable values with their built-in defaults. No remote document reaches this build,
// so the defaults are the values in force.
class KestroAB : public engine::Behaviour {
public:
    using Value = std::variant<int, bool>;
    struct Entry {
        std::string TestType;
        std::string Key;
        Value Default;
    };

    // The value for `key`, or the type's empty value (0, false) when no test holds it as that type.
    int GetInt(std::string_view key) const;
    bool GetBool(std::string_view key) const;

    static const std::vector<Entry>& Defaults();

private:
    static const Entry* Find(std::string_view key);
};

}  // namespace Kestro
