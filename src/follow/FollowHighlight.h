#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace tavilo {

// How a character of the following view is coloured: not yet read (white), read (dimmed) or
// among the last few read (green).
enum class HighlightTone { unread, read, reading };

// A range of characters and the tone it is given.
struct HighlightBand {
    int64_t from = 0;
    int64_t to = 0;
    HighlightTone tone = HighlightTone::unread;
    bool operator==(const HighlightBand&) const = default;
};

// How many characters before the reading position are green.
inline constexpr int64_t kReadingSpan = 6;

// The whole-character reading position of a highlight offset, clamped to the text.
int64_t highlightPosition(double highlight, int64_t characterCount);

// What to recolour, in this order, when the reading position moves from `previous` to
// `position` (character offsets; `previous` is -1 when nothing has been painted yet). Only
// the band between the two positions, widened by the reading span, is touched, so a step
// costs the same however long the text is. Nothing when the position has not moved.
std::vector<HighlightBand> highlightBands(int64_t previous, int64_t position);

// The tone of every unit of a text, kept as runs so that painting a band and reading the runs
// of one line cost little whatever the length of the text.
class HighlightTones {
public:
    struct Run {
        int64_t from;
        int64_t to;
        HighlightTone tone;
        bool operator==(const Run&) const = default;
    };

    // A text of `length` units, all unread.
    void reset(int64_t length);
    // Gives [from, to) the tone; the range is clipped to the text.
    void paint(int64_t from, int64_t to, HighlightTone tone);
    // The runs covering [from, to), clipped to it, in order.
    std::vector<Run> runs(int64_t from, int64_t to) const;
    size_t runCount() const { return m_starts.size(); }
    int64_t length() const { return m_length; }

private:
    // Splits the run holding `at` so that a run starts there; `at` lies inside the text.
    void splitAt(int64_t at);

    int64_t m_length = 0;
    // Where each run starts, with its tone; runs of equal tone are merged.
    std::map<int64_t, HighlightTone> m_starts;
};

} // namespace tavilo
