#pragma once

#include "stats/StatsViewContent.h"

#include <QWidget>

#include <vector>

namespace tavilo {

// Pace and completion of the last runs, oldest to newest: completion as pale bars against its
// 0–100 % scale on the right, pace as a line with dots against its own scale on the left.
// Drawn in the window's palette, so it reads in light and dark themes.
class StatsChart final : public QWidget {
public:
    explicit StatsChart(QWidget* parent = nullptr);

    void setPoints(std::vector<StatsChartPoint> points, QString paceLabel, QString completionLabel, QString caption);
    QSize sizeHint() const override { return { 400, 150 }; }
    QSize minimumSizeHint() const override { return { 200, 120 }; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<StatsChartPoint> m_points;
    QString m_paceLabel;
    QString m_completionLabel;
    QString m_caption;
};

} // namespace tavilo
