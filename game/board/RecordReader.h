#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "engine/render/Color.h"

namespace zolvane {

// Both ends allowed; the default allows any finite value.
template <class T>
struct ValueRange {
    T Min = std::numeric_limits<T>::lowest();
    T Max = std::numeric_limits<T>::max();
};

// Reads typed values out of one JSON content record (a theme, the tutorial), collecting every
// problem as "<file>: <place>: <problem>" instead of stopping at the first, so that an author sees
// them all at once. A value that is missing or wrong reads as its fallback.
class RecordReader {
public:
    using json = nlohmann::json;

    enum class Need { Optional, Required };
    enum class Entries { Any, AtLeastOne };
    template <class T>
    using Range = ValueRange<T>;

    RecordReader(std::string file, std::vector<std::string>& errors)
        : _file(std::move(file)), _errors(errors) {}

    void Fail(const std::string& place, const std::string& problem);
    int Failures() const { return _failures; }
    const std::string& File() const { return _file; }

    static std::string Join(const std::string& place, std::string_view key);
    static std::string Index(const std::string& place, std::size_t i);

    // The member, or null when it is absent or null (a failure if required) or `object` is no object.
    const json* Member(const json& object, std::string_view key, const std::string& place, Need need);
    float Number(const json& object, std::string_view key, const std::string& place, float fallback,
                 Need need, Range<float> range = {});
    int Integer(const json& object, std::string_view key, const std::string& place, int fallback, Need need,
                Range<int> range = {});
    bool Boolean(const json& object, std::string_view key, const std::string& place, bool fallback,
                 Need need);
    std::string String(const json& object, std::string_view key, const std::string& place,
                       std::string fallback, Need need);
    engine::Color Colour(const json& object, std::string_view key, const std::string& place,
                         engine::Color fallback, Need need);
    template <int N>
    glm::vec<N, float> Vector(const json& object, std::string_view key, const std::string& place,
                              glm::vec<N, float> fallback, Need need);
    const json* Array(const json& object, std::string_view key, const std::string& place, Need need,
                      Entries entries);

    // "#RRGGBB" or "#RRGGBBAA".
    static bool ParseColour(const std::string& text, engine::Color& out);

private:
    std::string _file;
    std::vector<std::string>& _errors;
    int _failures = 0;
};

template <int N>
glm::vec<N, float> RecordReader::Vector(const json& object, std::string_view key, const std::string& place,
                                        glm::vec<N, float> fallback, Need need) {
    const json* value = Member(object, key, place, need);
    if (!value) {
        return fallback;
    }
    if (!value->is_array() || value->size() != N ||
        !std::all_of(value->begin(), value->end(), [](const json& v) { return v.is_number(); })) {
        Fail(Join(place, key), "expected " + std::to_string(N) + " numbers in [ ]");
        return fallback;
    }
    glm::vec<N, float> out;
    for (int i = 0; i < N; ++i) {
        out[i] = (*value)[static_cast<std::size_t>(i)].template get<float>();
        if (!std::isfinite(out[i])) {
            Fail(Join(place, key), "holds a number that is not finite");
            return fallback;
        }
    }
    return out;
}

}  // namespace zolvane
