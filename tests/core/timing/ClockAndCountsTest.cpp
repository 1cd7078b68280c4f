/*
 * Checks the timing and counting helpers against tables of inputs: clock text, rounding of
 * fractional seconds, word and whitespace-run counts, the reading-time estimate, and the timer
 * badge's text, target flag and visibility. The PrintTo overloads give each table row a short
 * readable label in gtest's failure output.
 */
#include "core/ClockFormat.h"
#include "core/ReadingEstimate.h"
#include "core/RunTimerDisplay.h"
#include "base/WordCount.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tavilo;

namespace {

struct ClockCase {
    int64_t seconds;
    const char* text;
};

void PrintTo(const ClockCase& c, std::ostream* os)
{
    *os << c.seconds;
}

class ClockFormatTest : public testing::TestWithParam<ClockCase> {};

TEST_P(ClockFormatTest, Formats)
{
    EXPECT_EQ(formatClock(GetParam().seconds), GetParam().text);
}

// Minutes and seconds up to 3599, hours from 3600 on with the minutes padded to two digits; a
// negative count, down to the smallest int64, shows 0:00.
INSTANTIATE_TEST_SUITE_P(Cases, ClockFormatTest,
    testing::Values(ClockCase { 0, "0:00" }, ClockCase { 5, "0:05" }, ClockCase { 75, "1:15" },
        ClockCase { 3599, "59:59" }, ClockCase { 3600, "1:00:00" }, ClockCase { 3725, "1:02:05" },
        ClockCase { 36000 + 59, "10:00:59" }, ClockCase { -5, "0:00" },
        ClockCase { std::numeric_limits<int64_t>::min(), "0:00" }));

// Halves round away from zero, NaN gives 0, and values beyond the int64 range saturate to its
// ends.
TEST(RoundedSeconds, HalvesAwayFromZeroAndOddValuesHeld)
{
    EXPECT_EQ(roundedSeconds(2.4), 2);
    EXPECT_EQ(roundedSeconds(2.5), 3);
    EXPECT_EQ(roundedSeconds(-2.5), -3);
    EXPECT_EQ(roundedSeconds(59.5), 60);
    EXPECT_EQ(roundedSeconds(std::nan("")), 0);
    EXPECT_EQ(roundedSeconds(1e300), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(roundedSeconds(-1e300), std::numeric_limits<int64_t>::min());
}

struct WordCase {
    const char* text;
    int64_t words;
};

void PrintTo(const WordCase& c, std::ostream* os)
{
    *os << '"' << c.text << '"';
}

class WordCountTest : public testing::TestWithParam<WordCase> {};

TEST_P(WordCountTest, Counts)
{
    EXPECT_EQ(wordCount(GetParam().text), GetParam().words) << GetParam().text;
}

// Each ideograph, kana or Hangul syllable counts as a word of its own, while a run of Latin
// letters or digits counts once, so 第3版 and AI提词 both give 3; punctuation splits runs (don't and
// 3.14 give 2), and so does a byte that is not valid UTF-8.
INSTANTIATE_TEST_SUITE_P(Cases, WordCountTest,
    testing::Values(WordCase { "", 0 }, WordCase { "Hello, world", 2 }, WordCase { "你好世界", 4 },
        WordCase { "第3版", 3 }, WordCase { "AI提词", 3 }, WordCase { "ひらがな カタカナ", 8 },
        WordCase { "한국어 text", 4 }, WordCase { "café naïve", 2 }, WordCase { "e\xCC\x81t\xC3\xA9", 1 },
        WordCase { "don't", 2 }, WordCase { "3.14", 2 }, WordCase { "...!?", 0 },
        WordCase { "a\xFF" "b", 2 }));

TEST(WhitespaceRuns, CountSpaceFreeRuns)
{
    EXPECT_EQ(whitespaceSeparatedRunCount(""), 0);
    EXPECT_EQ(whitespaceSeparatedRunCount(" \n\t\xE3\x80\x80"), 0); // U+3000 ideographic space
    EXPECT_EQ(whitespaceSeparatedRunCount("  one two\nthree  "), 3);
    EXPECT_EQ(whitespaceSeparatedRunCount("你好，世界 再见"), 2);
}

// 160 words at 85 points per second take 60 s, which is 160 words a minute, and the pace scales
// with the speed: at 170 it is 320 a minute and 30 s.
TEST(ReadingEstimate, PaceAndFloor)
{
    std::string script;
    for (int i = 0; i < 160; ++i)
        script += "word ";
    EXPECT_DOUBLE_EQ(estimatedDurationSeconds(script, 85), 60);
    EXPECT_DOUBLE_EQ(estimatedDurationSeconds(script, 170), 30);
    // 20 points per second would be 37.6 words per minute; the floor is 60.
    EXPECT_DOUBLE_EQ(estimatedDurationSeconds(script, 20), 160);
    EXPECT_DOUBLE_EQ(estimatedDurationSeconds(" \n ", 85), 0);
    // The estimate counts whitespace-separated runs, not wordCount's words: six ideographs with no
    // space form one run, so the result is one word at 160 a minute, 60 / 160 = 0.375 s.
    EXPECT_DOUBLE_EQ(estimatedDurationSeconds("中文没有空格", 85), 60.0 / 160.0);
}

struct TextCase {
    TimerMode mode;
    double elapsed;
    int64_t target;
    double estimate;
    const char* text;
    bool passed;
};

void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << caseName(c.mode) << " at " << c.elapsed << " s";
}

class TimerTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(TimerTextTest, TextAndTarget)
{
    const TextCase& c = GetParam();
    EXPECT_EQ(timerText(c.mode, c.elapsed, c.target, c.estimate), c.text);
    EXPECT_EQ(timerTargetPassed(c.mode, c.elapsed, c.target), c.passed);
}

// Elapsed time is rounded before the comparison: in count-down, 59.4 s rounds to 59 and leaves
// 0:01, while 59.5 rounds to 60 and reaches the target. Past the target the overrun shows with a
// plus, so 125 − 60 = 65 gives +1:05. The remaining mode counts down from the estimate and stops
// at 0:00.
INSTANTIATE_TEST_SUITE_P(Cases, TimerTextTest,
    testing::Values(TextCase { TimerMode::off, 100, 60, 0, "", false },
        TextCase { TimerMode::countUp, 75.4, 60, 0, "1:15", false },
        TextCase { TimerMode::countUp, 3724.5, 60, 0, "1:02:05", false },
        TextCase { TimerMode::countDown, 0, 60, 0, "1:00", false },
        TextCase { TimerMode::countDown, 59.4, 60, 0, "0:01", false },
        TextCase { TimerMode::countDown, 59.5, 60, 0, "0:00", true },
        TextCase { TimerMode::countDown, 125, 60, 0, "+1:05", true },
        TextCase { TimerMode::remaining, 15, 60, 60, "0:45", false },
        TextCase { TimerMode::remaining, 90, 60, 60, "0:00", false },
        TextCase { TimerMode::remaining, 10, 60, 0, "0:00", false }));

// The badge shows only when the mode is not off, the second flag is set and the third flag is
// clear.
TEST(TimerBadgeVisibility, NeedsModeStartedSessionAndNoCountdown)
{
    EXPECT_TRUE(timerBadgeVisible(TimerMode::countUp, true, false));
    EXPECT_FALSE(timerBadgeVisible(TimerMode::off, true, false));
    EXPECT_FALSE(timerBadgeVisible(TimerMode::remaining, false, false));
    EXPECT_FALSE(timerBadgeVisible(TimerMode::countDown, true, true));
}

} // namespace
