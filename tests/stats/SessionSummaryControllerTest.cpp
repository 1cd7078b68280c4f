/*
 * Tests SessionSummaryController, which shows a recorded rehearsal session and hides it on a
 * timer. It shows only while both statsEnabled and showSessionSummary are on. A newer show
 * replaces the current session and restarts a seven-second countdown on the manual loop, and
 * dismiss hides the summary at once and drops that countdown. Recorded-session notifications show
 * their session only when they carry a RehearsalSession object.
 */
#include "core/ModelWorld.h"
#include "stats/SessionSummaryController.h"
#include "stats/StatsManager.h"

#include <gtest/gtest.h>

using namespace tavilo;
using namespace std::chrono_literals;

namespace {

// Puts the controller on ModelWorld's loop and model, so tests can flip model flags and advance
// time.
struct SummaryWorld : ModelWorld {
    SessionSummaryController summary { loop, model };

    // visible() and session() return observable values that are read by calling them. This gives
    // nullopt while the summary is hidden.
    std::optional<std::string> shownTitle() const
    {
        if (!summary.visible()())
            return std::nullopt;
        return summary.session()()->scriptTitle;
    }
};

RehearsalSession sessionTitled(std::string title)
{
    RehearsalSession s;
    s.id = Uuid::create();
    s.scriptTitle = std::move(title);
    s.duration = 30;
    return s;
}

} // namespace

TEST(SessionSummaryController, ShowsOnlyWhenStatisticsAndTheSummaryAreBothOn)
{
    const struct {
        bool statsEnabled;
        bool showSummary;
        bool shown;
    } cases[] = { { true, true, true }, { true, false, false }, { false, true, false }, { false, false, false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.statsEnabled << c.showSummary);
        SummaryWorld w;
        w.model.statsEnabled = c.statsEnabled;
        w.model.showSessionSummary = c.showSummary;
        w.summary.show(sessionTitled("Keynote"));
        EXPECT_EQ(w.summary.visible()(), c.shown);
        EXPECT_EQ(w.summary.session()().has_value(), c.shown);
    }
}

TEST(SessionSummaryController, ANewerSessionReplacesTheShownOneAndGoesSevenSecondsAfterIt)
{
    SummaryWorld w;
    std::vector<bool> visibility;
    // Records every change of visibility. The expected {true, false} shows that a second show
    // while already visible fires no change.
    Subscription watch = w.summary.visible().observeChanges([&](bool v) { visibility.push_back(v); });
    w.summary.show(sessionTitled("first"));
    w.loop.advance(5s);
    w.summary.show(sessionTitled("second"));
    EXPECT_EQ(w.shownTitle(), "second");
    // The countdown runs from the second show, so 6.999 s after it the summary is still up, and at
    // exactly 7 s it is gone.
    w.loop.advance(6999ms);
    EXPECT_EQ(w.shownTitle(), "second");
    w.loop.advance(1ms);
    EXPECT_EQ(w.shownTitle(), std::nullopt);
    EXPECT_EQ(visibility, (std::vector { true, false }));
}

TEST(SessionSummaryController, DismissHidesAtOnceAndTheNextSummaryGetsItsFullTime)
{
    SummaryWorld w;
    w.summary.show(sessionTitled("first"));
    w.loop.advance(3s);
    w.summary.dismiss();
    EXPECT_EQ(w.shownTitle(), std::nullopt);
    w.summary.show(sessionTitled("second"));
    w.loop.advance(6s); // the first summary's countdown would have ended here
    EXPECT_EQ(w.shownTitle(), "second");
    w.loop.advance(1s);
    EXPECT_EQ(w.shownTitle(), std::nullopt);
}

TEST(SessionSummaryController, RecordedSessionNotificationsShowTheirSessionAndOthersAreIgnored)
{
    SummaryWorld w;
    Subscription observing = w.summary.observeRecordedSessions(w.notifications);
    // A post with no object, and one whose object is a string, are both ignored without showing
    // anything.
    w.notifications.post(StatsManager::kDidRecordSessionNotification);
    w.notifications.post(StatsManager::kDidRecordSessionNotification, std::string("not a session"));
    EXPECT_FALSE(w.summary.visible()());
    w.notifications.post(StatsManager::kDidRecordSessionNotification, sessionTitled("Keynote"));
    EXPECT_EQ(w.shownTitle(), "Keynote");
}
