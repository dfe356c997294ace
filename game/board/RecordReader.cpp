/*
 * Turns members of a JSON object into typed values and gathers a message for each value it
 * refuses. The typed getters first call Member, which deals with absent and null members, then
 * check the JSON type and any range themselves, and return the fallback or a null pointer if a
 * check fails. Since reading goes on after a failure, a caller learns whether the record was good
 * from the failure count or the error list, not from the returned values. Join and Index build the
 * place text that names a nested value in those messages.
 */
#include "game/board/RecordReader.h"

#include <cstdint>

namespace zolvane {

namespace {

// A range end as the author wrote it; the open ends of the default range read "any".
std::string Text(float v) {
    if (v == std::numeric_limits<float>::max() || v == std::numeric_limits<float>::lowest()) {
        return "any";
    }
    // std::to_string writes six decimals, so 0.5 arrives as "0.500000" and is cut to "0.5". For 10
    // the trim stops at the point, leaving "10.", and the point is then dropped, so the zero of 10
    // survives.
    std::string s = std::to_string(v);
    s.erase(s.find_last_not_of('0') + 1);
    if (!s.empty() && s.back() == '.') {
        s.pop_back();
    }
    return s;
}

}  // namespace

void RecordReader::Fail(const std::string& place, const std::string& problem) {
    _errors.push_back(_file + ": " + (place.empty() ? std::string("(top level)") : place) + ": " + problem);
    // Counted apart from the list, which belongs to the caller and may already hold errors from
    // elsewhere.
    ++_failures;
}

std::string RecordReader::Join(const std::string& place, std::string_view key) {
    return place.empty() ? std::string(key) : place + "." + std::string(key);
}

// Combines with Join for nested places: entry 2 of "steps" becomes "steps[2]", and its member
// "text" becomes "steps[2].text".
std::string RecordReader::Index(const std::string& place, std::size_t i) {
    return place + "[" + std::to_string(i) + "]";
}

// A parent that is not an object is a failure even for an optional member. The result points into
// `object`, so it is valid only while that JSON value lives unchanged. Null tells the getters to
// fall back without reporting again, as any failure is already recorded here.
const RecordReader::json* RecordReader::Member(const json& object, std::string_view key,
                                               const std::string& place, Need need) {
    if (!object.is_object()) {
        Fail(place, "expected an object");
        return nullptr;
    }
    const auto it = object.find(std::string(key));
    if (it == object.end() || it->is_null()) {
        if (need == Need::Required) {
            Fail(Join(place, key), "is missing");
        }
        return nullptr;
    }
    return &*it;
}

float RecordReader::Number(const json& object, std::string_view key, const std::string& place, float fallback,
                           Need need, Range<float> range) {
    const json* value = Member(object, key, place, need);
    if (!value) {
        return fallback;
    }
    if (!value->is_number()) {
        Fail(Join(place, key), "expected a number");
        return fallback;
    }
    // Checked as a double before narrowing, so 1e300 is refused against the float limits instead
    // of being converted out of range. NaN would pass both comparisons, hence the separate finite
    // test.
    const double v = value->get<double>();
    if (!std::isfinite(v) || v < range.Min || v > range.Max) {
        Fail(Join(place, key), "expected a number from " + Text(range.Min) + " to " + Text(range.Max) +
                                   ", found " + value->dump());
        return fallback;
    }
    return static_cast<float>(v);
}

int RecordReader::Integer(const json& object, std::string_view key, const std::string& place, int fallback,
                          Need need, Range<int> range) {
    const json* value = Member(object, key, place, need);
    if (!value) {
        return fallback;
    }
    // A value written as 3.0 is stored as floating point and is refused here, although it is
    // whole.
    if (!value->is_number_integer()) {
        Fail(Join(place, key), "expected a whole number");
        return fallback;
    }
    // Read in 64 bits so that 3000000000 is seen as above the int maximum and reported, rather
    // than wrapped into a wrong int.
    const std::int64_t v = value->get<std::int64_t>();
    if (v < range.Min || v > range.Max) {
        Fail(Join(place, key), "expected a whole number from " + std::to_string(range.Min) + " to " +
                                   std::to_string(range.Max) + ", found " + std::to_string(v));
        return fallback;
    }
    return static_cast<int>(v);
}

bool RecordReader::Boolean(const json& object, std::string_view key, const std::string& place, bool fallback,
                           Need need) {
    const json* value = Member(object, key, place, need);
    if (!value) {
        return fallback;
    }
    if (!value->is_boolean()) {
        Fail(Join(place, key), "expected true or false");
        return fallback;
    }
    return value->get<bool>();
}

std::string RecordReader::String(const json& object, std::string_view key, const std::string& place,
                                 std::string fallback, Need need) {
    const json* value = Member(object, key, place, need);
    if (!value) {
        return fallback;
    }
    if (!value->is_string()) {
        Fail(Join(place, key), "expected a text");
        return fallback;
    }
    return value->get<std::string>();
}

engine::Color RecordReader::Colour(const json& object, std::string_view key, const std::string& place,
                                   engine::Color fallback, Need need) {
    const json* value = Member(object, key, place, need);
    if (!value) {
        return fallback;
    }
    engine::Color colour;
    // The string test must come first, because get<std::string>() throws on any other JSON type.
    if (!value->is_string() || !ParseColour(value->get<std::string>(), colour)) {
        Fail(Join(place, key), "expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", found " + value->dump());
        return fallback;
    }
    return colour;
}

const RecordReader::json* RecordReader::Array(const json& object, std::string_view key,
                                              const std::string& place, Need need, Entries entries) {
    const json* value = Member(object, key, place, need);
    if (!value) {
        return nullptr;
    }
    // With Entries::Any an empty list is returned as a valid pointer, so a caller can tell it from
    // a missing or wrong one, which gives null.
    const bool nonEmpty = entries == Entries::AtLeastOne;
    if (!value->is_array() || (nonEmpty && value->empty())) {
        Fail(Join(place, key), nonEmpty ? "expected a list with at least one entry" : "expected a list");
        return nullptr;
    }
    return value;
}

// Writes `out` only on success. The accepted lengths are the '#' plus six or eight digits, so the
// digits fit a 32-bit value exactly.
bool RecordReader::ParseColour(const std::string& text, engine::Color& out) {
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') {
        return false;
    }
    std::uint32_t value = 0;
    for (std::size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        int digit = -1;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        }
        if (digit < 0) {
            return false;
        }
        value = value * 16u + static_cast<std::uint32_t>(digit);
    }
    // Six digits carry no alpha, so full alpha is appended: "#FF8000" is read as 0xFF8000 and
    // becomes 0xFF8000FF, the layout eight digits give directly.
    if (text.size() == 7) {
        value = (value << 8) | 0xFFu;
    }
    out = engine::Color::FromHex(value);
    return true;
}

}  // namespace zolvane
