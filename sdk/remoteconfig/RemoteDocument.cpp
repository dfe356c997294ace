/*
 * Turns text from outside into a map of keys and texts, and writes such a map back as JSON.
 * Fetched documents and the stored cache share both stages: ParseChecked refuses a text as a
 * whole, and ReadMembers then keeps the members that fit and names those it leaves out. Syntax,
 * size and type faults found here come back as lines in Problems, which the caller logs.
 */
#include "sdk/remoteconfig/RemoteDocument.h"

#include <nlohmann/json.hpp>

#include "engine/resources/JsonNesting.h"

namespace sdk::remoteconfig {

namespace {

const char* TypeName(const nlohmann::json& value) {
    return value.type_name();
}

// Keys are outside text: quoted and escaped, so a log line cannot be broken or faked by one.
std::string Quoted(const std::string& key) {
    // The third argument escapes everything outside ASCII, and a line break in a key comes out as
    // a backslash and an n. Invalid UTF-8 is replaced instead of throwing.
    return nlohmann::json(key).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

// Checks the text and parses it; nothing, with the problem named, when it cannot be used.
std::optional<nlohmann::json> ParseChecked(std::string_view text, const std::string& source,
                                           std::vector<std::string>& problems) {
    if (text.find('\0') != std::string_view::npos) {
        problems.push_back(source + ": holds a NUL byte at offset " + std::to_string(text.find('\0')) +
                           "; document refused");
        return std::nullopt;
    }
    // Refused before parsing: a deep document would build a deep tree, and every later walk of it
    // (printing, comparing) recurses once per level.
    if (const auto at = engine::JsonTooDeepAt(text, MaxNesting)) {
        problems.push_back(source + ": nests deeper than " + std::to_string(MaxNesting) +
                           " levels (at byte " + std::to_string(*at) + "); document refused");
        return std::nullopt;
    }
    try {
        return nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::parse_error& error) {
        // Only the offset is passed on; the exception's own message can quote the text, which
        // would then reach the log.
        problems.push_back(source + ": not JSON (at byte " + std::to_string(error.byte) +
                           "); document refused");
        return std::nullopt;
    } catch (const nlohmann::json::exception&) {
        // Not a syntax error but a number too large for any number type.
        problems.push_back(source + ": holds a number out of range; document refused");
        return std::nullopt;
    }
}

ParsedDocument ReadMembers(const nlohmann::json& document, const std::string& source) {
    ParsedDocument result;
    if (!document.is_object()) {
        result.Problems.push_back(source + ": is a JSON " + TypeName(document) +
                                  ", not an object of keys and texts; document refused");
        return result;
    }
    // From here on Values is set, which marks the document as accepted: an object whose members
    // are all left out gives an empty map, not a refusal.
    auto& values = result.Values.emplace();
    for (auto it = document.begin(); it != document.end(); ++it) {
        const std::string& key = it.key();
        // A key of 256 bytes stays and one of 257 goes. Only its length is reported, so a huge key
        // cannot flood the log.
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

}  // namespace

ParsedDocument ParseDocument(std::string_view text, std::string_view sourceName) {
    const std::string source(sourceName);
    ParsedDocument result;
    const std::optional<nlohmann::json> document = ParseChecked(text, source, result.Problems);
    return document ? ReadMembers(*document, source) : result;
}

ParsedCache ParseCache(std::string_view text, std::string_view sourceName) {
    const std::string source(sourceName);
    ParsedCache result;
    const std::optional<nlohmann::json> stored = ParseChecked(text, source, result.Document.Problems);
    if (!stored) {
        return result;
    }
    const auto values = stored->is_object() ? stored->find("values") : stored->end();
    // The tests run left to right, so the iterator is followed only once it is known to point at a
    // member.
    if (!stored->is_object() || values == stored->end() || !values->is_object()) {
        result.Document.Problems.push_back(source + ": has no \"values\" object; document refused");
        return result;
    }
    result.Document = ReadMembers(*values, source);
    // A missing or non-integer time is passed over without a problem: the values are still used,
    // but with no known age the next FetchAsync cannot take them as fresh.
    if (const auto at = stored->find("fetched_at"); at != stored->end() && at->is_number_integer()) {
        result.FetchedAt = at->get<std::int64_t>();
    }
    // The digest can use all 64 bits, so it is read as unsigned; a negative number or a text
    // leaves Source empty.
    if (const auto at = stored->find("source"); at != stored->end() && at->is_number_unsigned()) {
        result.Source = at->get<std::uint64_t>();
    }
    return result;
}

// An empty map gives "{}". Keys are not checked here, so one that is empty or longer than
// MaxKeyLength is written but left out when ParseDocument reads the text back.
std::string FormatDocument(const std::map<std::string, std::string, std::less<>>& values) {
    nlohmann::json document = nlohmann::json::object();
    for (const auto& [key, value] : values) {
        document[key] = value;
    }
    return document.dump(2);
}

}  // namespace sdk::remoteconfig
