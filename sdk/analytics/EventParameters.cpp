#include "sdk/analytics/EventParameters.h"

#include <cmath>

#include <nlohmann/json.hpp>

namespace sdk::analytics {

std::string ParametersJson(const ParameterList& parameters) {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    for (const EventParameter& parameter : parameters) {
        std::visit(
            [&](const auto& value) {
                using T = std::decay_t<decltype(value)>;
                if constexpr (std::is_floating_point_v<T>) {
                    // JSON has no NaN or infinity; a null says the value was not a number.
                    json[parameter.Name] = std::isfinite(value) ? nlohmann::ordered_json(value) : nullptr;
                } else {
                    json[parameter.Name] = value;
                }
            },
            parameter.Value);
    }
    // Replace, not throw, on invalid UTF-8: names and texts come from outside.
    return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace sdk::analytics
