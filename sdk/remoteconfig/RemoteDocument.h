#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sdk::remoteconfig {

// A remote-configuration document: one JSON object whose members are the keys and whose values are
// texts, e.g. {"ab": "[...]"}. The text comes from outside; every part that is refused is named.
struct ParsedDocument {
    // Empty when the document as a whole was refused.
    std::optional<std::map<std::string, std::string, std::less<>>> Values;
    // Why the document was refused, or why single members were left out (each names the place).
    std::vector<std::string> Problems;
};

// Keys are 1 to this many bytes.
inline constexpr std::size_t MaxKeyLength = 256;
// Arrays and objects nest at most this deep, as in every other document the game reads.
inline constexpr int MaxNesting = 64;

// `sourceName` names the document in the problems ("RemoteConfig.json", an address).
ParsedDocument ParseDocument(std::string_view text, std::string_view sourceName);

// The stored copy of the last good fetch: {"values": {...}, "fetched_at": seconds, "source": digest}.
struct ParsedCache {
    ParsedDocument Document;
    std::optional<std::int64_t> FetchedAt;
    std::optional<std::uint64_t> Source;
};

// Reads the stored copy in one pass, refused whole (Document.Values empty) like a document.
ParsedCache ParseCache(std::string_view text, std::string_view sourceName);

// The document text of `values`, as ParseDocument reads it back.
std::string FormatDocument(const std::map<std::string, std::string, std::less<>>& values);

}  // namespace sdk::remoteconfig
