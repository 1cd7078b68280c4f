/*
 * Turns the stored sessions into the texts that the statistics window and the summary card
 * display. Small formatters handle duration, completion and pace, and sessionTiles() builds the
 * four tiles of a session. statsViewContent() reads the store once into tiles, totals, recent rows
 * and chart points, and chartPaceCeiling() sets the top of that chart's scale.
 */
#include "stats/StatsViewContent.h"

#include "core/ClockFormat.h"
#include "stats/StatsStore.h"
#include "strings/LocalizationManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavilo {

std::string durationText(double seconds)
{
    return formatClock(roundedSeconds(seconds));
}

// 0.29 × 100 is 28.999999999999996; adding 1e-9 gives 29.0000000009, which truncates to 29.
std::string completionText(double completion)
{
    // The nudge absorbs the binary error of fractions such as 0.29, whose product with 100
    // lands just under 29; it is far too small to lift 0.999 to 100.
    return std::to_string(truncatedWhole(completion * 100 + 1e-9)) + "%";
}

std::string paceText(double wordsPerMinute, PaceUnit unit, const LocalizationManager& texts)
{
    std::string text = std::to_string(truncatedWhole(wordsPerMinute));
    if (unit == PaceUnit::wordsPerMinute)
        text.append(" ").append(texts.text(LK::statsWordsPerMin)); // not " " + text: a false GCC 12 -Wrestrict
    return text;
}

std::array<StatsTile, 4> sessionTiles(const RehearsalSession& session, PaceUnit unit, const LocalizationManager& texts)
{
    return { {
        { texts.text(LK::statsDuration), durationText(session.duration) },
        { texts.text(LK::statsWords), std::to_string(session.words) },
        { texts.text(LK::statsAvgSpeed), paceText(session.avgWordsPerMin, unit, texts) },
        { texts.text(LK::statsCompletion), completionText(session.completion) },
    } };
}

StatsViewContent statsViewContent(const StatsStore& store, const LocalizationManager& texts)
{
    StatsViewContent content;
    const auto& sessions = store.sessions().get();
    const auto latest = store.latest();
    // With no sessions only isEmpty is set; the tiles, rows and chart keep their defaults.
    content.isEmpty = !latest;
    if (!latest)
        return content;

    content.thisSession = sessionTiles(*latest, PaceUnit::wordsPerMinute, texts);
    // The session count covers every stored session, not only the rows shown.
    content.totals = { {
        { texts.text(LK::statsTotalSessions), std::to_string(sessions.size()) },
        { texts.text(LK::statsTotalTime), durationText(store.totalDuration()) },
    } };

    const size_t rows = std::min(sessions.size(), StatsViewContent::maxRecentRows);
    content.recent.reserve(rows);
    for (size_t i = 0; i < rows; ++i) {
        const RehearsalSession& s = sessions[i];
        content.recent.push_back({ s.scriptTitle, s.startedAt, durationText(s.duration),
            paceText(s.avgWordsPerMin, PaceUnit::wordsPerMinute, texts), s.reachedEnd });
    }

    if (sessions.size() >= 2) {
        // The store keeps the newest first; the chart reads left to right in time.
        const size_t points = std::min(sessions.size(), StatsViewContent::maxChartPoints);
        content.chart.reserve(points);
        // Counts down from points − 1 to 0. With 40 stored, indexes 29 … 0 give the 30 newest
        // runs, oldest of them first.
        for (size_t i = points; i-- > 0;) {
            const RehearsalSession& s = sessions[i];
            content.chart.push_back({ s.startedAt, s.avgWordsPerMin, s.completion });
        }
    }
    return content;
}

void answerClearConfirmation(StatsStore& store, ClearConfirmation answer)
{
    // Any answer but clear leaves the store and its file untouched.
    if (answer == ClearConfirmation::clear)
        store.clear();
}

double chartPaceCeiling(const std::vector<StatsChartPoint>& points)
{
    double fastest = 0;
    for (const StatsChartPoint& point : points) {
        // Non-finite paces are skipped, and a negative pace never beats the starting value of 0.
        if (std::isfinite(point.wordsPerMinute))
            fastest = std::max(fastest, point.wordsPerMinute);
    }
    // 152.7 gives ceil(3.054) × 50 = 200; exactly 150 stays 150.
    return fastest > 0 ? std::ceil(fastest / 50.0) * 50.0 : 50.0;
}

} // namespace tavilo
