#pragma once

#include <QFont>

class QWidget;

namespace tavilo {

// The interface font at a size in points (logical pixels, as all of the prompter's geometry)
// and a weight.
QFont systemUiFont(double points, QFont::Weight weight);

// The rounded design of the interface font. Linux desktops ship no rounded variant of their
// interface font, so this is the interface font itself; the one place to change if they do.
QFont roundedUiFont(double points, QFont::Weight weight);

// The font of a window's text scaled by `factor` (1.6 for a title, 0.8 for a caption), with a
// weight: sizes follow the desktop's own font setting.
QFont scaledFont(const QWidget* widget, double factor, QFont::Weight weight = QFont::Normal);

} // namespace tavilo
