/*
 * Measures and draws text whose digits each take one fixed cell, the widest advance among '0' to
 * '9', while every other character keeps its own advance; tabularWidth gives the width drawTabular
 * fills for the same text and metrics.
 */
#include "TabularDigits.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace tavilo {

namespace {

double digitCell(const QFontMetricsF& metrics)
{
    // Scans all ten ASCII digits, so the cell is never narrower than any one of them.
    double widest = 0;
    for (char c = '0'; c <= '9'; ++c)
        widest = std::max(widest, metrics.horizontalAdvance(QChar(c)));
    return widest;
}

} // namespace

double tabularWidth(const QString& text, const QFontMetricsF& metrics)
{
    const double cell = digitCell(metrics);
    double width = 0;
    for (QChar c : text)
        width += c.isDigit() ? cell : metrics.horizontalAdvance(c);
    return width;
}

void drawTabular(QPainter& painter, QPointF baseline, const QString& text, const QFontMetricsF& metrics)
{
    const double cell = digitCell(metrics);
    double x = baseline.x();
    // Runs of non-digits go out whole, so their own spacing and shaping stay as the font has them.
    qsizetype runStart = 0;
    auto flushRun = [&](qsizetype end) {
        if (end > runStart) {
            const QString run = text.mid(runStart, end - runStart);
            painter.drawText(QPointF(x, baseline.y()), run);
            x += metrics.horizontalAdvance(run);
        }
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!c.isDigit())
            continue;
        flushRun(i);
        // A digit narrower than the cell is centred in it: with a cell of 8 and an advance of 6 it
        // starts 1 point in.
        painter.drawText(QPointF(x + (cell - metrics.horizontalAdvance(c)) / 2, baseline.y()), QString(c));
        x += cell;
        runStart = i + 1;
    }
    flushRun(text.size());
}

} // namespace tavilo
