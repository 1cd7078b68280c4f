/*
 * Draws each cue symbol with plain QPainter lines, shapes and paths inside a square box.
 * drawCueSymbol builds the box around the centre and saves the painter first, so pen, brush and
 * clip changes made by the drawers end with its restore. Each drawer scales every length by the
 * box's side and keeps strokes at a minimum width, so small symbols stay visible. A symbol value
 * the switch does not handle draws nothing.
 */
#include "CueSymbols.h"

#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace tavilo {

namespace {

// Round caps and joins soften line ends and corners at small sizes.
QPen linePen(const QColor& colour, double width)
{
    QPen pen(colour, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// A rounded card with three bulleted lines.
void listBulletRectangle(QPainter& p, const QRectF& box, const QColor& colour)
{
    const double s = box.width();
    // 7.5% of the side: 1.8 at 24 points, never under 1.
    const double stroke = std::max(1.0, s * 0.075);
    // Inset by half a stroke so the outline's outer edge stays inside the box; the card is 76% of
    // the side tall, centred vertically.
    const QRectF card(box.left() + stroke / 2, box.center().y() - s * 0.38, s - stroke, s * 0.76);
    p.setPen(linePen(colour, stroke));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(card, s * 0.14, s * 0.14);
    for (int i = 0; i < 3; ++i) {
        // Rows at 29%, 50% and 71% of the card's height.
        const double y = card.top() + card.height() * (0.29 + 0.21 * i);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(QPointF(card.left() + card.width() * 0.22, y), stroke * 0.75, stroke * 0.75);
        p.setPen(linePen(colour, stroke * 0.9));
        p.drawLine(QPointF(card.left() + card.width() * 0.36, y), QPointF(card.right() - card.width() * 0.18, y));
    }
}

// A card standing in front of a second one turned a little behind it.
void rectangleOnRectangleAngled(QPainter& p, const QRectF& box, const QColor& colour)
{
    const double s = box.width();
    const double stroke = std::max(1.0, s * 0.075);
    const QRectF front(box.left() + s * 0.04, box.top() + s * 0.34, s * 0.72, s * 0.54);
    const double radius = s * 0.09;
    QPainterPath back;
    // Built around the origin so the rotation turns it about its own centre before the translation
    // moves it into place.
    back.addRoundedRect(QRectF(-s * 0.34, -s * 0.25, s * 0.68, s * 0.5), radius, radius);
    QTransform turn;
    turn.translate(box.left() + s * 0.56, box.top() + s * 0.4);
    turn.rotate(-14);
    back = turn.map(back);
    // The hidden part of the back card is left out rather than painted over, so the symbol
    // sits on whatever is beneath it.
    QPainterPath visible;
    // A region grown by a whole side on every edge, so only the area around the front card is cut
    // out of the back one.
    visible.addRect(box.adjusted(-s, -s, s, s));
    QPainterPath frontArea;
    // Grown by one and a half strokes to leave a gap between the two outlines.
    frontArea.addRoundedRect(front.adjusted(-stroke * 1.5, -stroke * 1.5, stroke * 1.5, stroke * 1.5), radius, radius);
    // The clip is scoped to the back card; restore lifts it before the front card is drawn.
    p.save();
    p.setClipPath(visible.subtracted(frontArea));
    p.setPen(linePen(colour, stroke));
    p.setBrush(Qt::NoBrush);
    p.drawPath(back);
    p.restore();
    p.setPen(linePen(colour, stroke));
    p.drawRoundedRect(front, radius, radius);
}

// A stopwatch face: a dial with a crown and one hand.
void timer(QPainter& p, const QRectF& box, const QColor& colour)
{
    const double s = box.width();
    const double stroke = std::max(1.1, s * 0.1);
    // The dial sits below the middle to leave room for the crown at the top.
    const QPointF centre(box.center().x(), box.top() + s * 0.56);
    const double r = s * 0.4;
    p.setPen(linePen(colour, stroke));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, r, r);
    const double crownY = box.top() + s * 0.04;
    p.drawLine(QPointF(centre.x() - s * 0.13, crownY), QPointF(centre.x() + s * 0.13, crownY));
    // The stem joins the crown to the top of the dial.
    p.drawLine(QPointF(centre.x(), crownY), QPointF(centre.x(), centre.y() - r));
    // The hand points up and to the right from the centre.
    p.drawLine(centre, QPointF(centre.x() + r * 0.45, centre.y() - r * 0.5));
}

void circle(QPainter& p, const QRectF& box, const QColor& colour, bool filled)
{
    // Both forms are 78% of the box wide.
    const double d = box.width() * 0.78;
    const QRectF dot(box.center().x() - d / 2, box.center().y() - d / 2, d, d);
    if (filled) {
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(dot);
        return;
    }
    const double stroke = std::max(1.0, box.width() * 0.14);
    p.setPen(QPen(colour, stroke));
    p.setBrush(Qt::NoBrush);
    // Shrunk by half a stroke so the outline's outer edge matches the filled dot's size.
    p.drawEllipse(dot.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2));
}

// A pole with a chequered flag.
void flagCheckered(QPainter& p, const QRectF& box, const QColor& colour)
{
    const double s = box.width();
    const double stroke = std::max(1.0, s * 0.1);
    const double poleX = box.left() + s * 0.16;
    p.setPen(linePen(colour, stroke));
    p.drawLine(QPointF(poleX, box.top() + s * 0.06), QPointF(poleX, box.bottom() - s * 0.02));
    const QRectF flag(poleX, box.top() + s * 0.08, s * 0.74, s * 0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    const double cellW = flag.width() / 3, cellH = flag.height() / 2;
    for (int row = 0; row < 2; ++row) {
        for (int col = 0; col < 3; ++col) {
            // Fills cells where row plus column is even: the first and third of the top row and
            // the middle of the bottom one.
            if ((row + col) % 2 == 0)
                p.drawRect(QRectF(flag.left() + col * cellW, flag.top() + row * cellH, cellW, cellH));
        }
    }
    p.setPen(linePen(colour, stroke * 0.7));
    p.setBrush(Qt::NoBrush);
    p.drawRect(flag);
}

// A line going down, then turning right into an arrowhead.
void arrowTurnDownRight(QPainter& p, const QRectF& box, const QColor& colour)
{
    const double s = box.width();
    const double stroke = std::max(1.0, s * 0.1);
    const double x = box.left() + s * 0.2;
    const double y = box.top() + s * 0.62;
    const double bend = s * 0.2;
    QPainterPath path;
    path.moveTo(x, box.top() + s * 0.1);
    // Straight down to one bend's length above the turn, then a quadratic curve into the
    // horizontal line.
    path.lineTo(x, y - bend);
    path.quadTo(x, y, x + bend, y);
    path.lineTo(box.right() - s * 0.08, y);
    QPainterPath head;
    // The head is an open chevron ending at the line's end, 0.24 of the side above and below it.
    head.moveTo(box.right() - s * 0.32, y - s * 0.24);
    head.lineTo(box.right() - s * 0.08, y);
    head.lineTo(box.right() - s * 0.32, y + s * 0.24);
    p.setPen(linePen(colour, stroke));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.drawPath(head);
}

} // namespace

void drawCueSymbol(QPainter& painter, CueSymbol symbol, QPointF centre, double side, const QColor& colour)
{
    const QRectF box(centre.x() - side / 2, centre.y() - side / 2, side, side);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    switch (symbol) {
    case CueSymbol::listBulletRectangle:
        listBulletRectangle(painter, box, colour);
        break;
    case CueSymbol::rectangleOnRectangleAngled:
        rectangleOnRectangleAngled(painter, box, colour);
        break;
    case CueSymbol::timer:
        timer(painter, box, colour);
        break;
    case CueSymbol::circleFill:
        circle(painter, box, colour, true);
        break;
    case CueSymbol::circle:
        circle(painter, box, colour, false);
        break;
    case CueSymbol::flagCheckered:
        flagCheckered(painter, box, colour);
        break;
    case CueSymbol::arrowTurnDownRight:
        arrowTurnDownRight(painter, box, colour);
        break;
    }
    painter.restore();
}

} // namespace tavilo
