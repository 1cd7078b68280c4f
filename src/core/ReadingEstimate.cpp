/*
 * Estimates how long a script takes to read aloud by counting its whitespace-separated words and
 * dividing by a reading rate derived from the scroll speed.
 */
#include "core/ReadingEstimate.h"

#include "core/PrompterModel.h"
#include "base/WordCount.h"

#include <algorithm>

namespace tavilo {

double readingWordsPerMinute(double speedPointsPerSecond)
{
    // 85 points per second maps to 160 words per minute, floored at 60: 80 pts/s gives about 150.6
    // wpm, and 10 pts/s (18.8) is raised to 60.
    return std::max(speedPointsPerSecond / 85.0 * 160.0, 60.0);
}

int64_t estimateWordCount(std::string_view script)
{
    // Trimming only removes white space, so a blank script is exactly one with no runs.
    return whitespaceSeparatedRunCount(script);
}

double estimatedDurationForWords(int64_t words, double speedPointsPerSecond)
{
    // An empty or blank script takes zero seconds, whatever the speed.
    if (words <= 0)
        return 0;
    // Example: 300 words at 80 pts/s is 300 / 150.6 × 60 ≈ 119.5 seconds.
    return static_cast<double>(words) / readingWordsPerMinute(speedPointsPerSecond) * 60.0;
}

double estimatedDurationSeconds(std::string_view script, double speedPointsPerSecond)
{
    return estimatedDurationForWords(estimateWordCount(script), speedPointsPerSecond);
}

double estimatedDurationSeconds(const PrompterModel& model)
{
    return estimatedDurationSeconds(model.script(), model.speedPointsPerSecond());
}

} // namespace tavilo
