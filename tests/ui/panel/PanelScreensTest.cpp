// The notch panel on two screens side by side (the offscreen platform's layout from
// fixtures/two-screens.json): it follows selectedScreenID while the application runs.

#include "app/AppDelegate.h"
#include "base/ManualLoop.h"
#include "desktop/ScreenPlacement.h"
#include "ui/NotchPanel.h"

#include "PanelWorld.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

using namespace tavilo;

namespace {

class PanelScreensTest : public PanelWorld {
protected:
    // The delegate's wiring re-places the panel.
    PanelScreensTest() { app.applicationDidFinishLaunching(); }
    NotchPanel notch { app };
};

} // namespace

TEST_F(PanelScreensTest, TheNotchPanelMovesWhenTheChosenScreenChanges)
{
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    PrompterModel& model = app.model();
    notch.place();
    // Automatic: the built-in screen, though it is listed second.
    EXPECT_EQ(notch.geometry(), QRect(1920 + 720 - 300, 0, 600, 150));
    model.selectedScreenID = screenIdForName("HDMI-1");
    EXPECT_EQ(notch.geometry(), QRect(960 - 300, 0, 600, 150));
    // A screen that is not attached: back to the automatic choice.
    model.selectedScreenID = screenIdForName("DP-3");
    EXPECT_EQ(notch.geometry().x(), 1920 + 720 - 300);
}
