#pragma once

#include <cstring>

namespace backends {

// Whether a space-separated extension list (as EGL and GL report them) names `name` exactly; a
// missing list names nothing.
inline bool ListsExtension(const char* list, const char* name) {
    if (!list) {
        return false;
    }
    const std::size_t n = std::strlen(name);
    for (const char* p = std::strstr(list, name); p; p = std::strstr(p + 1, name)) {
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) {
            return true;
        }
    }
    return false;
}

}  // namespace backends
