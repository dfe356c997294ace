#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace engine {

// The byte offset where arrays and objects of a JSON text first nest deeper than `limit`, outside
// strings; nothing when they never do. Outside documents are checked with it before they are
// parsed, since the parser (and the writer, and the destructor) recurse once per level.
inline std::optional<std::size_t> JsonTooDeepAt(std::string_view text, int limit) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) {
                return i;
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return std::nullopt;
}

}  // namespace engine
