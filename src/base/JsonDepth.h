#pragma once

#include <cstddef>
#include <string_view>

namespace tavilo {

// Whether JSON text nests arrays and objects deeper than `limit`, found by one pass over the
// bytes (brackets inside strings do not count). Stored documents deeper than anything the
// application writes are refused before they are parsed, kept or written back.
inline bool jsonNestsDeeperThan(std::string_view text, size_t limit)
{
    size_t depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit)
                return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

} // namespace tavilo
