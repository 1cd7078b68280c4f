/*
 * Draws the editor's plus, minus and broadcast marks with QPainter. editorSymbol prefers the icon
 * theme's list-add or list-remove icon. Otherwise it paints its own pixmaps in the palette's
 * button-text colours, one for the enabled and one for the disabled state at each of two sizes.
 * drawBroadcastSymbol paints straight onto a given painter and restores its state afterwards.
 */
#include "EditorSymbols.h"

#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>

#include <algorithm>

namespace tavilo {

namespace {

QPixmap drawn(EditorSymbol symbol, const QColor& colour, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The stroke is an eighth of the pixmap, 2 px at 16 and 4 px at 32; the lines run from 22% to
    // 78% of the side.
    QPen pen(colour, size / 8.0, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    const double inset = size * 0.22;
    const double middle = size / 2.0;
    painter.drawLine(QPointF(inset, middle), QPointF(size - inset, middle));
    if (symbol == EditorSymbol::add)
        painter.drawLine(QPointF(middle, inset), QPointF(middle, size - inset));
    return pixmap;
}

} // namespace

QIcon editorSymbol(EditorSymbol symbol, const QPalette& palette)
{
    const QString themed = symbol == EditorSymbol::add ? QStringLiteral("list-add") : QStringLiteral("list-remove");
    if (QIcon::hasThemeIcon(themed))
        return QIcon::fromTheme(themed);
    QIcon icon;
    for (int size : { 16, 32 }) {
        icon.addPixmap(drawn(symbol, palette.color(QPalette::Active, QPalette::ButtonText), size), QIcon::Normal);
        icon.addPixmap(drawn(symbol, palette.color(QPalette::Disabled, QPalette::ButtonText), size), QIcon::Disabled);
    }
    return icon;
}

void drawBroadcastSymbol(QPainter& painter, const QRectF& box, const QColor& colour)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(box.width(), box.height());
    const QPointF centre = box.center();
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(centre, side * 0.11, side * 0.11);
    QPen pen(colour, std::max(1.0, side / 12.0), Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Two arcs on each side, 50° wide, around the dot.
    for (double radius : { side * 0.27, side * 0.44 }) {
        const QRectF ring(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock: −25°
        // to 25° is the right arc, 155° to 205° the left.
        painter.drawArc(ring, -25 * 16, 50 * 16);
        painter.drawArc(ring, 155 * 16, 50 * 16);
    }
    painter.restore();
}

} // namespace tavilo
