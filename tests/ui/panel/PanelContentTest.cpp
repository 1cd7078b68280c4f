// The two prompter panels offscreen: content follows the model, and only a shown panel has any.

#include "app/AppDelegate.h"
#include "base/ManualLoop.h"
#include "ui/NotchPanel.h"

#include "OffscreenQt.h"
#include "TempDir.h"

#include <gtest/gtest.h>

using namespace tavilo;

namespace {

class PanelContentTest : public OffscreenQtTest {
protected:
    TempDir home;
    ManualLoop loop;
    PreferencesStore store;
    NotificationCenter notifications;
    AppDelegate app { loop, store, notifications, AppPaths::underRoot(home.path()) };
    NotchPanel notch { app, NotchPanel::Surface::notch };
    NotchPanel floating { app, NotchPanel::Surface::floating };
};

} // namespace

TEST_F(PanelContentTest, ContentFollowsTheModelInItsOrder)
{
    PrompterModel& model = app.model();
    model.script = "Plain words to read.";
    notch.show();
    EXPECT_EQ(notch.content(), NotchPanel::Content::scrolling);
    model.miniPrompterEnabled = true;
    EXPECT_EQ(notch.content(), NotchPanel::Content::miniPrompter);
    model.miniPrompterEnabled = false;
    model.script = "# Only an outline\n> a point";
    EXPECT_EQ(notch.content(), NotchPanel::Content::cueEnterHint);
    model.enterCue();
    EXPECT_EQ(notch.content(), NotchPanel::Content::cueCard);
    EXPECT_GE(notch.height(), 300); // the cue height
}

TEST_F(PanelContentTest, AHiddenPanelKeepsNoContentSoOnlyTheShownOneScrolls)
{
    PrompterModel& model = app.model();
    model.script = "Plain words to read.";
    model.miniPrompterEnabled = true;
    notch.show();
    floating.show();
    // The floating panel never shows the mini prompter.
    EXPECT_EQ(floating.content(), NotchPanel::Content::scrolling);
    notch.hide();
    EXPECT_EQ(notch.content(), NotchPanel::Content::none);
    model.miniPrompterEnabled = false; // a change while hidden builds nothing
    EXPECT_EQ(notch.content(), NotchPanel::Content::none);
    notch.show();
    EXPECT_EQ(notch.content(), NotchPanel::Content::scrolling);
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
