/*
 * Builds the interface fonts from the system's general font or a widget's font, setting size,
 * weight and, for the system one, upright style.
 */
#include "UiFont.h"

#include <QWidget>

#include <QFontDatabase>

#include <algorithm>
#include <cmath>

namespace tavilo {

QFont systemUiFont(double points, QFont::Weight weight)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // Points are logical pixels here, so the size is set in pixels, rounded and at least 1: 9.4
    // gives 9, 0.3 gives 1.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(points))));
    font.setWeight(weight);
    font.setStyle(QFont::StyleNormal);
    return font;
}

QFont roundedUiFont(double points, QFont::Weight weight)
{
    return systemUiFont(points, weight);
}

QFont scaledFont(const QWidget* widget, double factor, QFont::Weight weight)
{
    QFont font = widget->font();
    font.setPointSizeF(font.pointSizeF() * factor);
    font.setWeight(weight);
    return font;
}

} // namespace tavilo
