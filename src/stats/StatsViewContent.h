#pragma once

#include "base/Date.h"
#include "stats/RehearsalSession.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tavilo {

class LocalizationManager;
class StatsStore;

// Where a session's average pace is shown: the statistics window writes the unit after the
// number, the summary card shows the bare number under its label.
enum class PaceUnit : std::uint8_t { bare, wordsPerMinute };

// The value texts of one session.
// Clock format of the rounded duration: 3725 → "1:02:05", 75 → "1:15".
std::string durationText(double seconds);
// Completion × 100 truncated towards zero with "%": 0.999 → "99%", 1.0 → "100%".
std::string completionText(double completion);
// The pace truncated towards zero: 152.7 → "152"; with the unit "152 wpm".
std::string paceText(double wordsPerMinute, PaceUnit unit, const LocalizationManager& texts);

// A value over its label, the way both views show a figure.
struct StatsTile {
    std::string label;
    std::string value;
    bool operator==(const StatsTile&) const = default;
};

// Duration, words, average pace and completion of a session, in that order.
std::array<StatsTile, 4> sessionTiles(const RehearsalSession& session, PaceUnit unit, const LocalizationManager& texts);

// One line of the recent sessions. The date stays a timestamp: the window formats it with
// the locale's short date and time.
struct StatsRecentRow {
    std::string scriptTitle;
    Date startedAt;
    std::string duration;
    std::string pace; // with the unit
    bool reachedEnd = false;
};

// One run on the small progress chart.
struct StatsChartPoint {
    Date startedAt;
    double wordsPerMinute = 0;
    double completion = 0; // 0 … 1
};

// Everything the statistics window shows below its header, in the current language.
struct StatsViewContent {
    static constexpr size_t maxRecentRows = 30;
    static constexpr size_t maxChartPoints = 30;

    // No sessions: only the header and the empty state show.
    bool isEmpty = true;
    // The newest session.
    std::array<StatsTile, 4> thisSession;
    // The number of stored sessions and their total time.
    std::array<StatsTile, 2> totals;
    // The newest sessions first, at most maxRecentRows.
    std::vector<StatsRecentRow> recent;
    // The last runs oldest to newest, at most maxChartPoints; empty, and the chart hidden,
    // when fewer than two runs exist, since a single point shows no trend.
    std::vector<StatsChartPoint> chart;
};

// The top of the chart's pace scale: the fastest pace rounded up to a multiple of 50 words a
// minute (50 when there is no positive pace), so its label stays short.
double chartPaceCeiling(const std::vector<StatsChartPoint>& points);

StatsViewContent statsViewContent(const StatsStore& store, const LocalizationManager& texts);

// The answer to the clear confirmation: clearing empties the store and its file, cancelling
// leaves every record.
enum class ClearConfirmation : std::uint8_t { clear, cancel };
void answerClearConfirmation(StatsStore& store, ClearConfirmation answer);

} // namespace tavilo
