#include "game/core/LevelFile.h"

#include <cstdint>
#include <fstream>
#include <limits>
#include <sstream>

#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

// Checks syntax and nesting in one pass without building anything, so that the error keeps the
// parser's position and a deeply nested text is refused before a document is built from it.
class SyntaxCheck final : public nlohmann::json_sax<json> {
public:
    std::string Error;

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return Enter(); }
    bool key(string_t&) override { return true; }
    bool end_object() override { return Leave(); }
    bool start_array(std::size_t) override { return Enter(); }
    bool end_array() override { return Leave(); }

    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& ex) override {
        Error = StripPrefix(ex.what());
        // Syntax errors carry a line and column; others, such as a number overflow, do not.
        if (dynamic_cast<const json::parse_error*>(&ex) == nullptr) {
            Error += " at byte " + std::to_string(position);
        }
        return false;
    }

private:
    int _depth = 0;

    bool Enter() {
        if (++_depth > LevelFile::MaxNesting) {
            Error = "nested deeper than " + std::to_string(LevelFile::MaxNesting) + " levels";
            return false;
        }
        return true;
    }

    bool Leave() {
        --_depth;
        return true;
    }

    // The library's messages start with "[json.exception.parse_error.101] ".
    static std::string StripPrefix(const std::string& text) {
        if (!text.empty() && text.front() == '[') {
            if (const auto end = text.find("] "); end != std::string::npos) {
                return text.substr(end + 2);
            }
        }
        return text;
    }
};

// A short description of a value for an error message; never prints nested content.
std::string Describe(const json& value) {
    switch (value.type()) {
        case json::value_t::null:
            return "null";
        case json::value_t::boolean:
            return value.get<bool>() ? "true" : "false";
        case json::value_t::number_integer:
        case json::value_t::number_unsigned:
        case json::value_t::number_float:
            return value.dump();
        case json::value_t::string:
            return "a string";
        case json::value_t::array:
            return "an array";
        case json::value_t::object:
            return "an object";
        case json::value_t::binary:
        case json::value_t::discarded:
            break;
    }
    return "an unreadable value";
}

// The problem with `value` as a 32-bit integer, or nothing.
std::optional<std::string> Int32Problem(const json& value) {
    if (value.is_number_unsigned()) {
        if (value.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
            return Describe(value) + ", outside the 32-bit integer range";
        }
        return std::nullopt;
    }
    if (value.is_number_integer()) {
        const auto v = value.get<int64_t>();
        if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
            return Describe(value) + ", outside the 32-bit integer range";
        }
        return std::nullopt;
    }
    return Describe(value) + ", not an integer";
}

std::string TowerName(size_t index) {
    return "tower " + std::to_string(index);
}

void MarkFatalIfEmpty(LevelFileResult& result) {
    if (result.Levels.empty() && !result.Fatal) {
        result.Fatal = true;
        result.Errors.push_back({result.File, LevelFileError::NoIndex, "no valid level remains"});
    }
}

}  // namespace

std::string LevelFileError::Format() const {
    if (Index == NoIndex) {
        return File + ": " + Message;
    }
    return File + ": level " + std::to_string(Index) + ": " + Message;
}

std::vector<std::string> LevelFileResult::FormatErrors() const {
    std::vector<std::string> lines;
    lines.reserve(Errors.size());
    for (const auto& error : Errors) {
        lines.push_back(error.Format());
    }
    return lines;
}

