#pragma once

#include <QPainterPath>

class QWidget;

namespace tavilo {

// With a compositing manager a window's transparent pixels show what lies beneath; without one
// they show black, so a window of another shape than a rectangle cuts `outline` into its own
// shape instead (with hard edges). Does nothing where a compositor runs.
void cutShapeWithoutCompositor(QWidget& window, const QPainterPath& outline);

// Whether transparent pixels show what lies beneath (always, off X11).
bool compositingManagerRunning();

} // namespace tavilo
