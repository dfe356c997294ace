/*
 * Prints and aborts on a broken promise, and splits one input into several texts.
 */
#include <cstdio>
#include <cstdlib>

#include "fuzz/FuzzTargets.h"

namespace fuzz {

void Require(bool condition, std::string_view target, std::string_view what) {
    if (!condition) {
        std::fprintf(stderr, "%.*s broke a promise: %.*s\n", static_cast<int>(target.size()), target.data(),
                     static_cast<int>(what.size()), what.data());
        std::abort();
    }
}

std::vector<std::string_view> SplitAtNul(std::string_view text) {
    std::vector<std::string_view> pieces;
    while (true) {
        const std::size_t nul = text.find('\0');
        // The pieces point into the input. Empty input gives one empty piece; a trailing NUL adds
        // an empty last piece.
        pieces.push_back(text.substr(0, nul));
        if (nul == std::string_view::npos) {
            return pieces;
        }
        text.remove_prefix(nul + 1);
    }
}

}  // namespace fuzz
