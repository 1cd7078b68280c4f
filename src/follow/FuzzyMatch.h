#pragma once

#include <cstdint>
#include <string_view>

namespace tavilo {

// Levenshtein distance over characters (grapheme clusters), unit costs.
int64_t editDistance(std::string_view a, std::string_view b);

// How many edits two keys of which the longer has `longerLength` characters may differ by:
// 34 % of the length, rounded half away from zero, at least 1.
constexpr int64_t fuzzyTolerance(int64_t longerLength)
{
    const int64_t rounded = (34 * longerLength + 50) / 100;
    return rounded < 1 ? 1 : rounded;
}

// The longest key compared by spelling. Dictionary words stay well below it (the long
// English ones have about 45 letters, a notorious German compound 63), so a longer key is a
// run of text without breaks, such as a link, a code or a sentence of a script written
// without spaces, and a recogniser either gives it exactly or not at all. Comparing such
// keys only for identity keeps the cost of one comparison within 64 × 64 steps, where two
// pasted 30,000-character tokens would otherwise take seconds.
constexpr int64_t kLongestFuzzyKey = 64;

// Non-identical keys of four to kLongestFuzzyKey characters each that are close in spelling.
bool fuzzyEqual(std::string_view a, std::string_view b);

} // namespace tavilo
