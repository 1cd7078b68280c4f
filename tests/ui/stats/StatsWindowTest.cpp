// The statistics window offscreen: what it shows follows the store, and clearing asks first.

#include "ui/stats/StatsWindow.h"

#include "PanelWorld.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>

using namespace tavilo;

namespace {

// Runs one minute apart, so a higher minute means a newer run. A completion of 1 or more counts as
// having reached the end.
RehearsalSession run(int minute, double completion)
{
    RehearsalSession session;
    session.id = Uuid::create();
    session.scriptTitle = "Run " + std::to_string(minute);
    session.startedAt = Date::fromUnixSeconds(1.7e9 + minute * 60.0);
    session.duration = 125;
    session.words = 300;
    session.avgWordsPerMin = 144;
    session.completion = completion;
    session.reachedEnd = completion >= 1;
    return session;
}

// Whether some label of the window reads `text`.
bool shows(const QWidget& window, const std::string& text)
{
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        // Unlike the summary test's helper, a label counts only if it would be shown.
        if (label->text() == QString::fromStdString(text) && label->isVisibleTo(&window))
            return true;
    }
    return false;
}

class StatsWindowTest : public PanelWorld {
protected:
    // Records runs 0 … count - 1, the last one newest.
    void record(int count)
    {
        // Odd runs complete and even runs stop halfway, so the records mix both.
        for (int i = 0; i < count; ++i)
            app.statsStore().record(run(i, i % 2 ? 1.0 : 0.5));
    }
};

} // namespace

TEST_F(StatsWindowTest, FollowsTheStoreFromEmptyToManyRuns)
{
    StatsWindow window(app);
    window.open();
    const auto& texts = app.localization();
    EXPECT_TRUE(window.content().isEmpty);
    EXPECT_TRUE(shows(window, texts.text(LK::statsEmpty)));
    EXPECT_FALSE(window.chartShown());

    // A run recorded while the window is open shows at once; one run draws no chart.
    app.statsStore().record(run(1, 1.0));
    EXPECT_FALSE(shows(window, texts.text(LK::statsEmpty)));
    EXPECT_TRUE(shows(window, "Run 1"));
    EXPECT_FALSE(window.chartShown());

    app.statsStore().clear();
    record(45);
    // Of the 45 runs only the newest 30, Run 15 to Run 44, are listed. The count 45 still shows
    // the full total.
    EXPECT_EQ(window.content().recent.size(), 30u);
    EXPECT_TRUE(shows(window, "45"));
    EXPECT_TRUE(shows(window, "Run 44"));
    EXPECT_FALSE(shows(window, "Run 14")); // older than the newest thirty
    EXPECT_TRUE(window.chartShown());
}

TEST_F(StatsWindowTest, ClearingAsksAndOnlyAYesEmptiesTheRecords)
{
    record(3);
    StatsWindow window(app);
    window.open();
    // An injected confirmation replaces the question, so no dialog has to be answered. Cancel must
    // leave all three runs.
    window.setClearConfirmation([] { return ClearConfirmation::cancel; });
    window.clearAfterConfirmation();
    EXPECT_EQ(app.statsStore().sessions()().size(), 3u);
    window.setClearConfirmation([] { return ClearConfirmation::clear; });
    window.clearAfterConfirmation();
    EXPECT_TRUE(app.statsStore().sessions()().empty());
    // Once emptied, the window goes back to its empty-state text.
    EXPECT_TRUE(shows(window, app.localization().text(LK::statsEmpty)));
}

TEST_F(StatsWindowTest, KeepsItsFrameAndFollowsTheLanguage)
{
    {
        StatsWindow window(app);
        window.open();
        window.setGeometry(120, 90, 600, 640);
    }
    StatsWindow again(app);
    EXPECT_EQ(again.geometry(), QRect(120, 90, 600, 640));
    // The title follows language changes made after construction, in both directions.
    app.localization().setLanguage(AppLanguage::en);
    EXPECT_EQ(again.windowTitle().toStdString(), "Tavilo · Rehearsal Stats");
    app.localization().setLanguage(AppLanguage::zhHans);
    EXPECT_EQ(again.windowTitle().toStdString(), "澜屿 · 排练统计");
}
