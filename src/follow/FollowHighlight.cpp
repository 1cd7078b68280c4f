/*
 * Converts a fractional highlight offset into a character position and works out which bands to
 * recolour when that position moves. It also stores the tone of every character as a map of run
 * starts, which paint splits, overwrites and merges so that the runs stay few.
 */
#include "FollowHighlight.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace tavilo {

int64_t highlightPosition(double highlight, int64_t characterCount)
{
    if (!(highlight > 0)) // also a value that is not a number
        return 0;
    const double whole = std::floor(highlight);
    // Positions at or past the end clamp to the character count, and never go below 0.
    if (whole >= static_cast<double>(characterCount))
        return std::max<int64_t>(characterCount, 0);
    return static_cast<int64_t>(whole);
}

std::vector<HighlightBand> highlightBands(int64_t previous, int64_t position)
{
    std::vector<HighlightBand> bands;
    const int64_t d = position;
    const int64_t c = previous;
    if (d == c)
        return bands;
    // e reaches back by the reading span so that the old green tail is repainted too; for example,
    // previous 10 and position 14 give e = 4 and top = 14, which yields white [4,14), read [4,8)
    // and green [8,14).
    const int64_t e = std::max<int64_t>(std::min(d, c) - kReadingSpan, 0);
    const int64_t top = std::max(d, c);
    // White first: it undoes the old green and, after a move back, the old dimming.
    if (e < top)
        bands.push_back({ e, top, HighlightTone::unread });
    // At position 0 nothing has been read, so only the white band is returned.
    if (d < 1)
        return bands;
    // A read band is needed only when the green span starts after e.
    if (d > kReadingSpan - 1 && e < d - kReadingSpan)
        bands.push_back({ e, d - kReadingSpan, HighlightTone::read });
    bands.push_back({ std::max<int64_t>(d - kReadingSpan, 0), d, HighlightTone::reading });
    return bands;
}

void HighlightTones::reset(int64_t length)
{
    m_length = std::max<int64_t>(length, 0);
    m_starts.clear();
    if (m_length > 0)
        m_starts.emplace(0, HighlightTone::unread);
}

void HighlightTones::splitAt(int64_t at)
{
    // upper_bound gives the first run starting after at, so its predecessor is the run holding at;
    // this relies on a run starting at 0, which reset provides for any non-empty text.
    auto holder = std::prev(m_starts.upper_bound(at));
    if (holder->first != at)
        m_starts.emplace_hint(std::next(holder), at, holder->second);
}

void HighlightTones::paint(int64_t from, int64_t to, HighlightTone tone)
{
    from = std::clamp<int64_t>(from, 0, m_length);
    to = std::clamp<int64_t>(to, 0, m_length);
    if (from >= to)
        return;
    splitAt(from);
    // No split is made at the very end of the text, because no run may start at m_length.
    if (to < m_length)
        splitAt(to);
    auto first = m_starts.find(from);
    // After the splits, end is the run starting exactly at to, or the map's end when to is the
    // text's end.
    auto end = m_starts.lower_bound(to);
    first->second = tone;
    m_starts.erase(std::next(first), end);
    // Merge with the neighbours of the same tone, so the runs stay few.
    if (end != m_starts.end() && end->second == tone)
        m_starts.erase(end);
    // Erasing first lets the previous run, which has the same tone, stretch over the painted
    // range.
    if (first != m_starts.begin() && std::prev(first)->second == tone)
        m_starts.erase(first);
}

std::vector<HighlightTones::Run> HighlightTones::runs(int64_t from, int64_t to) const
{
    std::vector<Run> result;
    from = std::max<int64_t>(from, 0);
    to = std::min(to, m_length);
    if (from >= to)
        return result;
    // Iteration starts from the run holding from, which may begin before it; the max below clips
    // that start.
    for (auto it = std::prev(m_starts.upper_bound(from)); it != m_starts.end() && it->first < to; ++it) {
        const auto next = std::next(it);
        const int64_t runEnd = next == m_starts.end() ? m_length : next->first;
        result.push_back({ std::max(it->first, from), std::min(runEnd, to), it->second });
    }
    return result;
}

} // namespace tavilo
