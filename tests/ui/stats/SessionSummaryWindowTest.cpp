// The run summary card offscreen, driven by the delegate's summary on virtual time.

#include "ui/stats/SessionSummaryWindow.h"

#include "PanelWorld.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

using namespace tavilo;
using namespace std::chrono_literals;

namespace {

// A run lasting the given seconds. With 3725 s it reads 1:02:05, that is 1 h 2 min 5 s. The test
// expects 152.7 words a minute to read 152 and a completion of 0.999 to read 99%, so both are cut
// down, not rounded.
RehearsalSession run(double seconds)
{
    RehearsalSession session;
    session.scriptTitle = "Keynote";
    session.duration = seconds;
    session.words = 420;
    session.avgWordsPerMin = 152.7;
    session.completion = 0.999;
    return session;
}

// Exact text match on any label, whether shown or not.
bool shows(const QWidget& window, const QString& text)
{
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        if (label->text() == text)
            return true;
    }
    return false;
}

// Launches the app and switches on both statistics and the summary, so a recorded run opens the
// card.
class SummaryWindowTest : public PanelWorld {
protected:
    SummaryWindowTest()
    {
        app.applicationDidFinishLaunching();
        app.model().statsEnabled = true;
        app.model().showSessionSummary = true;
    }
    SessionSummaryWindow card { app };
};

} // namespace

TEST_F(SummaryWindowTest, ARecordedRunShowsCentredAndANewerOneReplacesIt)
{
    notifications.post(StatsManager::kDidRecordSessionNotification, run(3725));
    ASSERT_TRUE(card.isVisible());
    EXPECT_TRUE(shows(card, "1:02:05"));
    EXPECT_TRUE(shows(card, "152"));
    EXPECT_TRUE(shows(card, "99%"));
    // The card is centred on the primary screen.
    EXPECT_EQ(card.geometry().center(), QGuiApplication::primaryScreen()->geometry().center());

    loop.advance(5s);
    notifications.post(StatsManager::kDidRecordSessionNotification, run(75));
    EXPECT_TRUE(shows(card, "1:15"));
    EXPECT_FALSE(shows(card, "1:02:05"));
    // Gone 7 s after the newer run, not the first.
    loop.advance(6s);
    EXPECT_TRUE(card.isVisible());
    loop.advance(1s);
    EXPECT_FALSE(card.isVisible());
}

TEST_F(SummaryWindowTest, ReturnAndTheButtonDismissAtOnce)
{
    notifications.post(StatsManager::kDidRecordSessionNotification, run(60));
    ASSERT_TRUE(card.isVisible());
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&card, &press);
    EXPECT_FALSE(card.isVisible());

    notifications.post(StatsManager::kDidRecordSessionNotification, run(60));
    ASSERT_TRUE(card.isVisible());
    card.dismissButton()->click();
    EXPECT_FALSE(card.isVisible());
}

TEST_F(SummaryWindowTest, NothingShowsWhenTheSummaryIsSwitchedOff)
{
    // Statistics stay on; the summary switch alone keeps the card from opening.
    app.model().showSessionSummary = false;
    notifications.post(StatsManager::kDidRecordSessionNotification, run(60));
    EXPECT_FALSE(card.isVisible());
}
