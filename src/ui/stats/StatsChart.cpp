/*
 * Draws a compact chart of recent runs. Each point becomes a completion bar on a 0 to 100% scale
 * shown on the right, and a dot on a pace line scaled from 0 to chartPaceCeiling, shown on the
 * left. setPoints stores the data and labels and hides the widget when there are fewer than two
 * points, because one point makes no line; paintEvent checks the same count again. The legend and
 * caption fill the top text line, the scale labels sit on either side, and the plot takes the rest
 * of the area.
 */
#include "StatsChart.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tavilo {

StatsChart::StatsChart(QWidget* parent)
    : QWidget(parent)
{
    // The chart takes any width it is given but keeps a fixed height of at least 150.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumHeight(150);
}

void StatsChart::setPoints(std::vector<StatsChartPoint> points, QString paceLabel, QString completionLabel, QString caption)
{
    m_points = std::move(points);
    m_paceLabel = std::move(paceLabel);
    m_completionLabel = std::move(completionLabel);
    m_caption = std::move(caption);
    setVisible(m_points.size() >= 2);
    update();
}

void StatsChart::paintEvent(QPaintEvent*)
{
    if (m_points.size() < 2)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colours = palette();
    const QColor text = colours.color(QPalette::WindowText);
    QColor secondary = text;
    secondary.setAlphaF(0.6f);
    QColor grid = text;
    grid.setAlphaF(0.12f);
    const QColor pace = colours.color(QPalette::Highlight);
    QColor completion = pace;
    completion.setAlphaF(0.28f);

    QFont small = font();
    // Labels use 85% of the widget font, never below 7 pt: 10 pt gives 8.5 pt, while 8 pt would
    // give 6.8 and is raised to 7.
    small.setPointSizeF(std::max(7.0, small.pointSizeF() * 0.85));
    painter.setFont(small);
    const QFontMetricsF metrics(small);
    const double line = metrics.height();

    // Legend on top: a dot for the pace line, a block for the completion bars, then the caption.
    double x = 0;
    const double legendY = line * 0.5;
    painter.setPen(Qt::NoPen);
    painter.setBrush(pace);
    painter.drawEllipse(QPointF(x + 4, legendY), 3.5, 3.5);
    painter.setPen(secondary);
    painter.drawText(QPointF(x + 12, legendY + metrics.ascent() / 2 - 1), m_paceLabel);
    // x moves past the dot, the pace label and a 16 px gap, so the completion block and its label
    // follow on the same line.
    x += 12 + metrics.horizontalAdvance(m_paceLabel) + 16;
    painter.setPen(Qt::NoPen);
    painter.setBrush(completion);
    painter.drawRect(QRectF(x, legendY - 4, 8, 8));
    painter.setPen(secondary);
    painter.drawText(QPointF(x + 12, legendY + metrics.ascent() / 2 - 1), m_completionLabel);
    painter.drawText(QRectF(0, 0, width(), line), Qt::AlignRight | Qt::AlignVCenter, m_caption);

    const double ceiling = chartPaceCeiling(m_points);
    // The top pace label is the ceiling cut down to a whole number.
    const QString top = QString::number(static_cast<int>(ceiling));
    // Each side margin is wide enough for its widest scale label plus 6 px.
    const double leftScale = metrics.horizontalAdvance(top) + 6;
    const double rightScale = metrics.horizontalAdvance(QStringLiteral("100%")) + 6;
    // The plot starts 1.6 lines down, below the legend, and leaves 0.6 of a line at the bottom for
    // the half of the bottom labels that hangs below plot.bottom().
    const QRectF plot(leftScale, line * 1.6, width() - leftScale - rightScale, height() - line * 1.6 - line * 0.6);
    // In a widget too small for the labels nothing but the legend is drawn.
    if (plot.width() <= 0 || plot.height() <= 0)
        return;

    // Grid: the bottom, the middle and the top of both scales.
    painter.setPen(QPen(grid, 1));
    for (double f : { 0.0, 0.5, 1.0 })
        painter.drawLine(QPointF(plot.left(), plot.bottom() - plot.height() * f), QPointF(plot.right(), plot.bottom() - plot.height() * f));
    painter.setPen(secondary);
    painter.drawText(QRectF(0, plot.top() - line / 2, leftScale - 4, line), Qt::AlignRight | Qt::AlignVCenter, top);
    painter.drawText(QRectF(0, plot.bottom() - line / 2, leftScale - 4, line), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("0"));
    painter.drawText(QRectF(plot.right() + 4, plot.top() - line / 2, rightScale, line), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("100%"));
    painter.drawText(QRectF(plot.right() + 4, plot.bottom() - line / 2, rightScale, line), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("0%"));

    // Each point gets an equal slot with its bar and dot centred in it: 4 points across 200 px
    // give slots of 50 and centres at 25, 75, 125 and 175.
    const double slot = plot.width() / static_cast<double>(m_points.size());
    painter.setPen(Qt::NoPen);
    painter.setBrush(completion);
    for (size_t i = 0; i < m_points.size(); ++i) {
        const double h = plot.height() * std::clamp(m_points[i].completion, 0.0, 1.0);
        // A bar is 60% of its slot and at least 2 px wide: a 50 px slot gives a 30 px bar.
        const double barWidth = std::max(2.0, slot * 0.6);
        painter.drawRoundedRect(QRectF(plot.left() + slot * (i + 0.5) - barWidth / 2, plot.bottom() - h, barWidth, h), 1.5, 1.5);
    }

    QPainterPath path;
    std::vector<QPointF> dots;
    for (size_t i = 0; i < m_points.size(); ++i) {
        // Pace is a fraction of the ceiling, pinned to the plot: 150 words per minute under a 200
        // ceiling sits at 0.75 of the height, and anything above the ceiling sits on the top line.
        const double value = std::clamp(m_points[i].wordsPerMinute / ceiling, 0.0, 1.0);
        const QPointF p(plot.left() + slot * (i + 0.5), plot.bottom() - plot.height() * value);
        dots.push_back(p);
        if (i == 0)
            path.moveTo(p);
        else
            path.lineTo(p);
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(pace, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(path);
    painter.setPen(Qt::NoPen);
    painter.setBrush(pace);
    for (const QPointF& p : dots)
        painter.drawEllipse(p, 2.8, 2.8);
}

} // namespace tavilo
