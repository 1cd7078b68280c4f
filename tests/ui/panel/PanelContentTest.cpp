// The two prompter panels offscreen: content follows the model, and only a shown panel has any.

#include "app/AppDelegate.h"
#include "base/ManualLoop.h"
#include "ui/FloatingPanel.h"
#include "ui/NotchPanel.h"
#include "ui/PanelContentHost.h"

#include "PanelWorld.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QWheelEvent>

using namespace tavilo;

namespace {

class PanelContentTest : public PanelWorld {
protected:
    NotchPanel notch { app };
    FloatingPanel floating { app };
};

} // namespace

TEST_F(PanelContentTest, ContentFollowsTheModelInItsOrder)
{
    PrompterModel& model = app.model();
    model.script = "Plain words to read.";
    notch.show();
    EXPECT_EQ(notch.content(), PanelContent::scrolling);
    model.miniPrompterEnabled = true;
    EXPECT_EQ(notch.content(), PanelContent::miniPrompter);
    model.miniPrompterEnabled = false;
    model.script = "# Only an outline\n> a point";
    EXPECT_EQ(notch.content(), PanelContent::cueEnterHint);
    model.enterCue();
    EXPECT_EQ(notch.content(), PanelContent::cueCard);
    // The shown panel glides to the cue height.
    ASSERT_TRUE(notch.placedFrame());
    EXPECT_GE(notch.placedFrame()->height, 300);
    EXPECT_LT(notch.height(), 300);
    QElapsedTimer clock;
    clock.start();
    while (notch.height() != notch.placedFrame()->height && clock.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(notch.height(), notch.placedFrame()->height);
}

TEST_F(PanelContentTest, AHiddenPanelKeepsNoContentSoOnlyTheShownOneScrolls)
{
    PrompterModel& model = app.model();
    model.script = "Plain words to read.";
    model.miniPrompterEnabled = true;
    notch.show();
    floating.show();
    // The floating panel never shows the mini prompter.
    EXPECT_EQ(floating.content(), PanelContent::scrolling);
    notch.hide();
    EXPECT_EQ(notch.content(), PanelContent::none);
    model.miniPrompterEnabled = false; // a change while hidden builds nothing
    EXPECT_EQ(notch.content(), PanelContent::none);
    notch.show();
    EXPECT_EQ(notch.content(), PanelContent::scrolling);
}

TEST_F(PanelContentTest, AdaptiveFontOnTheFloatingPanelFollowsItsWidth)
{
    PrompterModel& model = app.model();
    floating.show();
    floating.resize(1220, 728);
    EXPECT_DOUBLE_EQ(floating.contentFontSize(), 61);
    floating.resize(2000, 728);
    EXPECT_DOUBLE_EQ(floating.contentFontSize(), 64);
    model.adaptiveFontSize = false;
    EXPECT_DOUBLE_EQ(floating.contentFontSize(), model.fontSize());
    EXPECT_DOUBLE_EQ(notch.contentFontSize(), model.fontSize());
}

namespace {

// One scroll event at `local` in the panel, from a touchpad (pixel distances) or a wheel. The
// views over the content pass wheel events on to the host beneath them, which fills the panel;
// an event sent by hand does not travel up, so it goes to the host directly.
void scroll(PanelWindow& panel, QPoint local, QPoint pixels, QPoint angle, Qt::ScrollPhase phase, ulong timestamp)
{
    QWidget& host = panel.host();
    QWheelEvent event(QPointF(host.mapFrom(&panel, local)), QPointF(panel.mapToGlobal(local)), pixels, angle,
        Qt::NoButton, Qt::NoModifier, phase, false);
    event.setTimestamp(timestamp);
    QApplication::sendEvent(&host, &event);
}

} // namespace

TEST_F(PanelContentTest, ScrollingOverTheTextMovesItByHandAndASwipeChangesTheSpeed)
{
    PrompterModel& model = app.model();
    model.script = "Plain words to read.";
    notch.place();
    notch.show();
    ASSERT_EQ(notch.height(), 150);
    const QPoint overText(notch.width() / 2, notch.height() - 30);
    scroll(notch, overText, { 0, -12 }, { 0, -90 }, Qt::ScrollBegin, 1000);
    EXPECT_TRUE(model.manualScrollEnabled());
    EXPECT_EQ(model.manualScrollDeltaPoints(), 12);
    // A wheel notch (120) counts as 10 points; a sideways touchpad swipe of 45 is one step.
    scroll(notch, overText, {}, { 0, 120 }, Qt::NoScrollPhase, 2000);
    EXPECT_EQ(model.manualScrollDeltaPoints(), -10);
    const double speed = model.speedPointsPerSecond();
    scroll(notch, overText, { 45, 0 }, { 360, 0 }, Qt::ScrollBegin, 3000);
    scroll(notch, overText, { 45, 0 }, { 360, 0 }, Qt::ScrollUpdate, 3010);
    EXPECT_EQ(model.speedPointsPerSecond(), speed - 5);
    // Over the controls at the top nothing happens.
    const Uuid token = model.manualScrollToken();
    scroll(notch, QPoint(notch.width() / 2, 10), { 0, -40 }, { 0, -300 }, Qt::ScrollBegin, 4000);
    EXPECT_EQ(model.manualScrollToken(), token);
}
