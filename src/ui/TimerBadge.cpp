/*
 * Draws the timer badge as a cached capsule picture and keeps it sized, shown and placed as its
 * state changes. The badge state's content and the language both feed contentChanged, which copies
 * the content, drops the cached pixmap, resizes to sizeHint when the size may differ, re-anchors
 * and updates visibility. layOut serves both sizeHint and drawBadge, so the measured size and the
 * drawn positions come from one computation. When anchored, the badge filters its parent's resize
 * events, moving that filter when the parent changes.
 */
#include "TimerBadge.h"

#include "TabularDigits.h"

#include "UiFont.h"
#include "core/PrompterModel.h"
#include "core/TimerEngine.h"
#include "strings/LocalizationManager.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tavilo {

namespace {

// Gaps and padding in points; the icon box is square, kIconSide on each side.
constexpr double kSpacing = 5;
constexpr double kPaddingH = 9;
constexpr double kPaddingV = 4;
constexpr double kIconSide = 10; // a 9-point symbol's box

// Linux desktops offer no haptic feedback; the badge still decides when a tap is due.
void performGenericHaptic() { }

// Small line drawings standing in for the stopwatch, timer and hourglass symbols.
void drawIcon(QPainter& painter, TimerMode mode, const QRectF& box, const QColor& colour)
{
    QPen pen(colour, 1.2);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Every icon is drawn in fractions of the box's width, so it scales with kIconSide.
    const double s = box.width();
    switch (mode) {
    case TimerMode::countUp: {
        // The dial sits below centre to leave room for the crown bar and stem above it.
        const QPointF centre(box.center().x(), box.top() + s * 0.58);
        const double r = s * 0.38;
        painter.drawEllipse(centre, r, r);
        painter.drawLine(QPointF(centre.x() - s * 0.12, box.top() + s * 0.05), QPointF(centre.x() + s * 0.12, box.top() + s * 0.05));
        painter.drawLine(QPointF(centre.x(), box.top() + s * 0.05), QPointF(centre.x(), centre.y() - r));
        painter.drawLine(centre, QPointF(centre.x(), centre.y() - r * 0.6));
        break;
    }
    case TimerMode::countDown: {
        const QPointF centre = box.center();
        const double r = s * 0.44;
        const QRectF circle(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
        // Angles are in sixteenths of a degree: starting at 105° and sweeping 330° clockwise ends
        // at 135°, leaving the 30° gap from 75° to 105°, centred on the top.
        painter.drawArc(circle, 105 * 16, -330 * 16); // open at the top, as a dial's wind-up mark
        painter.drawLine(QPointF(centre.x(), circle.top()), QPointF(centre.x(), circle.top() + r * 0.45));
        painter.drawLine(centre, QPointF(centre.x() + r * 0.45, centre.y() - r * 0.45));
        break;
    }
    case TimerMode::remaining: {
        const double left = box.left() + s * 0.2, right = box.right() - s * 0.2;
        const double top = box.top() + s * 0.06, bottom = box.bottom() - s * 0.06;
        const double mid = box.center().y();
        // The bars over the top and bottom reach 0.06 of the box past the glass on each side.
        painter.drawLine(QPointF(left - s * 0.06, top), QPointF(right + s * 0.06, top));
        painter.drawLine(QPointF(left - s * 0.06, bottom), QPointF(right + s * 0.06, bottom));
        // The glass's two triangles meet in a neck 0.1 of the box wide at its middle row.
        QPainterPath glass;
        glass.moveTo(left, top);
        glass.lineTo(right, top);
        glass.lineTo(box.center().x() + s * 0.05, mid);
        glass.lineTo(right, bottom);
        glass.lineTo(left, bottom);
        glass.lineTo(box.center().x() - s * 0.05, mid);
        glass.closeSubpath();
        painter.drawPath(glass);
        break;
    }
    case TimerMode::off:
        break;
    }
}

struct BadgeLayout {
    QRectF icon;
    QPointF textBaseline;
    QPointF reachedBaseline;
    QSizeF size;
};

BadgeLayout layOut(const QString& text, const QString& reached, bool showReached, const QFont& textFont,
    const QFont& reachedFont)
{
    const QFontMetricsF textMetrics(textFont);
    const QFontMetricsF reachedMetrics(reachedFont);
    const double textWidth = tabularWidth(text, textMetrics);
    // Without the reached text its width and height count for nothing, so the badge shrinks back
    // to icon and clock.
    const double reachedWidth = showReached ? reachedMetrics.horizontalAdvance(reached) : 0;
    // The row is as tall as its tallest item, never less than the icon's 10 points.
    double contentHeight = std::max(kIconSide, textMetrics.height());
    if (showReached)
        contentHeight = std::max(contentHeight, reachedMetrics.height());

    BadgeLayout layout;
    double x = kPaddingH;
    const double midY = kPaddingV + contentHeight / 2;
    layout.icon = QRectF(x, midY - kIconSide / 2, kIconSide, kIconSide);
    x += kIconSide + kSpacing;
    // Each line of text centred on the row: its box is ascent + descent tall.
    layout.textBaseline = QPointF(x, midY + (textMetrics.ascent() - textMetrics.descent()) / 2);
    x += textWidth;
    if (showReached) {
        x += kSpacing;
        layout.reachedBaseline = QPointF(x, midY + (reachedMetrics.ascent() - reachedMetrics.descent()) / 2);
        x += reachedWidth;
    }
    layout.size = QSizeF(x + kPaddingH, contentHeight + 2 * kPaddingV);
    return layout;
}

} // namespace

TimerBadge::TimerBadge(const PrompterModel& model, const TimerEngine& timer, const LocalizationManager& localization,
    QWidget* parent)
    : QWidget(parent)
    , m_localization(localization)
    , m_state(model, timer, performGenericHaptic)
    , m_iconFont(systemUiFont(9, QFont::DemiBold))
    , m_textFont(roundedUiFont(12, QFont::DemiBold))
    , m_reachedFont(systemUiFont(10, QFont::Bold))
{
    // The badge fills no background of its own, so the corners outside the capsule stay
    // transparent over the text beneath.
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);

