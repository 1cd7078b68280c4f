/*
 * Lays out the cue views from measured heights. RowStack computes every row's top once, so offset
 * and visibility queries read from stored sums. stackCard, stackOverview and capsuleSpans place
 * blocks and capsules by running sums of heights, fixed gaps and widths.
 */
#include "CueViewLayout.h"

#include <algorithm>

namespace tavilo::cuecard {

RowStack::RowStack(std::vector<double> heights, double spacing)
    : m_heights(std::move(heights))
    , m_spacing(spacing)
{
    m_tops.reserve(m_heights.size());
    // Each top is the sum of the earlier heights plus one gap per earlier row. Heights 20 and 30
    // with spacing 6 give tops 0 and 26 and a content height of 56, with no gap after the last
    // row.
    double y = 0;
    for (double h : m_heights) {
        m_tops.push_back(y);
        y += h + m_spacing;
    }
}

double RowStack::contentHeight() const
{
    if (m_heights.empty())
        return 0;
    return m_tops.back() + m_heights.back();
}

double RowStack::maxOffset(double viewportHeight) const
{
    return std::max(0.0, contentHeight() - viewportHeight);
}

double RowStack::centredOffset(int64_t row, double viewportHeight) const
{
    if (m_heights.empty())
        return 0;
    // An out-of-range row centres the first or last row. With the heights above and a 40-point
    // viewport, row 1's centre is at 41, and 41 − 20 = 21 is clamped to the maximum offset of 16.
    const auto index = static_cast<size_t>(std::clamp<int64_t>(row, 0, static_cast<int64_t>(m_heights.size()) - 1));
    const double centre = m_tops[index] + m_heights[index] / 2;
    return std::clamp(centre - viewportHeight / 2, 0.0, maxOffset(viewportHeight));
}

RowRange RowStack::visibleRows(double offset, double viewportHeight) const
{
    const double bottom = offset + viewportHeight;
    // The first row whose bottom lies below the viewport's top, and the first after it whose
    // top lies at or below the viewport's bottom.
    size_t first = 0;
    // A row whose bottom exactly meets the offset is hidden, and so is one whose top exactly meets
    // the viewport's bottom.
    while (first < m_heights.size() && m_tops[first] + m_heights[first] <= offset)
        ++first;
    size_t end = first;
    while (end < m_heights.size() && m_tops[end] < bottom)
        ++end;
    return { first, end };
}

double bulletCentreY(double basePoints, double rowFontPoints, double firstLineAscent, double bulletSide)
{
    const double designAscent = kDesignAscentPerPoint * rowFontPoints;
    // The bullet moves by the gap between the measured and design ascents. With both font sizes at
    // 20, an ascent of 19 adds nothing to the 6.8-point padding, and an ascent of 22 lowers the
    // bullet by 3.
    return kBulletTopPaddingPerPoint * basePoints + (firstLineAscent - designAscent) + bulletSide / 2;
}

CardStack stackCard(const CardBlockHeights& heights, double areaHeight)
{
    CardStack s;
    s.headerTop = 0;
    s.titleTop = s.headerTop + heights.header + kStackSpacing;
    s.dividerTop = s.titleTop + heights.title + kStackSpacing;
    s.materialsTop = s.dividerTop + kDividerHeight + kStackSpacing;
    // The space that the footer and progress rows need under the list. When the area lacks it, the
    // list height is clamped to 0 and the blocks below run past the bottom.
    const double below = kStackSpacing + heights.footer + kStackSpacing + heights.progress;
    s.materialsHeight = std::max(0.0, areaHeight - s.materialsTop - below);
    s.footerTop = s.materialsTop + s.materialsHeight + kStackSpacing;
    s.progressTop = s.footerTop + heights.footer + kStackSpacing;
    return s;
}

OverviewStack stackOverview(double titleHeight, double hintHeight, double areaHeight)
{
    OverviewStack s;
    s.titleTop = 0;
    s.hintTop = titleHeight + kOverviewHeaderLineSpacing;
    s.listTop = s.hintTop + hintHeight + kStackSpacing;
    s.listHeight = std::max(0.0, areaHeight - s.listTop);
    return s;
}

std::vector<CapsuleSpan> capsuleSpans(const Progress& progress)
{
    std::vector<CapsuleSpan> spans;
    spans.reserve(progress.capsules.size());
    double x = 0;
    for (CapsuleTone tone : progress.capsules) {
        // Tones before, current and after give x positions 0, 10 and 30 with widths 6, 16 and 6.
        const double width = tone == CapsuleTone::current ? kCurrentCapsuleWidth : kOtherCapsuleWidth;
        spans.push_back({ x, width, tone });
        x += width + kCapsuleSpacing;
    }
    return spans;
}

} // namespace tavilo::cuecard
