/*
 * Tests the functions that turn StatsStore data into display text. sessionTiles formats one
 * session's duration, words, pace and completion, with or without a pace unit and in the current
 * language. statsViewContent builds an empty state, totals over all runs, at most thirty recent
 * rows newest first, and a chart oldest first that stays empty for a single run. Further tests
 * check that answerClearConfirmation empties the store only when the answer is clear, and that
 * chartPaceCeiling rounds the fastest pace up to a multiple of fifty.
 */
#include "base/DurableFile.h"
#include "base/ManualLoop.h"
#include "stats/StatsStore.h"
#include "stats/StatsViewContent.h"
#include "strings/LocalizationManager.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tavilo;

namespace {

struct ContentWorld {
    TempDir dir;
    ManualLoop loop;
    PreferencesStore preferences;
    NotificationCenter notifications;
    LocalizationManager texts { preferences, notifications };
    StatsStore store { AppPaths::underRoot(dir.path()), loop };

    // English is set so that labels and units match the expected text.
    ContentWorld() { texts.setLanguage(AppLanguage::en); }

    // Runs 1 … n, run n the newest: n minutes long, n words a minute, completion n %.
    void recordRuns(int n)
    {
        for (int i = 1; i <= n; ++i) {
            RehearsalSession s;
            s.id = Uuid::create();
            s.scriptTitle = "Run " + std::to_string(i);
            // Runs start one hour apart, and the even-numbered runs reach the end.
            s.startedAt = Date::fromReferenceSeconds(800000000.0 + i * 3600);
            s.duration = 60.0 * i;
            s.words = i;
            s.avgWordsPerMin = i;
            s.completion = i / 100.0;
            s.reachedEnd = i % 2 == 0;
            store.record(s);
        }
    }
};

RehearsalSession sessionOf(double duration, int64_t words, double pace, double completion)
{
    RehearsalSession s;
    s.duration = duration;
    s.words = words;
    s.avgWordsPerMin = pace;
    s.completion = completion;
    return s;
}

// Keeps only the value text of the four tiles, in order.
std::vector<std::string> values(const std::array<StatsTile, 4>& tiles)
{
    return { tiles[0].value, tiles[1].value, tiles[2].value, tiles[3].value };
}

} // namespace

