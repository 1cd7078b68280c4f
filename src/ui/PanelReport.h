#pragma once

#include "app/StateReport.h"

#include <QString>

namespace tavilo {

class PanelWindow;

// What a panel tells the outside about itself: where it is for the state report, and a picture.
PanelDescriptor describePanel(const PanelWindow& panel);
// Saves a PNG of the panel as it is drawn now, shown or not; false when the file cannot be written.
bool savePanelPicture(PanelWindow& panel, const QString& path);

} // namespace tavilo
