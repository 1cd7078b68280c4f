#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavilo {

// A text in UTF-16 together with where each of its characters starts. Voice follow counts
// positions in characters (grapheme clusters) while a text layout counts UTF-16 units; this
// is the one table that converts between them.
struct Utf16Text {
    std::u16string text;
    // Entry i is the UTF-16 offset at which character i starts; one more entry than there are
    // characters, the last being the length of `text`.
    std::vector<int64_t> offsets { 0 };

    int64_t characterCount() const { return static_cast<int64_t>(offsets.size()) - 1; }
    // Where character `index` starts, the index clamped to [0, characterCount()].
    int64_t offsetOf(int64_t index) const;
};

// Decodes UTF-8 with the same character walker that counts the controller's positions, so a
// character offset from the controller lands on the same character here. Ill-formed bytes
// read as U+FFFD, as they do there.
Utf16Text toUtf16Text(std::string_view utf8);

} // namespace tavilo
