#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tavilo {

// One laid-out line of the following view: its box from the top of the text (line spacing
// included) and the UTF-16 range of the whole text it shows.
struct TextLineBox {
    double top = 0;
    double height = 0;
    int64_t start = 0;
    int64_t end = 0;

    double bottom() const { return top + height; }
    bool operator==(const TextLineBox&) const = default;
};

// The lines of the laid-out text, top to bottom, with the look-ups a frame needs: each by
// binary search, so a frame's cost does not depend on how many lines there are.
class FollowTextLines {
public:
    struct Range {
        size_t first = 0;
        size_t last = 0; // one past
        bool operator==(const Range&) const = default;
    };

    void clear() { m_lines.clear(); }
    // Lines come in text order, each below the one before.
    void append(const TextLineBox& line) { m_lines.push_back(line); }

    bool empty() const { return m_lines.empty(); }
    size_t size() const { return m_lines.size(); }
    const TextLineBox& operator[](size_t index) const { return m_lines[index]; }
    double contentHeight() const { return m_lines.empty() ? 0 : m_lines.back().bottom(); }

    // The line holding UTF-16 offset `offset`: the last line starting at or before it, so a
    // line break between paragraphs belongs to the line it ends. Needs at least one line.
    size_t lineAt(int64_t offset) const;
    // The lines reaching into the band [top, bottom).
    Range linesBetween(double top, double bottom) const;
    // The line lies wholly inside [top, bottom].
    bool fullyInside(size_t index, double top, double bottom) const;

private:
    std::vector<TextLineBox> m_lines;
};

} // namespace tavilo
