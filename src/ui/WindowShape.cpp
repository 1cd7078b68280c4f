#include "WindowShape.h"

#include "platform/x11/X11Compositing.h"

#include <QGuiApplication>
#include <QRegion>
#include <QWidget>

namespace tavilo {

void cutShapeWithoutCompositor(QWidget& window, const QPainterPath& outline)
{
    static const bool composited = QGuiApplication::platformName() != QStringLiteral("xcb") || x11CompositorRunning();
    if (composited)
        return;
    window.setMask(QRegion(outline.toFillPolygon().toPolygon()));
}

} // namespace tavilo
