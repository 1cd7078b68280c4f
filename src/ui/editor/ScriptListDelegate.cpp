/*
 * Draws the script list's three row kinds: a section heading, the current prompter text with a
 * broadcast symbol, and a saved script with its title, a badge and its date. The row's kind, badge
 * text, cue flag and date come from custom item data roles. sizeHint and paint share the padding
 * constants and the derived fonts, so the height reserved for a row fits what is painted into it.
 */
#include "ScriptListDelegate.h"

#include "EditorSymbols.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>

namespace tavilo {

namespace {

constexpr int kPaddingX = 8;
constexpr int kPaddingY = 5;
constexpr int kSymbolSize = 16;
constexpr int kGap = 6;
// The badge's padding around its text.
constexpr int kBadgePadX = 5;
constexpr int kBadgePadY = 1;

QFont scaled(const QFont& base, double factor, QFont::Weight weight)
{
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * factor);
    font.setWeight(weight);
    return font;
}

// The list's body text is the interface font; the date is set smaller, the badge smaller
// still, as captions are.
QFont dateFont(const QFont& base)
{
    return scaled(base, 0.85, QFont::Normal);
}
QFont badgeFont(const QFont& base)
{
    return scaled(base, 0.75, QFont::Medium);
}
QFont headingFont(const QFont& base)
{
    return scaled(base, 0.85, QFont::DemiBold);
}

// The kind is stored as an integer under kindRole and cast back to the enum here.
ScriptListDelegate::RowKind kindOf(const QModelIndex& index)
{
    return static_cast<ScriptListDelegate::RowKind>(index.data(ScriptListDelegate::kindRole).toInt());
}

} // namespace

QColor ScriptListDelegate::cueColour()
{
    return QColor(0xE0, 0x7A, 0x10); // orange, legible on light and dark backgrounds
}

// Width 0 leaves the width to the view. With a 16 px line, a current row is max(16, 16) + 2·5 + 4
// = 30 px high.
QSize ScriptListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QFont& font = option.font;
    const int line = QFontMetrics(font).height();
    switch (kindOf(index)) {
    case RowKind::current:
        return { 0, std::max(line, kSymbolSize) + 2 * kPaddingY + 4 };
    case RowKind::heading:
        return { 0, QFontMetrics(headingFont(font)).height() + 14 };
    case RowKind::record:
        // Record rows leave the switch and take the two-line height below, so the title, the 2 px
        // gap and the date line all fit.
        break;
    }
    return { 0, line + 2 + QFontMetrics(dateFont(font)).height() + 2 * kPaddingY };
}

void ScriptListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // initStyleOption fills in the text and icon. Clearing both lets the style draw only the row's
    // background, hover and selection, while this delegate draws the text itself.
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString text = opt.text;
    opt.text.clear();
    opt.icon = QIcon();
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    const RowKind kind = kindOf(index);
    // Headings skip the style's background, so no hover or selection fill appears behind them.
    if (kind != RowKind::heading)
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    const bool selected = opt.state & QStyle::State_Selected;
    // Picks the palette group: Disabled first, then Active for a focused window, otherwise
    // Inactive.
    const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
        : (opt.state & QStyle::State_Active)                               ? QPalette::Active
                                                                           : QPalette::Inactive;
    const QColor primary = opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
    QColor secondary = opt.palette.color(group, QPalette::PlaceholderText);
    // Placeholder colour can be unreadable on the highlight, so selected rows use the highlighted
    // text colour at 78% opacity instead.
    if (selected) {
        secondary = primary;
        secondary.setAlphaF(0.78f);
    }
    const QRect area = opt.rect.adjusted(kPaddingX, kPaddingY, -kPaddingX, -kPaddingY);

    painter->save();
    switch (kind) {
    case RowKind::heading: {
        painter->setFont(headingFont(opt.font));
        painter->setPen(opt.palette.color(group, QPalette::PlaceholderText));
        // The heading uses the full row height rather than the padded area and sits 3 px above the
        // row's bottom edge, close to the entries it heads.
        painter->drawText(opt.rect.adjusted(kPaddingX, 0, -kPaddingX, -3), Qt::AlignLeft | Qt::AlignBottom, text);
        break;
    }
    case RowKind::current: {
        // Centres the 16 px symbol vertically in the padded area; the text starts one symbol width
        // plus the gap to its right.
        const QRectF symbol(area.left(), area.center().y() - kSymbolSize / 2.0 + 0.5, kSymbolSize, kSymbolSize);
        drawBroadcastSymbol(*painter, symbol, selected ? primary : opt.palette.color(group, QPalette::Highlight));
        painter->setFont(opt.font);
        painter->setPen(primary);
        const QRect label = area.adjusted(kSymbolSize + kGap, 0, 0, 0);
        painter->drawText(label, Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(opt.font).elidedText(text, Qt::ElideRight, label.width()));
        break;
    }
    case RowKind::record: {
        const QFontMetrics titleMetrics(opt.font);
        const QFont smallFont = badgeFont(opt.font);
        const QFontMetrics badgeMetrics(smallFont);
        const QString badge = index.data(badgeRole).toString();
        // The badge's width is its text plus its padding on both sides; the title's elision width
        // is reduced by this plus the gap.
        const int badgeWidth = badgeMetrics.horizontalAdvance(badge) + 2 * kBadgePadX;
        const int badgeHeight = badgeMetrics.height() + 2 * kBadgePadY;

        // The title takes what the badge leaves; the badge follows the title's end.
        const QRect titleLine(area.left(), area.top(), area.width(), titleMetrics.height());
        const QString title
            = titleMetrics.elidedText(text, Qt::ElideRight, std::max(0, titleLine.width() - kGap - badgeWidth));
        painter->setFont(opt.font);
        painter->setPen(primary);
        painter->drawText(titleLine, Qt::AlignLeft | Qt::AlignVCenter, title);

        // Orange text on a faint orange capsule for a cue script, the secondary colour for the
        // others. The selection's colour would swallow the faint orange, so a selected cue
        // badge is a solid orange capsule and a selected read badge takes the selection's text
        // colour.
        const bool isCue = index.data(isCueRole).toBool();
        QColor badgeColour = isCue ? cueColour() : secondary;
        QColor fill = badgeColour;
        fill.setAlphaF(0.2f);
        if (selected) {
            fill = isCue ? cueColour() : primary;
            fill.setAlphaF(isCue ? 1.0f : 0.25f);
            badgeColour = isCue ? QColor(Qt::white) : primary;
        }
        // The capsule starts at the elided title's end plus the gap, so a short title keeps its
        // badge beside it rather than at the row's right edge.
        const QRectF capsule(titleLine.left() + titleMetrics.horizontalAdvance(title) + kGap,
            titleLine.center().y() - badgeHeight / 2.0 + 0.5, badgeWidth, badgeHeight);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(fill);
        // A corner radius of half the height gives the capsule round ends.
        painter->drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
        painter->setFont(smallFont);
        painter->setPen(badgeColour);
        painter->drawText(capsule, Qt::AlignCenter, badge);

        const QFont small = dateFont(opt.font);
        // QRect::bottom() is top + height − 1, so this line starts 2 px below the title line,
        // matching the 2 px that sizeHint adds between the two lines.
        const QRect dateLine(area.left(), titleLine.bottom() + 3, area.width(), QFontMetrics(small).height());
        painter->setFont(small);
        painter->setPen(secondary);
        painter->drawText(dateLine, Qt::AlignLeft | Qt::AlignVCenter, index.data(updatedRole).toString());
        break;
    }
    }
    // Restores the font, pen, brush and antialiasing set above, so later rows start from the
    // painter's original state.
    painter->restore();
}

} // namespace tavilo
