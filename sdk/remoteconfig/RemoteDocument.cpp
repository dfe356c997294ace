/*
 * Turns outside text into a key-to-text map and back. A NUL byte, broken JSON or a top level that
 * is not an object ends parsing at once with Values unset, while a bad member is only skipped.
 * Both outcomes add a line to Problems, so a filled Values can still come with problems.
 */
#include "sdk/remoteconfig/RemoteDocument.h"

#include <nlohmann/json.hpp>

namespace sdk::remoteconfig {

namespace {

const char* TypeName(const nlohmann::json& value) {
    return value.type_name();
}

// Keys are outside text: quoted and escaped, so a log line cannot be broken or faked by one.
std::string Quoted(const std::string& key) {
    return nlohmann::json(key).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

}  // namespace

ParsedDocument ParseDocument(std::string_view text, std::string_view sourceName) {
    ParsedDocument result;
    const std::string source(sourceName);
    // Checked before parsing because the parser takes a NUL between tokens as the end of input: {}
    // followed by a NUL and junk would pass as an empty document.
    if (text.find('\0') != std::string_view::npos) {
        result.Problems.push_back(source + ": holds a NUL byte at offset " + std::to_string(text.find('\0')) +
                                  "; document refused");
        return result;
    }
    nlohmann::json document;
    try {
        document = nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::parse_error& error) {
        result.Problems.push_back(source + ": not JSON (at byte " + std::to_string(error.byte) +
                                  "); document refused");
        return result;
    }
    if (!document.is_object()) {
        result.Problems.push_back(source + ": is a JSON " + TypeName(document) +
                                  ", not an object of keys and texts; document refused");
        return result;
    }
    // From here on Values is set, even if no member survives: {"a": 1} gives an empty map and one
    // problem.
    auto& values = result.Values.emplace();
    for (auto it = document.begin(); it != document.end(); ++it) {
        const std::string& key = it.key();
        if (key.empty() || key.size() > MaxKeyLength) {
            result.Problems.push_back(source + ": a key of " + std::to_string(key.size()) +
                                      " bytes (keys are 1 to 256 bytes); member left out");
            continue;
        }
        if (!it.value().is_string()) {
            result.Problems.push_back(source + ": key " + Quoted(key) + ": the value is a JSON " +
                                      TypeName(it.value()) + ", not a text; member left out");
            continue;
        }
        values[key] = it.value().get<std::string>();
    }
    return result;
}

std::string FormatDocument(const std::map<std::string, std::string, std::less<>>& values) {
    // Starts as an object because a default json value is null: an empty map must give {}, which
    // ParseDocument accepts.
    nlohmann::json document = nlohmann::json::object();
    for (const auto& [key, value] : values) {
        document[key] = value;
    }
    // Throws type_error if a key or value is not valid UTF-8.
    return document.dump(2);
}

}  // namespace sdk::remoteconfig
