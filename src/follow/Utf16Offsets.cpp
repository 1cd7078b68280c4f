/*
 * Converts UTF-8 text into UTF-16 while recording, for each grapheme cluster, the UTF-16 offset
 * where it begins, and answers offset lookups from that table. toUtf16Text fills both the text and
 * the offsets in one pass; offsetOf only reads the table.
 */
#include "Utf16Offsets.h"

#include "follow/TextCharacters.h"

#include <algorithm>

namespace tavilo {

int64_t Utf16Text::offsetOf(int64_t index) const
{
    // offsets always holds at least the leading 0, so last is never negative; for "a😀" the table
    // is {0, 1, 3} and offsetOf(5) clamps to 3.
    const int64_t last = static_cast<int64_t>(offsets.size()) - 1;
    return offsets[static_cast<size_t>(std::clamp<int64_t>(index, 0, last))];
}

Utf16Text toUtf16Text(std::string_view utf8)
{
    Utf16Text result;
    result.text.reserve(utf8.size());
    result.offsets.reserve(utf8.size() / 2 + 1);
    GraphemeIterator characters(utf8);
    // The walker returns an empty view once the input is used up, which ends the loop.
    for (std::string_view character = characters.next(); !character.empty(); character = characters.next()) {
        for (size_t index = 0; index < character.size();) {
            // decodeScalar moves index past the scalar it reads; the loop has no other increment.
            const char32_t scalar = decodeScalar(character, index);
            // Scalars above the BMP become a surrogate pair, e.g. U+1F600 gives v = 0xF600, high
            // 0xD83D, low 0xDE00.
            if (scalar >= 0x10000) {
                const char32_t v = scalar - 0x10000;
                result.text.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
                result.text.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
            } else {
                result.text.push_back(static_cast<char16_t>(scalar));
            }
        }
        // The offset after each character is where the next one starts, so the last entry equals
        // text.size().
        result.offsets.push_back(static_cast<int64_t>(result.text.size()));
    }
    return result;
}

} // namespace tavilo