TEST(StatsViewContent, ValueTextsOfASessionInTheWindowAndTheSummary)
{
    ContentWorld w;
    // 3725 s shows as 1:02:05, and 74.6 s rounds to 1:15. A pace of 152.7 shows as 152 and 0.4 as
    // 0, and completion 0.999 shows as 99%, so pace and percent are cut down, not rounded.
    const struct {
        RehearsalSession session;
        std::vector<std::string> window;
        std::vector<std::string> summary;
    } cases[] = {
        { sessionOf(3725, 412, 152.7, 0.999), { "1:02:05", "412", "152 wpm", "99%" },
            { "1:02:05", "412", "152", "99%" } },
        { sessionOf(74.6, 0, 0.4, 1.0), { "1:15", "0", "0 wpm", "100%" }, { "1:15", "0", "0", "100%" } },
        // 0.29 × 100 is just under 29 in binary.
        { sessionOf(0, 7, 99.99, 0.29), { "0:00", "7", "99 wpm", "29%" }, { "0:00", "7", "99", "29%" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window[0]);
        EXPECT_EQ(values(sessionTiles(c.session, PaceUnit::wordsPerMinute, w.texts)), c.window);
        EXPECT_EQ(values(sessionTiles(c.session, PaceUnit::bare, w.texts)), c.summary);
    }
    const auto labels = sessionTiles(cases[0].session, PaceUnit::bare, w.texts);
    EXPECT_EQ(labels[0].label, "Duration");
    EXPECT_EQ(labels[3].label, "Completion");

    w.texts.setLanguage(AppLanguage::zhHans);
    // In Chinese, the pace label and unit both change.
    EXPECT_EQ(sessionTiles(cases[0].session, PaceUnit::wordsPerMinute, w.texts)[2],
        (StatsTile { "平均语速", "152 字/分" }));
}

TEST(StatsViewContent, EmptyStoreShowsTheEmptyStateAndOneRunNoChart)
{
    ContentWorld w;
    const auto empty = statsViewContent(w.store, w.texts);
    EXPECT_TRUE(empty.isEmpty);
    EXPECT_TRUE(empty.recent.empty());
    EXPECT_TRUE(empty.chart.empty());

    w.recordRuns(1);
    const auto one = statsViewContent(w.store, w.texts);
    EXPECT_FALSE(one.isEmpty);
    EXPECT_EQ(values(one.thisSession), (std::vector<std::string> { "1:00", "1", "1 wpm", "1%" }));
    EXPECT_EQ(one.recent.size(), 1u);
    // One run fills the tiles and one row, but the chart is left empty.
    EXPECT_TRUE(one.chart.empty());
}

TEST(StatsViewContent, FortyFiveRunsShowThirtyRowsNewestFirstAndTotalsOfAll)
{
    ContentWorld w;
    w.recordRuns(45);
    const auto content = statsViewContent(w.store, w.texts);
    EXPECT_EQ(values(content.thisSession), (std::vector<std::string> { "45:00", "45", "45 wpm", "45%" }));
    // 1 + 2 + … + 45 minutes = 1035 minutes.
    EXPECT_EQ(content.totals[0], (StatsTile { "Sessions", "45" }));
    // 1035 minutes is 17 h 15 min, shown as hours:minutes:seconds.
    EXPECT_EQ(content.totals[1], (StatsTile { "Total time", "17:15:00" }));

    ASSERT_EQ(content.recent.size(), 30u);
    EXPECT_EQ(content.recent.front().scriptTitle, "Run 45");
    EXPECT_EQ(content.recent.front().startedAt, Date::fromReferenceSeconds(800000000.0 + 45 * 3600));
    EXPECT_EQ(content.recent.front().duration, "45:00");
    EXPECT_EQ(content.recent.front().pace, "45 wpm");
    // Run 45 is odd, so it did not reach the end, while run 44 in the second row did.
    EXPECT_FALSE(content.recent.front().reachedEnd);
    EXPECT_TRUE(content.recent[1].reachedEnd);
    // The thirty rows run from 45 down to 16.
    EXPECT_EQ(content.recent.back().scriptTitle, "Run 16");

    // The chart runs from the oldest of the last thirty to the newest.
    ASSERT_EQ(content.chart.size(), 30u);
    // The chart starts at run 16, the oldest of the recent thirty, with completion 0.16.
    EXPECT_EQ(content.chart.front().wordsPerMinute, 16);
    EXPECT_DOUBLE_EQ(content.chart.front().completion, 0.16);
    EXPECT_EQ(content.chart.back().wordsPerMinute, 45);
    EXPECT_EQ(content.chart.back().startedAt, content.recent.front().startedAt);
}

TEST(StatsViewContent, ClearingWritesAnEmptyListAndCancellingKeepsEveryRecord)
{
    ContentWorld w;
    w.recordRuns(3);
    const std::string before = readWholeFile(w.store.fileURL()).contents;

    // Cancelling leaves both the list and the file bytes unchanged.
    answerClearConfirmation(w.store, ClearConfirmation::cancel);
    EXPECT_EQ(w.store.sessions()().size(), 3u);
    EXPECT_EQ(readWholeFile(w.store.fileURL()).contents, before);

    answerClearConfirmation(w.store, ClearConfirmation::clear);
    EXPECT_EQ(readWholeFile(w.store.fileURL()).contents, "[]");
    EXPECT_TRUE(statsViewContent(w.store, w.texts).isEmpty);
}

TEST(StatsViewContent, ThePaceScaleEndsAtTheNextFiftyAboveTheFastestRun)
{
    // Builds chart points with the given paces, a default date and completion 0.5.
    auto points = [](std::initializer_list<double> paces) {
        std::vector<StatsChartPoint> list;
        for (double pace : paces)
            list.push_back({ Date {}, pace, 0.5 });
        return list;
    };
    // 152.7 rises to 200, while 150 stays at 150 because it is already a multiple of fifty. Low
    // paces, a NaN pace and an empty chart all give the floor of 50.
    EXPECT_EQ(chartPaceCeiling(points({ 120, 152.7 })), 200);
    EXPECT_EQ(chartPaceCeiling(points({ 150, 100 })), 150);
    EXPECT_EQ(chartPaceCeiling(points({ 0, 3 })), 50);
    EXPECT_EQ(chartPaceCeiling(points({ 0, std::numeric_limits<double>::quiet_NaN() })), 50);
    EXPECT_EQ(chartPaceCeiling({}), 50);
}
