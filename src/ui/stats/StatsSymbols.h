#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace tavilo {

// The statistics views' symbols, drawn so they read in light and dark palettes at any scale.
// A seal with a check mark: a run was recorded.
void drawCheckSeal(QPainter& painter, const QRectF& rect, const QColor& color);
// A filled circle with a check mark: the run reached the end.
void drawCheckCircle(QPainter& painter, const QRectF& rect, const QColor& color);
// Three bars over an axis: no records yet.
void drawBarChart(QPainter& painter, const QRectF& rect, const QColor& color);

// The green of the check marks, a shade that reads on light and dark backgrounds.
inline const QColor kSuccessGreen { 52, 168, 83 };

} // namespace tavilo
