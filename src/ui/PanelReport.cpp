#include "PanelReport.h"

#include "NotchPanel.h"

#include <QPixmap>
#include <QScreen>

namespace tavilo {

PanelDescriptor describePanel(const NotchPanel& panel)
{
    PanelDescriptor descriptor;
    descriptor.surface = panel.surface() == NotchPanel::Surface::floating ? DisplayMode::floating : DisplayMode::notch;
    descriptor.visible = panel.isVisible();
    // A panel is a top-level window, so its geometry is already in global coordinates.
    const QRect frame = panel.geometry();
    descriptor.frame = { frame.x(), frame.y(), frame.width(), frame.height() };
    if (const QScreen* screen = panel.screen())
        descriptor.screenName = screen->name().toStdString();
    return descriptor;
}

bool savePanelPicture(NotchPanel& panel, const QString& path)
{
    return panel.grab().save(path, "PNG");
}

} // namespace tavilo
