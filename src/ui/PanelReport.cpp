#include "PanelReport.h"

#include "PanelWindow.h"

#include <QPixmap>
#include <QScreen>

namespace tavilo {

PanelDescriptor describePanel(const PanelWindow& panel)
{
    PanelDescriptor descriptor;
    descriptor.surface = panel.surface() == PanelSurface::floating ? DisplayMode::floating : DisplayMode::notch;
    descriptor.visible = panel.isVisible();
    // A panel is a top-level window, so its geometry is already in global coordinates.
    const QRect frame = panel.geometry();
    descriptor.frame = { frame.x(), frame.y(), frame.width(), frame.height() };
    if (const QScreen* screen = panel.screen())
        descriptor.screenName = screen->name().toStdString();
    return descriptor;
}

bool savePanelPicture(PanelWindow& panel, const QString& path)
{
    return panel.grab().save(path, "PNG");
}

} // namespace tavilo
