// The arithmetic of the following view, without a window: character to UTF-16 offsets, the
// highlight bands and the runs they leave, the scroll target and its glide in virtual time,
// the line look-ups and the sampled frame diagnostics.

#include "follow/FollowFrameDiagnostics.h"
#include "follow/FollowHighlight.h"
#include "follow/FollowScroll.h"
#include "follow/FollowTextLines.h"
#include "follow/Utf16Offsets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <random>

using namespace tavilo;

namespace {

// ---- Characters and UTF-16 ----------------------------------------------------------------

struct Utf16Case {
    const char* name;
    std::string utf8;
    std::u16string utf16;
    std::vector<int64_t> offsets;
};

void PrintTo(const Utf16Case& c, std::ostream* os) { *os << c.name; }

class Utf16Offsets : public testing::TestWithParam<Utf16Case> {};

TEST_P(Utf16Offsets, EveryCharacterStartsWhereItsUnitsDo)
{
    const Utf16Text mapped = toUtf16Text(GetParam().utf8);
    EXPECT_EQ(mapped.text, GetParam().utf16);
    EXPECT_EQ(mapped.offsets, GetParam().offsets);
}

INSTANTIATE_TEST_SUITE_P(Texts, Utf16Offsets,
    testing::Values(Utf16Case { "Empty", "", u"", { 0 } },
        Utf16Case { "Latin", "ab c", u"ab c", { 0, 1, 2, 3, 4 } },
        Utf16Case { "Chinese", "\xE4\xB8\xAD\xE6\x96\x87\n", u"中文\n", { 0, 1, 2, 3 } },
        // Outside the Basic Multilingual Plane: two units for one character.
        Utf16Case { "Supplementary", "a\xF0\xA0\x80\x80" "b", u"a\U00020000b", { 0, 1, 3, 4 } },
        // A letter with a combining accent, an emoji with its skin tone, a flag: one character each.
        Utf16Case { "Clusters", "e\xCC\x81" "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD" "\xF0\x9F\x87\xA8\xF0\x9F\x87\xB3",
            u"e\u0301\U0001F44D\U0001F3FD\U0001F1E8\U0001F1F3", { 0, 2, 6, 10 } },
        // A stray continuation byte reads as one replacement character, as the controller counts it.
        Utf16Case { "IllFormed", "a\x80" "b", u"a\uFFFDb", { 0, 1, 2, 3 } }),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST(Utf16Offsets, IndicesAreClampedToTheText)
{
    const Utf16Text mapped = toUtf16Text("a\xF0\x9F\x98\x80" "b"); // a😀b
    EXPECT_EQ(mapped.characterCount(), 3);
    EXPECT_EQ(mapped.offsetOf(-4), 0);
    EXPECT_EQ(mapped.offsetOf(2), 3);
    EXPECT_EQ(mapped.offsetOf(99), 4);
}

// ---- Highlight ----------------------------------------------------------------------------

constexpr auto unread = HighlightTone::unread;
constexpr auto read = HighlightTone::read;
constexpr auto reading = HighlightTone::reading;

struct BandCase {
    const char* name;
    int64_t previous;
    int64_t position;
    std::vector<HighlightBand> bands;
};

void PrintTo(const BandCase& c, std::ostream* os) { *os << c.name; }

class HighlightBands : public testing::TestWithParam<BandCase> {};

TEST_P(HighlightBands, RecolourOnlyBetweenTheOldAndNewPosition)
{
    EXPECT_EQ(highlightBands(GetParam().previous, GetParam().position), GetParam().bands);
}

INSTANTIATE_TEST_SUITE_P(Moves, HighlightBands,
    testing::Values(BandCase { "FirstPaintAtZeroPaintsNothingGreen", -1, 0, {} },
        BandCase { "FirstPaintAtThree", -1, 3, { { 0, 3, unread }, { 0, 3, reading } } },
        BandCase { "FirstPaintAtTen", -1, 10, { { 0, 10, unread }, { 0, 4, read }, { 4, 10, reading } } },
        BandCase { "Forward", 10, 20, { { 4, 20, unread }, { 4, 14, read }, { 14, 20, reading } } },
        BandCase { "ForwardWithinTheSpan", 20, 22, { { 14, 22, unread }, { 14, 16, read }, { 16, 22, reading } } },
        BandCase { "BackRestoresWhiteFirst", 40, 20, { { 14, 40, unread }, { 14, 20, reading } } },
        BandCase { "BackToTheStart", 3, 0, { { 0, 3, unread } } },
        BandCase { "Unmoved", 12, 12, {} }),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST(HighlightPosition, WholeCharactersClampedToTheText)
{
    const struct {
        double highlight;
        int64_t characters;
        int64_t position;
    } table[] = { { 0, 10, 0 }, { 3.99, 10, 3 }, { -2.5, 10, 0 }, { 12.2, 10, 10 }, { 5, 0, 0 },
        { std::numeric_limits<double>::quiet_NaN(), 10, 0 }, { std::numeric_limits<double>::infinity(), 10, 10 } };
    for (const auto& row : table)
        EXPECT_EQ(highlightPosition(row.highlight, row.characters), row.position) << row.highlight;
}

TEST(HighlightTones, PaintsAndMergesRuns)
{
    HighlightTones tones;
    tones.reset(20);
    tones.paint(0, 10, read);
    tones.paint(4, 10, reading);
    tones.paint(8, 30, unread); // clipped to the text
    using Run = HighlightTones::Run;
    EXPECT_EQ(tones.runs(0, 20), (std::vector<Run> { { 0, 4, read }, { 4, 8, reading }, { 8, 20, unread } }));
    EXPECT_EQ(tones.runs(5, 9), (std::vector<Run> { { 5, 8, reading }, { 8, 9, unread } }));
    tones.paint(4, 8, read);
    EXPECT_EQ(tones.runs(0, 20), (std::vector<Run> { { 0, 8, read }, { 8, 20, unread } }));
    tones.paint(0, 20, unread);
    EXPECT_EQ(tones.runCount(), 1u);
    EXPECT_TRUE(tones.runs(20, 25).empty());
}

// However the reading position wanders, painting only the bands leaves the text coloured as
// if it had been painted whole: dimmed before the last six characters read, those green, the
// rest white. On a text with characters of two units, runs fall on character boundaries.
TEST(HighlightTones, BandsLeaveTheWholeTextColouredForThePosition)
{
    std::string script;
    for (int i = 0; i < 40; ++i)
        script += i % 3 == 0 ? "\xF0\xA0\x80\x80" : (i % 3 == 1 ? "\xE4\xB8\xAD" : "a"); // 𠀀, 中, a
    const Utf16Text text = toUtf16Text(script);
    ASSERT_EQ(text.characterCount(), 40);

    HighlightTones tones;
    tones.reset(static_cast<int64_t>(text.text.size()));
    int64_t last = -1;
    std::mt19937 random(7);
    std::uniform_int_distribution<int64_t> position(0, 40);
    for (int step = 0; step < 300; ++step) {
        const int64_t d = step % 4 == 3 ? last : position(random);
        for (const HighlightBand& band : highlightBands(last, d))
            tones.paint(text.offsetOf(band.from), text.offsetOf(band.to), band.tone);
        last = d;

        std::vector<HighlightTones::Run> expected;
        const int64_t dim = text.offsetOf(d - kReadingSpan), green = text.offsetOf(d), end = text.offsetOf(40);
        if (dim > 0)
            expected.push_back({ 0, dim, read });
        if (green > dim)
            expected.push_back({ dim, green, reading });
        if (end > green)
            expected.push_back({ green, end, unread });
        ASSERT_EQ(tones.runs(0, end), expected) << "step " << step << " at " << d;
    }
}

// ---- Scroll -------------------------------------------------------------------------------

TEST(FollowScrollFormulas, ReadingAnchor)
{
    const struct {
        double height, line, fraction, anchor;
    } table[] = {
        { 300, 30, 0.3, 90 }, // the floating surface
        { 50, 30, 0.3, 0 }, // no room for two lines: the line is read at the top
        { 150, 40, 0.2, 30 }, // the notch surface
        { 100, 40, 0.3, 20 }, // limited by the room for the line after it
    };
    for (const auto& row : table)
        EXPECT_DOUBLE_EQ(readingAnchor(row.height, row.line, row.fraction), row.anchor) << row.height;
}

TEST(FollowScrollFormulas, TargetMovesThroughTheLineAsTheReadingDoes)
{
    const struct {
        LeadLine lead;
        double target;
    } table[] = {
        { { 300, 30, 0 }, 210 },
        { { 300, 30, 0.5 }, 225 },
        { { 300, 30, 1 }, 240 },
        { { 30, 30, 0.5 }, 0 }, // never above the top of the text
    };
    for (const auto& row : table)
        EXPECT_DOUBLE_EQ(leadScrollTarget(row.lead, 300, 0.3), row.target) << row.lead.top << " " << row.lead.along;
    EXPECT_DOUBLE_EQ(alongLine(150, 300), 0.5);
    EXPECT_DOUBLE_EQ(alongLine(350, 300), 1);
    EXPECT_DOUBLE_EQ(alongLine(0.5, 0), 0.5); // a used width below one point counts as one
}

TEST(FollowScrollFormulas, FarJumpsStartOneLineShortOnTheSideTheyCameFrom)
{
    const struct {
        double scrollY, targetY, height, line, start;
    } table[] = {
        { 0, 1000, 300, 30, 970 },
        { 2000, 1000, 300, 30, 1030 },
        { 0, 1000, 100, 30, 975 }, // a quarter height is less than a line
        { 0, 225, 300, 30, 0 }, // exactly three quarters is not far
        { 0, 226, 300, 30, 196 },
    };
    for (const auto& row : table)
        EXPECT_DOUBLE_EQ(farJumpStart(row.scrollY, row.targetY, row.height, row.line), row.start)
            << row.scrollY << " -> " << row.targetY;
}

TEST(FollowScrollFormulas, ApproachStepIsExponentialInTimeWithALongestStep)
{
    EXPECT_DOUBLE_EQ(approachStep(0, 100, 0.01), 100 * (1 - std::exp(-0.2)));
    EXPECT_DOUBLE_EQ(approachStep(0, 100, 0.05), 100 * (1 - std::exp(-1.0)));
    EXPECT_DOUBLE_EQ(approachStep(0, 100, 0.5), approachStep(0, 100, 0.05));
    EXPECT_DOUBLE_EQ(approachStep(50, 0, 0.05), 50 * std::exp(-1.0));
    EXPECT_DOUBLE_EQ(approachStep(10, 100, 0), 10);
    EXPECT_DOUBLE_EQ(approachStep(10, 100, -0.2), 10);
}

// The glide in virtual time: where the scroll is after a given time does not depend on how
// often the frames came, as long as none is longer than the longest step.
TEST(FollowScroll, GlidesByElapsedTimeNotByFrames)
{
    const LeadLine lead { 250, 40, 0 }; // target 250 - 0.3 × 300 = 160, within 0.75 × 300
    const struct {
        double frameSeconds;
        int frames;
    } rates[] = { { 1.0 / 60, 9 }, { 1.0 / 30, 4 } }; // up to just before 0.15 s
    std::vector<double> positions;
    for (const auto& rate : rates) {
        FollowScroll scroll(100.0);
        double now = 100.0;
        for (int i = 0; i < rate.frames; ++i) {
            now += rate.frameSeconds;
            scroll.step(lead, 300, 0.3, now);
        }
        now = 100.15; // one last frame at the same moment for both
        scroll.step(lead, 300, 0.3, now);
        EXPECT_DOUBLE_EQ(scroll.targetY(), 160);
        positions.push_back(scroll.scrollY());
    }
    EXPECT_NEAR(positions[0], 160 * (1 - std::exp(-3.0)), 1e-9);
    EXPECT_NEAR(positions[1], positions[0], 1e-9);
}

TEST(FollowScroll, SettlesWithinHalfAPoint)
{
    FollowScroll scroll(0);
    const LeadLine lead { 130, 30, 0 }; // target 40
    double now = 0;
    int frames = 0;
    do {
        now += 0.016;
        scroll.step(lead, 300, 0.3, now);
        ++frames;
    } while (!scroll.settled() && frames < 100);
    EXPECT_DOUBLE_EQ(scroll.scrollY(), 40);
    // 40 · e^(-20 t) < 0.5 from t = 0.219 s on: the 14th frame of 16 ms.
    EXPECT_EQ(frames, 14);
}

TEST(FollowScroll, FarJumpLandsOneLineShortThenGlides)
{
    FollowScroll scroll(0);
    scroll.step({ 2000, 30, 0 }, 300, 0.3, 0.016); // target 1910
    const double afterJump = 1910 - 30;
    EXPECT_DOUBLE_EQ(scroll.scrollY(), afterJump + (1 - std::exp(-0.32)) * 30);
}

TEST(FollowScroll, MovesBackOnlyAfterAReadingOrLayoutChange)
{
    FollowScroll scroll(0);
    double now = 0;
    auto settleAt = [&](double top) {
        for (int i = 0; i < 200; ++i) {
            now += 0.016;
            scroll.step({ top, 30, 0 }, 300, 0.3, now);
        }
    };
    settleAt(600);
    EXPECT_DOUBLE_EQ(scroll.scrollY(), 510);
    settleAt(300); // a target above is ignored
    EXPECT_DOUBLE_EQ(scroll.scrollY(), 510);

    scroll.allowRelocation();
    now += 0.016;
    scroll.step({ 300, 30, 0 }, 300, 0.3, now);
    EXPECT_DOUBLE_EQ(scroll.targetY(), 210);
    EXPECT_TRUE(scroll.relocating());
    settleAt(300);
    EXPECT_DOUBLE_EQ(scroll.scrollY(), 210);
    EXPECT_FALSE(scroll.relocating()); // until the scroll has settled
    settleAt(150);
    EXPECT_DOUBLE_EQ(scroll.scrollY(), 210);

    scroll.reset();
    EXPECT_DOUBLE_EQ(scroll.scrollY(), 0);
    EXPECT_DOUBLE_EQ(scroll.targetY(), 0);
    settleAt(100);
    EXPECT_DOUBLE_EQ(scroll.scrollY(), 10);
}

// ---- Lines and frame diagnostics ----------------------------------------------------------

// Two paragraphs ("0123456789" of two lines and "abcde") with a line break at offset 10.
FollowTextLines sampleLines()
{
    FollowTextLines lines;
    lines.append({ 0, 30, 0, 6 });
    lines.append({ 30, 30, 6, 10 });
    lines.append({ 60, 30, 11, 16 });
    lines.append({ 90, 30, 16, 20 });
    return lines;
}

TEST(FollowTextLines, FindsTheLineOfAnOffset)
{
    const FollowTextLines lines = sampleLines();
    const std::pair<int64_t, size_t> table[] = { { 0, 0 }, { 5, 0 }, { 6, 1 }, { 10, 1 }, { 11, 2 }, { 19, 3 },
        { 99, 3 }, { -1, 0 } };
    for (const auto& [offset, line] : table)
        EXPECT_EQ(lines.lineAt(offset), line) << offset;
}

TEST(FollowTextLines, FindsTheLinesInABand)
{
    const FollowTextLines lines = sampleLines();
    using Range = FollowTextLines::Range;
    EXPECT_EQ(lines.linesBetween(0, 30), (Range { 0, 1 }));
    EXPECT_EQ(lines.linesBetween(29.5, 60.5), (Range { 0, 3 }));
    EXPECT_EQ(lines.linesBetween(45, 75), (Range { 1, 3 }));
    EXPECT_EQ(lines.linesBetween(120, 200), (Range { 4, 4 }));
    EXPECT_DOUBLE_EQ(lines.contentHeight(), 120);
}

TEST(FrameDiagnostics, VisibilityOfTheConfirmedLineAndThoseAfterIt)
{
    const FollowTextLines lines = sampleLines();
    const struct {
        int64_t confirmed;
        double scrollY, height;
        FrameVisibility visibility;
    } table[] = {
        { 0, 0, 120, { 1, 1, 3, 30 } },
        { 7, 0, 80, { 1, 0, 0, 30 } }, // the next line is cut at the bottom
        { 7, 31, 90, { 0, 1, 2, 30 } }, // the line itself is cut at the top
        { 18, 0, 200, { 1, -1, 0, 30 } }, // the last line has none after it
    };
    for (const auto& row : table)
        EXPECT_EQ(frameVisibility(lines, row.confirmed, row.scrollY, row.height), row.visibility) << row.confirmed;
}

TEST(FrameDiagnostics, OneFramePerResultAndAtLeastEveryFifthOfASecond)
{
    FrameDiagnosticsSampler sampler;
    EXPECT_TRUE(sampler.take(0, 10.0));
    EXPECT_FALSE(sampler.take(0, 10.1));
    EXPECT_TRUE(sampler.take(1, 10.1)); // a new result
    EXPECT_FALSE(sampler.take(1, 10.29));
    EXPECT_TRUE(sampler.take(1, 10.3));
}

TEST(FrameDiagnostics, ValuesOfAFrame)
{
    FrameReport report;
    report.sequence = 4;
    report.now = 12.5;
    report.recognitionTime = 12.25;
    report.visibility = { 1, 0, 0, 31.5 };
    report.width = 564;
    report.height = 76;
    report.fontSize = 26;
    report.scrollError = 2.5;
    const DiagnosticValues expected = { { "sequence", 4 }, { "sinceRecognitionMs", 250 }, { "currentVisible", 1 },
        { "nextVisible", 0 }, { "followingLines", 0 }, { "height", 76 }, { "width", 564 }, { "fontSize", 26 },
        { "lineHeight", 31.5 }, { "scrollError", 2.5 } };
    EXPECT_EQ(frameDiagnosticValues(report), expected);
    report.recognitionTime = 0;
    EXPECT_EQ(frameDiagnosticValues(report).at("sinceRecognitionMs"), -1);
}

} // namespace
