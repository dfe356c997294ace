#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace sdk::analytics {

// A parameter value as the services take them. The analytics service sends integers as 64-bit
// and floats as doubles; the social SDK takes anything.
using ParamValue = std::variant<std::int32_t, std::int64_t, float, double, bool, std::string>;

struct EventParameter {
    std::string Name;
    ParamValue Value;
};

// In the order the caller gave them; the outbox keeps that order.
using ParameterList = std::vector<EventParameter>;

// The parameters as one JSON object in their order; a repeated name keeps its last value.
std::string ParametersJson(const ParameterList& parameters);

}  // namespace sdk::analytics