std::optional<std::string> LevelFile::ValidateLevel(const json& level) {
    if (!level.is_object()) {
        return "is " + Describe(level) + ", not a level object";
    }
    const auto no = level.find("no");
    if (no == level.end()) {
        return "has no \"no\" member";
    }
    if (auto problem = Int32Problem(*no)) {
        return "\"no\" is " + *problem;
    }
    const auto data = level.find("data");
    if (data == level.end()) {
        return "has no \"data\" member";
    }
    if (!data->is_array()) {
        return "\"data\" is " + Describe(*data) + ", not an array of towers";
    }
    if (data->empty()) {
        return "\"data\" holds no tower";
    }
    size_t height = 0;
    for (size_t t = 0; t < data->size(); ++t) {
        const json& tower = (*data)[t];
        if (!tower.is_array()) {
            return TowerName(t) + " is " + Describe(tower) + ", not an array of integers";
        }
        if (tower.empty()) {
            return TowerName(t) + " has no slots";
        }
        bool sawEmpty = false;
        for (size_t s = 0; s < tower.size(); ++s) {
            if (auto problem = Int32Problem(tower[s])) {
                return TowerName(t) + " slot " + std::to_string(s) + " is " + *problem;
            }
            const auto value = tower[s].get<int64_t>();
            if (value < 0) {
                return TowerName(t) + " slot " + std::to_string(s) + " holds " + std::to_string(value) +
                       "; a slot is 0 (empty) or a hoop kind of 1 or more";
            }
            if (value == 0) {
                sawEmpty = true;
            } else if (sawEmpty) {
                return TowerName(t) + " has a hoop (kind " + std::to_string(value) + ") above an empty slot";
            }
        }
        if (t == 0) {
            height = tower.size();
        } else if (tower.size() != height) {
            return TowerName(t) + " has " + std::to_string(tower.size()) + " slots but tower 0 has " +
                   std::to_string(height) + "; all towers of a level have the same height";
        }
    }
    return std::nullopt;
}

LevelFileResult LevelFile::Parse(std::string_view text, std::string_view fileName) {
    LevelFileResult result;
    result.File = std::string(fileName);
    const std::string& file = result.File;
    auto fatal = [&](std::string message) {
        result.Fatal = true;
        result.Errors.push_back({file, LevelFileError::NoIndex, std::move(message)});
        return result;
    };

    SyntaxCheck check;
    if (!json::sax_parse(text, &check) || !check.Error.empty()) {
        return fatal("not valid JSON: " +
                     (check.Error.empty() ? std::string("unreadable text") : check.Error));
    }
    const json document = json::parse(text, nullptr, false);
    if (document.is_discarded()) {
        return fatal("not valid JSON");
    }
    if (!document.is_array()) {
        return fatal("the top level is " + Describe(document) + ", not an array of levels");
    }
    if (document.empty()) {
        return fatal("the array of levels is empty");
    }

    for (size_t i = 0; i < document.size(); ++i) {
        const int index = static_cast<int>(i);
        if (auto problem = ValidateLevel(document[i])) {
            result.Errors.push_back({file, index, std::move(*problem)});
            continue;
        }
        result.Levels.push_back(LevelData::Parse(document[i]));
        result.Indices.push_back(index);
    }
    MarkFatalIfEmpty(result);
    return result;
}

LevelFileResult LevelFile::ReadPath(const std::string& path) {
    const auto slash = path.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    if (in) {
        text << in.rdbuf();
    }
    if (!in || in.bad()) {
        LevelFileResult result;
        result.File = name;
        result.Fatal = true;
        result.Errors.push_back({name, LevelFileError::NoIndex, "cannot be read (" + path + ")"});
        return result;
    }
    return Parse(text.str(), name);
}

void LevelFile::CheckKindLimit(LevelFileResult& result, int kindCount) {
    if (result.Fatal) {
        return;
    }
    const std::string& file = result.File;
    LevelFileResult kept;
    kept.File = file;
    kept.Errors = std::move(result.Errors);
    for (size_t i = 0; i < result.Levels.size(); ++i) {
        std::optional<std::string> problem;
        const auto& towers = result.Levels[i].Towers;
        for (size_t t = 0; t < towers.size() && !problem; ++t) {
            for (size_t s = 0; s < towers[t].size(); ++s) {
                if (towers[t][s] > kindCount) {
                    problem = TowerName(t) + " slot " + std::to_string(s) + " holds kind " +
                              std::to_string(towers[t][s]) + " but the theme has " +
                              std::to_string(kindCount) + " item kinds";
                    break;
                }
            }
        }
        if (problem) {
            kept.Errors.push_back({file, result.Indices[i], std::move(*problem)});
        } else {
            kept.Levels.push_back(std::move(result.Levels[i]));
            kept.Indices.push_back(result.Indices[i]);
        }
    }
    MarkFatalIfEmpty(kept);
    result = std::move(kept);
}
