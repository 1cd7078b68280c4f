#pragma once

#include "follow/PhoneticKey.h"

#include <set>
#include <string>
#include <vector>

namespace tavilo::testing_support {

// Chinese characters that all sound different (each its own phonetic key), so that a run of a
// few of them identifies one place in a script.
inline std::vector<std::string> distinctSoundCharacters(size_t count)
{
    std::vector<std::string> result;
    std::set<std::string> keys;
    for (char32_t c = 0x4E00; result.size() < count; ++c) {
        std::string character;
        character += static_cast<char>(0xE0 | (c >> 12));
        character += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        character += static_cast<char>(0x80 | (c & 0x3F));
        const auto key = phoneticKey(character);
        if (key == character || !keys.insert(key).second)
            continue;
        result.push_back(character);
    }
    return result;
}

} // namespace tavilo::testing_support
