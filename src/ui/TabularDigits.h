#pragma once

#include <QPointF>
#include <QString>

class QFontMetricsF;
class QPainter;

namespace tavilo {

// Digits set in cells of one width, so a count or a clock does not shift as it changes (the
// interface fonts' own figures are not reliably tabular, and Qt 6.4 cannot ask for the feature).
double tabularWidth(const QString& text, const QFontMetricsF& metrics);
void drawTabular(QPainter& painter, QPointF baseline, const QString& text, const QFontMetricsF& metrics);

} // namespace tavilo
