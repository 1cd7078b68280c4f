#pragma once

#include "core/CueCardContent.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tavilo::cuecard {

// Where the parts of the cue views go, from heights the views measure. Everything is in points
// (logical pixels), y growing downward, relative to the area the view draws in.

// The gap between the blocks of the card, between the header's items, and between the
// overview's header and its list.
constexpr double kStackSpacing = 8;
constexpr double kHeaderItemSpacing = 8;
constexpr double kDividerHeight = 1;
constexpr double kHorizontalPadding = 14;
// Material rows: a column for the bullet, then the text.
constexpr double kBulletColumnWidth = 8;
constexpr double kBulletTextSpacing = 8;
constexpr double kMaterialRowSpacing = 6;
// The bullet's distance from the row's top, relative to the base font size, for a font whose
// ascent is kDesignAscentPerPoint of its size.
constexpr double kBulletTopPaddingPerPoint = 0.34;
constexpr double kDesignAscentPerPoint = 0.95;
// Overview rows: padded on every row, so the highlight of the current one moves no text.
constexpr double kOverviewRowPaddingV = 4;
constexpr double kOverviewRowPaddingH = 8;
constexpr double kOverviewRowSpacing = 2;
constexpr double kOverviewNumberColumnMinWidth = 18;
constexpr double kOverviewColumnSpacing = 10;
constexpr double kOverviewHeaderLineSpacing = 2;
// The lists glide to a new row over this long, on the ease-out curve.
constexpr double kGlideSeconds = 0.18;
// The progress row.
constexpr double kProgressHeight = 4;
constexpr double kCapsuleSpacing = 4;
constexpr double kCurrentCapsuleWidth = 16;
constexpr double kOtherCapsuleWidth = 6;

struct RowRange {
    size_t first = 0;
    size_t end = 0; // one past the last
    bool operator==(const RowRange&) const = default;
};

// Rows of known heights stacked downward with a fixed gap, as the views' scrolling lists lay
// them out, and the offsets those lists scroll to.
class RowStack {
public:
    RowStack() = default;
    RowStack(std::vector<double> heights, double spacing);

    size_t count() const { return m_heights.size(); }
    double top(size_t row) const { return m_tops[row]; }
    double height(size_t row) const { return m_heights[row]; }
    double contentHeight() const;

    // The largest offset that leaves no empty space under the last row (0 when all fit).
    double maxOffset(double viewportHeight) const;
    // The offset that brings the row's centre to the viewport's centre as far as the list
    // can scroll: within [0, maxOffset]. The row is clamped into the list; no rows give 0.
    double centredOffset(int64_t row, double viewportHeight) const;
    // The rows that show, at least in part, in a viewport scrolled by offset.
    RowRange visibleRows(double offset, double viewportHeight) const;

private:
    std::vector<double> m_heights;
    std::vector<double> m_tops;
    double m_spacing = 0;
};

// The centre of a material's bullet below its row's top. The bullet is padded from the top by
// kBulletTopPaddingPerPoint × the base size, which puts it on the first line for a font of the
// design's ascent; a first line that stands higher or lower (a CJK fallback font sets its
// baseline lower) moves the bullet with it, so it stays on the line whatever font draws it.
double bulletCentreY(double basePoints, double rowFontPoints, double firstLineAscent, double bulletSide);

struct CardBlockHeights {
    double header = 0;
    double title = 0;
    double footer = 0;
    double progress = kProgressHeight;
};

// The card from top to bottom: header, title, divider, the material list, footer, progress,
// kStackSpacing apart. The list takes the height the others leave; in an area too low for
// them it has none and the blocks below it run past the bottom (the view clips them).
struct CardStack {
    double headerTop = 0;
    double titleTop = 0;
    double dividerTop = 0;
    double materialsTop = 0;
    double materialsHeight = 0;
    double footerTop = 0;
    double progressTop = 0;
    bool operator==(const CardStack&) const = default;
};
CardStack stackCard(const CardBlockHeights& heights, double areaHeight);

// The overview: its title, the hint under it, then the list down to the bottom.
struct OverviewStack {
    double titleTop = 0;
    double hintTop = 0;
    double listTop = 0;
    double listHeight = 0;
    bool operator==(const OverviewStack&) const = default;
};
OverviewStack stackOverview(double titleHeight, double hintHeight, double areaHeight);

// The capsules of the progress row, from x = 0: the current one wide, the others narrow.
struct CapsuleSpan {
    double x = 0;
    double width = 0;
    CapsuleTone tone = CapsuleTone::after;
    bool operator==(const CapsuleSpan&) const = default;
};
std::vector<CapsuleSpan> capsuleSpans(const Progress& progress);

} // namespace tavilo::cuecard
