/*
 * Tests the building blocks of the client's streaming one at a time. LineSplitter cuts arbitrary
 * reads into lines, and parseStreamLine sorts each line into content, done or ignored. The quota
 * header and reset date-times have their own strict parsers, and shortTimeIn formats a reset for
 * display. ErrorBodyCollector bounds how much of an error body is kept, and errorForStatus maps a
 * status and body to the stream's error.
 */
#include "studio/StudioStreamProtocol.h"

#include <gtest/gtest.h>

using namespace tavilo;

namespace {

// Feeds every read through one splitter and calls finish last, which hands over a final line that
// had no line end.
std::vector<std::string> split(const std::vector<std::string>& reads)
{
    LineSplitter splitter;
    std::vector<std::string> lines;
    const auto keep = [&](std::string_view line) { lines.emplace_back(line); };
    for (const std::string& bytes : reads)
        splitter.feed(bytes, keep);
    splitter.finish(keep);
    return lines;
}

struct SplitCase {
    const char* name;
    std::vector<std::string> reads;
    std::vector<std::string> lines;
};

class LineSplitting : public ::testing::TestWithParam<SplitCase> { };

TEST_P(LineSplitting, EndsLinesAtLfCrlfAndCrWhereverTheReadsFall)
{
    EXPECT_EQ(split(GetParam().reads), GetParam().lines);
}

// A CR at the end of one read and an LF at the start of the next make one ending, while a CR
// followed by text ends the line at once. In blankLinesKept, \n, \r\n, \r and \r give four empty
// lines, and finish gives b. Split UTF-8 bytes pass through untouched.
INSTANTIATE_TEST_SUITE_P(Cases, LineSplitting,
    ::testing::Values(SplitCase { "lf", { "a\nb\n" }, { "a", "b" } },
        SplitCase { "crlf", { "a\r\nb\r\n" }, { "a", "b" } },
        SplitCase { "crOnly", { "a\rb\r" }, { "a", "b" } },
        SplitCase { "crlfSplitBetweenReads", { "a\r", "\nb\r", "\n" }, { "a", "b" } },
        SplitCase { "crThenLfAfterText", { "a\r", "b\n" }, { "a", "b" } },
        SplitCase { "blankLinesKept", { "a\n\n\r\n\r\rb" }, { "a", "", "", "", "", "b" } },
        SplitCase { "lineAcrossReads", { "da", "ta: x", "y\n" }, { "data: xy" } },
        SplitCase { "utf8SplitAcrossReads", { "\xE4", "\xBD\xA0\n" }, { "你" } },
        SplitCase { "lastLineWithoutEnd", { "a\nb" }, { "a", "b" } },
        SplitCase { "nothing", { "" }, {} }),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// stop() called from the callback ends feeding at once, so b is never delivered and finish adds
// nothing.
TEST(LineSplitter, StopsWhenAskedAndDropsAnOverlongLine)
{
    LineSplitter splitter;
    std::vector<std::string> lines;
    splitter.feed("a\nstop\nb\n", [&](std::string_view line) {
        lines.emplace_back(line);
        if (line == "stop")
            splitter.stop();
    });
    splitter.finish([&](std::string_view line) { lines.emplace_back(line); });
    EXPECT_EQ(lines, (std::vector<std::string> { "a", "stop" }));

    LineSplitter longLines;
    lines.clear();
    // Forty pieces of 64 KiB make a 2.5 MiB line with no end; it is dropped whole, no empty line
    // appears for its LF, and splitting resumes with short.
    const std::string piece(64 * 1024, 'x');
    for (int i = 0; i < 40; ++i)
        longLines.feed(piece, [&](std::string_view line) { lines.emplace_back(line); });
    longLines.feed("\nshort\n", [&](std::string_view line) { lines.emplace_back(line); });
    EXPECT_EQ(lines, std::vector<std::string> { "short" });
}

struct LineCase {
    const char* line;
    StudioStreamLine::Kind kind;
    const char* content;
};

class StreamLines : public ::testing::TestWithParam<LineCase> { };

TEST_P(StreamLines, AreReadAsDataDoneOrNothing)
{
    const StudioStreamLine parsed = parseStreamLine(GetParam().line);
    EXPECT_EQ(parsed.kind, GetParam().kind) << GetParam().line;
    EXPECT_EQ(parsed.content, GetParam().content) << GetParam().line;
}

using LineKind = StudioStreamLine::Kind;
// The data: prefix must start the line in exactly this case; spaces and tabs after it and at the
// end are skipped. [DONE] counts only in upper case and alone. Content must be a string at
// delta.content inside the choices list, the empty string included; every other shape is ignored.
INSTANTIATE_TEST_SUITE_P(Lines, StreamLines,
    ::testing::Values(LineCase { R"(data: {"choices":[{"delta":{"content":"你"}}]})", LineKind::content, "你" },
        LineCase { R"(data:{"choices":[{"delta":{"content":"好"}}]})", LineKind::content, "好" },
        LineCase { "data:\t {\"choices\":[{\"delta\":{\"content\":\"a b\"},\"index\":0}],\"id\":\"x\"}\t ", LineKind::content, "a b" },
        LineCase { R"(data: {"choices":[{"delta":{"content":""}}]})", LineKind::content, "" },
        LineCase { "data: [DONE]", LineKind::done, "" }, LineCase { "data:[DONE]", LineKind::done, "" },
        LineCase { "data: \t [DONE] \t", LineKind::done, "" },
        LineCase { "data: [DONE] x", LineKind::ignored, "" }, LineCase { "data: [done]", LineKind::ignored, "" },
        LineCase { "data:", LineKind::ignored, "" }, LineCase { "data:   ", LineKind::ignored, "" },
        LineCase { "data: not json", LineKind::ignored, "" }, LineCase { R"(data: {"choices":[]})", LineKind::ignored, "" },
        LineCase { R"(data: {"choices":[{"index":0}]})", LineKind::ignored, "" },
        LineCase { R"(data: {"choices":[{"delta":{}}]})", LineKind::ignored, "" },
        LineCase { R"(data: {"choices":[{"delta":{"content":null}}]})", LineKind::ignored, "" },
        LineCase { R"(data: {"choices":[{"delta":{"content":5}}]})", LineKind::ignored, "" },
        LineCase { R"(data: {"choices":{"delta":{"content":"a"}}})", LineKind::ignored, "" },
        LineCase { R"(data: {})", LineKind::ignored, "" }, LineCase { R"(data: ["a"])", LineKind::ignored, "" },
        LineCase { ": keep-alive", LineKind::ignored, "" }, LineCase { "event: message", LineKind::ignored, "" },
        LineCase { "id: 7", LineKind::ignored, "" }, LineCase { "", LineKind::ignored, "" },
        LineCase { " data: [DONE]", LineKind::ignored, "" }, LineCase { "Data: [DONE]", LineKind::ignored, "" }));

TEST(QuotaHeader, IsADecimalIntegerWithAnOptionalSign)
{
    // A decimal integer with at most one sign and no spaces, within int64: INT64_MAX parses, one
    // more does not.
    EXPECT_EQ(parseQuotaRemaining("7"), 7);
    EXPECT_EQ(parseQuotaRemaining("+7"), 7);
    EXPECT_EQ(parseQuotaRemaining("-3"), -3);
    EXPECT_EQ(parseQuotaRemaining("9223372036854775807"), INT64_MAX);
    for (const char* value : { "", "seven", "7.0", "7 ", " 7", "+-7", "++7", "+", "-", "0x10", "9223372036854775808" })
        EXPECT_EQ(parseQuotaRemaining(value), std::nullopt) << value;
}

TEST(InternetDateTime, AcceptsFractionalSecondsAndZonesAndNothingElse)
{
    // A full date, T, hours, minutes and seconds are all required, with a zone of Z or ±hh:mm with
    // its colon. A fraction needs a digit and is kept in the result. The same instant at +08:00
    // and -05:00 gives equal seconds. A leap day passes only in a leap year, and an hour of 24 or
    // trailing text is refused.
    EXPECT_EQ(parseInternetDateTime("1970-01-01T00:00:00Z"), 0.0);
    EXPECT_EQ(parseInternetDateTime("2026-12-14T08:00:00.000Z"), 1797235200.0);
    EXPECT_EQ(parseInternetDateTime("2026-12-14T16:00:00+08:00"), 1797235200.0);
    EXPECT_EQ(parseInternetDateTime("2026-12-14T03:00:00-05:00"), 1797235200.0);
    EXPECT_DOUBLE_EQ(*parseInternetDateTime("2026-12-14T08:00:00.25Z"), 1797235200.25);
    EXPECT_EQ(parseInternetDateTime("2024-02-29T00:00:00Z"), 1709164800.0);
    for (const char* text : { "tomorrow", "", "2026-12-14", "2026-12-14T08:00:00", "2026-12-14 08:00:00Z",
             "2026-12-14T08:00Z", "2026-13-01T00:00:00Z", "2025-02-29T00:00:00Z", "2026-12-14T24:00:00Z",
             "2026-12-14T08:00:00.Z", "2026-12-14T08:00:00+0800", "2026-12-14T08:00:00Zjunk", "12/14/2026" })
        EXPECT_EQ(parseInternetDateTime(text), std::nullopt) << text;
}

TEST(ShortTime, IsTheLocalesShortTimeInTheZone)
{
    // 08:00 UTC is 16:00 in Asia/Shanghai; localShortTime uses the machine's zone, so only a
    // non-empty result is checked.
    const double eightUtc = 1797235200.0;
    EXPECT_EQ(shortTimeIn(eightUtc, "en_GB", "UTC"), "08:00");
    EXPECT_EQ(shortTimeIn(eightUtc, "zh_CN", "Asia/Shanghai"), "16:00");
    EXPECT_FALSE(localShortTime(eightUtc).empty());
}

TEST(ErrorBody, CollectsLinesWithoutSeparatorsUpTo2001Characters)
{
    ErrorBodyCollector collector;
    EXPECT_TRUE(collector.addLine("{\"a\":"));
    EXPECT_TRUE(collector.addLine("1}"));
    EXPECT_EQ(collector.text(), "{\"a\":1}");

    ErrorBodyCollector chinese;
    // The line that crosses the limit is still kept whole; addLine then answers false, full()
    // turns true and later lines are refused.
    EXPECT_TRUE(chinese.addLine(std::string(2000, 'x')));
    EXPECT_FALSE(chinese.addLine("你好"));
    EXPECT_TRUE(chinese.full());
    EXPECT_FALSE(chinese.addLine("more"));
    EXPECT_EQ(chinese.text(), std::string(2000, 'x') + "你好");
}

TEST(ErrorStatus, MapsStatusesAndQuotaBodies)
{
    const ShortTimeFormatter utc = [](double t) { return shortTimeIn(t, "en_GB", "UTC"); };
    using Kind = StudioError::Kind;
    EXPECT_EQ(errorForStatus(429, R"({"resetAt":"2026-12-14T08:00:00.000Z"})", utc), (StudioError { Kind::quotaExceeded, "08:00" }));
    EXPECT_EQ(errorForStatus(429, R"({"resetAt":"2026-12-14T08:00:00Z"})", utc), (StudioError { Kind::quotaExceeded, "08:00" }));
    // A 429 without a resetAt string that parses as a date-time still gives quotaExceeded, only
    // without a hint.
    for (const char* body : { "", "{}", "[]", R"({"resetAt":"soon"})", R"({"resetAt":7})", "not json" })
        EXPECT_EQ(errorForStatus(429, body, utc), StudioError::of(Kind::quotaExceeded)) << body;
    EXPECT_EQ(errorForStatus(503, "", utc), StudioError::of(Kind::maintenance));
    EXPECT_EQ(errorForStatus(400, "", utc), StudioError::of(Kind::badRequest));
    // Any status here other than 400, 429 and 503, a 2xx or redirect among them, is an upstream
    // failure.
    for (long status : { 201L, 204L, 302L, 401L, 404L, 500L, 502L })
        EXPECT_EQ(errorForStatus(status, "", utc), StudioError::of(Kind::upstreamFailed)) << status;
}

} // namespace
