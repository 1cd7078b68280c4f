/*
 * Draws the statistics symbols as painter paths scaled to whatever rectangle the caller passes, so
 * one routine serves every size. Each public function saves the painter, turns on antialiasing,
 * fills its shape in the given colour and restores the painter, so the caller's pen, brush and
 * hints are left as they were. The seal and the circle share one white check stroke whose width is
 * a fraction of the rectangle's width.
 */
#include "StatsSymbols.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace tavilo {

namespace {

// Every point is a fraction of the rectangle, so the mark scales with it: in a 100-pixel square
// the stroke runs from (28, 52) through (44, 68) to (73, 36), measured from the top left. It
// changes pen and brush without restoring them, so it relies on its callers' save and restore.
void drawCheck(QPainter& painter, const QRectF& rect, double strokeRatio)
{
    QPainterPath check;
    check.moveTo(rect.left() + rect.width() * 0.28, rect.top() + rect.height() * 0.52);
    check.lineTo(rect.left() + rect.width() * 0.44, rect.top() + rect.height() * 0.68);
    check.lineTo(rect.left() + rect.width() * 0.73, rect.top() + rect.height() * 0.36);
    painter.setPen(QPen(Qt::white, rect.width() * strokeRatio, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(check);
}

} // namespace

void drawCheckSeal(QPainter& painter, const QRectF& rect, const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // A twelve-pointed rosette with softly scalloped edges.
    QPainterPath seal;
    const QPointF centre = rect.center();
    const double outer = rect.width() / 2;
    const double inner = outer * 0.86;
    // Twenty-four vertices alternate between the outer radius and the inner one at 86 % of it,
    // which gives twelve tips. The loop runs up to i == points, so the last vertex lands on the
    // first at angle 2π and closes the outline.
    constexpr int points = 24;
    for (int i = 0; i <= points; ++i) {
        const double angle = i * 2 * std::numbers::pi / points;
        const double radius = i % 2 == 0 ? outer : inner;
        const QPointF p(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle));
        if (i == 0)
            seal.moveTo(p);
        else
            seal.lineTo(p);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(seal);
    drawCheck(painter, rect, 0.11);
    painter.restore();
}

void drawCheckCircle(QPainter& painter, const QRectF& rect, const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(rect);
    drawCheck(painter, rect, 0.12);
    painter.restore();
}

void drawBarChart(QPainter& painter, const QRectF& rect, const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Every measure is a tenth of the width. For a 34-pixel symbol the unit is 3.4, so the axis
    // pen is 2.72 wide and the bars, each 6.12 wide, start 1.5, 4.1 and 6.7 units from the left;
    // the last one ends at 8.5 units.
    const double unit = rect.width() / 10;
    painter.setPen(QPen(color, unit * 0.8, Qt::SolidLine, Qt::RoundCap));
    const double base = rect.bottom() - unit * 0.5;
    painter.drawLine(QPointF(rect.left() + unit * 0.5, base), QPointF(rect.right() - unit * 0.5, base));
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    const double heights[] = { 0.45, 0.75, 0.3 };
    for (int i = 0; i < 3; ++i) {
        const double x = rect.left() + unit * (1.5 + i * 2.6);
        const double h = (rect.height() - unit * 1.5) * heights[i];
        painter.drawRoundedRect(QRectF(x, base - unit * 0.8 - h, unit * 1.8, h), unit * 0.4, unit * 0.4);
    }
    painter.restore();
}

} // namespace tavilo
