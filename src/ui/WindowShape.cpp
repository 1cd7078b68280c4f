/*
 * Masks a window to its outline's polygon unless a compositor runs.
 */
#include "WindowShape.h"

#include "platform/x11/X11Compositing.h"

#include <QGuiApplication>
#include <QRegion>
#include <QWidget>

namespace tavilo {

bool compositingManagerRunning()
{
    // Static, so the X11 query runs only on the first call; any platform but xcb counts as
    // composited.
    static const bool composited = QGuiApplication::platformName() != QStringLiteral("xcb") || x11CompositorRunning();
    return composited;
}

void cutShapeWithoutCompositor(QWidget& window, const QPainterPath& outline)
{
    if (compositingManagerRunning())
        return;
    window.setMask(QRegion(outline.toFillPolygon().toPolygon()));
}

} // namespace tavilo
