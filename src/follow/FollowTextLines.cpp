/*
 * Binary-search look-ups over line boxes, which depend on append receiving lines with ascending
 * starts and tops.
 */
#include "FollowTextLines.h"

#include <algorithm>
#include <iterator>

namespace tavilo {

size_t FollowTextLines::lineAt(int64_t offset) const
{
    auto after = std::upper_bound(m_lines.begin(), m_lines.end(), offset,
        [](int64_t value, const TextLineBox& line) { return value < line.start; });
    if (after == m_lines.begin())
        return 0;
    return static_cast<size_t>(std::distance(m_lines.begin(), after)) - 1;
}

FollowTextLines::Range FollowTextLines::linesBetween(double top, double bottom) const
{
    // first is the first line whose bottom lies below top, and last is the first line from there
    // whose top is at or past bottom. A line ending exactly at top or starting exactly at bottom
    // is left out.
    auto first = std::upper_bound(
        m_lines.begin(), m_lines.end(), top, [](double y, const TextLineBox& line) { return y < line.bottom(); });
    auto last = std::lower_bound(
        first, m_lines.end(), bottom, [](const TextLineBox& line, double y) { return line.top < y; });
    return { static_cast<size_t>(std::distance(m_lines.begin(), first)),
        static_cast<size_t>(std::distance(m_lines.begin(), last)) };
}

bool FollowTextLines::fullyInside(size_t index, double top, double bottom) const
{
    const TextLineBox& line = m_lines[index];
    return line.top >= top && line.bottom() <= bottom;
}

} // namespace tavilo