    // A language change refreshes the reached text, whose width differs by language, and drops the
    // cached picture before the common update.
    m_subscriptions += m_localization.language().observe([this](AppLanguage) {
        m_reachedText = QString::fromStdString(m_localization.text(LK::timerReachedTarget));
        m_picture = QPixmap();
        contentChanged();
    });
    m_subscriptions += m_state.content().observe([this](const TimerBadgeContent&) { contentChanged(); });
}

void TimerBadge::contentChanged()
{
    const TimerBadgeContent& next = m_state.content().get();
    // Length, a crossed target or another mode can change the width; the size() check below also
    // catches a same-length text of another width.
    const bool sizeMayChange = next.text.size() != m_content.text.size() || next.targetPassed != m_content.targetPassed
        || next.mode != m_content.mode;
    m_content = next;
    m_text = QString::fromStdString(m_content.text);
    m_picture = QPixmap();
    if (sizeMayChange || size() != sizeHint()) {
        // Resizing comes before place(), which positions the badge from its new width and height.
        updateGeometry();
        resize(sizeHint());
        place();
    }
    applyVisibility();
    update();
}

QSize TimerBadge::sizeHint() const
{
    const QSizeF size = layOut(m_text, m_reachedText, m_content.targetPassed, m_textFont, m_reachedFont).size;
    return QSize(static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height())));
}

void TimerBadge::anchorBottomRight(int right, int bottom)
{
    m_anchored = true;
    m_anchorRight = right;
    m_anchorBottom = bottom;
    if (parentWidget())
        parentWidget()->installEventFilter(this);
    place();
}

void TimerBadge::place()
{
    if (!m_anchored || !parentWidget())
        return;
    const QSize parentSize = parentWidget()->size();
    // With a 400×300 parent, anchors of 12 and 10 and an 80×24 badge, the top left goes to (308,
    // 266).
    move(parentSize.width() - m_anchorRight - width(), parentSize.height() - m_anchorBottom - height());
}

void TimerBadge::applyVisibility()
{
    // Without a parent, showing would open a window of its own.
    if (parentWidget())
        setVisible(m_content.visible);
}

bool TimerBadge::event(QEvent* event)
{
    // The filter comes off the old parent before the switch, or that parent would keep moving the
    // badge on its resizes.
    if (event->type() == QEvent::ParentAboutToChange && parentWidget())
        parentWidget()->removeEventFilter(this);
    const bool handled = QWidget::event(event);
    // Once the new parent is set, the filter goes on it only if the badge is anchored; position
    // and visibility are then redone for it.
    if (event->type() == QEvent::ParentChange) {
        if (m_anchored && parentWidget())
            parentWidget()->installEventFilter(this);
        place();
        applyVisibility();
    }
    return handled;
}

bool TimerBadge::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

void TimerBadge::paintEvent(QPaintEvent*)
{
    if (m_content.mode == TimerMode::off)
        return;
    // The badge sits over the moving text and is painted again with every frame of it: draw
    // it once per content and device pixel ratio, and copy the pixels on each frame.
    QPainter painter(this);
    const qreal ratio = painter.device()->devicePixelRatioF();
    // A redraw is needed after any content change, a resize or a move to a screen with another
    // pixel ratio; otherwise the pixmap is reused.
    if (m_picture.isNull() || m_picture.size() != size() * ratio || m_picture.devicePixelRatio() != ratio) {
        m_picture = QPixmap(size() * ratio);
        m_picture.setDevicePixelRatio(ratio);
        m_picture.fill(Qt::transparent);
        QPainter picture(&m_picture);
        drawBadge(picture);
    }
    painter.drawPixmap(0, 0, m_picture);
}

void TimerBadge::drawBadge(QPainter& painter) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    const bool passed = m_content.targetPassed;
    const BadgeLayout layout = layOut(m_text, m_reachedText, passed, m_textFont, m_reachedFont);

    // The capsule, its 1-point outline drawn inside the edge.
    const QRectF capsule(QPointF(0, 0), layout.size);
    // A radius of half the height gives fully round ends.
    const double radius = capsule.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(passed ? QColor::fromRgbF(1.0, 59 / 255.0, 48 / 255.0, 0.42) : QColor::fromRgbF(0, 0, 0, 0.62));
    painter.drawRoundedRect(capsule, radius, radius);
    // Insetting by half the 1-point pen puts the whole stroke inside the capsule.
    const QRectF outline = capsule.adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, passed ? 0.30 : 0.14), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(outline, outline.height() / 2, outline.height() / 2);

    const QColor foreground = QColor::fromRgbF(1, 1, 1, passed ? 1.0 : 0.92);
    drawIcon(painter, m_content.mode, layout.icon, foreground);
    painter.setPen(foreground);
    painter.setFont(m_textFont);
    drawTabular(painter, layout.textBaseline, m_text, QFontMetricsF(m_textFont));
    // The reached text follows the clock only once the target is passed, at the baseline layOut
    // gave it.
    if (passed) {
        painter.setFont(m_reachedFont);
        painter.drawText(layout.reachedBaseline, m_reachedText);
    }
}

} // namespace tavilo
