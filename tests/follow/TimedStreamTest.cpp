/*
 * Tests the timed transcription path in three parts. TimedAudioBuffer keeps a bounded window of
 * the newest samples with a running total. TimedTranscriptGate takes timed word lists, strips
 * markers, drops unusable words and emits joined text only under its frontier and advance rules.
 * TimedTranscriptionStream records through a fake word-timed engine, decodes windows of audio and
 * reports text, frontier and level through callbacks. Test samples are numbered so each value
 * equals its absolute sample index, which lets the fake engine find where a window starts and lets
 * the assertions check exactly which samples were kept.
 */
#include "FakeWordTimedEngine.h"

#include "follow/TimedAudioBuffer.h"
#include "follow/TimedTranscriptGate.h"
#include "follow/TimedTranscriptionStream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <regex>

using namespace tavilo;
using namespace tavilo::testing_support;
using Word = TimedTranscriptGate::Word;

namespace {

TEST(TimedAudioBuffer, KeepsTheNewestSamplesAndCountsAll)
{
    // With capacity 10, only samples 15 to 24 remain after 25 arrive, yet total still counts all
    // 25.
    TimedAudioBuffer buffer(10);
    buffer.append(numberedSamples(0, 25)); // one chunk above the capacity
    auto snapshot = buffer.snapshot();
    EXPECT_EQ(snapshot.total, 25);
    EXPECT_EQ(snapshot.samples, numberedSamples(15, 10));
    buffer.append(numberedSamples(25, 3)); // a full buffer drops the oldest three
    snapshot = buffer.snapshot();
    EXPECT_EQ(snapshot.total, 28);
    EXPECT_EQ(snapshot.samples, numberedSamples(18, 10));
    // The first sample is sample number total − size.
    EXPECT_EQ(static_cast<int64_t>(snapshot.samples.front()), snapshot.total - 10);
}

TEST(TimedAudioBuffer, DefaultCapacityIsTwelveSeconds)
{
    TimedAudioBuffer buffer;
    // 192000 samples is twelve seconds at 16 kHz.
    EXPECT_EQ(buffer.capacity(), 192000);
    buffer.append(numberedSamples(0, 200000));
    buffer.append(numberedSamples(200000, 100));
    const auto snapshot = buffer.snapshot();
    EXPECT_EQ(snapshot.total, 200100);
    ASSERT_EQ(snapshot.samples.size(), 192000u);
    // 200100 − 192000 = 8100, the oldest sample still kept.
    EXPECT_EQ(snapshot.samples.front(), 8100.0f);
    EXPECT_EQ(snapshot.samples.back(), 200099.0f);
}

struct GateCase {
    const char* name;
    std::vector<Word> words;
    // The audio frontier handed to accept, in seconds; at 0 or NaN nothing is emitted.
    double frontier;
    // nullopt when accept should emit nothing.
    std::optional<std::string> emitted;
};

void PrintTo(const GateCase& c, std::ostream* os) { *os << c.name; }

class GateTable : public testing::TestWithParam<GateCase> { };

TEST_P(GateTable, CleansAndEmits)
{
    // A fresh gate for each case, so no earlier emission affects whether this one emits.
    TimedTranscriptGate gate;
    EXPECT_EQ(gate.accept(GetParam().words, GetParam().frontier), GetParam().emitted);
}

// Marker removal keeps the surrounding spaces. Dropped words are those that are blank or
// marker-only, start at or after the frontier, end no later than they start, or have a non-finite
// or negative time. When joining, a word's own leading space is kept, bare words get one space
// between them, and no space is added next to a CJK character, as 我们的AI demo很好 shows.
INSTANTIATE_TEST_SUITE_P(TimedTranscriptGate, GateTable,
    testing::Values(GateCase { "markerRemovedTextNotTrimmed", { { " hello<|en|>", 0.1, 0.5 } }, 2.0, " hello" },
        GateCase { "markerOnlyWordsDropped", { { "<|0.00|>", 0.0, 0.2 }, { "<|en|><|zh|>", 0.2, 0.4 } }, 2.0, std::nullopt },
        GateCase { "blankDropped", { { " \n\u3000", 0.1, 0.5 }, { "ok", 0.5, 0.6 } }, 2.0, "ok" },
        GateCase { "startAtFrontierDropped", { { "a", 0.1, 0.5 }, { "b", 2.0, 2.5 } }, 2.0, "a" },
        GateCase { "endNotAfterStartDropped", { { "a", 0.5, 0.5 }, { "b", 0.7, 0.6 } }, 2.0, std::nullopt },
        GateCase { "notFiniteDropped", { { "a", std::nan(""), 0.5 }, { "b", -0.1, 0.5 } }, 2.0, std::nullopt },
        GateCase { "noFrontier", { { "a", 0.1, 0.5 } }, 0.0, std::nullopt },
        GateCase { "nanFrontier", { { "a", 0.1, 0.5 } }, std::nan(""), std::nullopt },
        GateCase { "wordsJoinedWithoutSeparator", { { "你", 0.1, 0.3 }, { "好", 0.3, 0.5 }, { " AI", 0.5, 0.8 } }, 2.0, "你好 AI" },
        GateCase { "spacedEnglishWordsKeepTheirOwnSpaces",
            { { " Good", 0.1, 0.3 }, { " morning,", 0.3, 0.6 }, { " everyone", 0.6, 0.9 } }, 2.0, " Good morning, everyone" },
        GateCase { "bareEnglishWordsGetOneSpace",
            { { "Good", 0.1, 0.3 }, { "morning", 0.3, 0.6 }, { "2024", 0.6, 0.9 }, { "café", 0.9, 1.2 } }, 2.0,
            "Good morning 2024 café" },
        GateCase { "bareWordsNeverSpaceACJKCharacter",
            { { "我们", 0.1, 0.3 }, { "的", 0.3, 0.4 }, { "AI", 0.4, 0.6 }, { "demo", 0.6, 0.8 }, { "很好", 0.8, 1.0 } }, 2.0,
            "我们的AI demo很好" }),
    [](const testing::TestParamInfo<GateCase>& param) { return std::string(param.param.name); });

struct MarkerCase {
    const char* name;
    std::string text;
    std::string cleaned;
};

void PrintTo(const MarkerCase& c, std::ostream* os) { *os << c.name; }

class MarkerTable : public testing::TestWithParam<MarkerCase> { };

TEST_P(MarkerTable, RemovesMarkers)
{
    EXPECT_EQ(TimedTranscriptGate::removeMarkers(GetParam().text), GetParam().cleaned);
}

// A marker runs from "<|" to the first '>' after it and must end in "|>" there. Long
// openings once exhausted the stack of the pattern matcher that removed markers.
const std::string kLongOpening = "<|" + std::string(19000, 'x');
// Ten thousand openings with no '>' among them: with a final |>, the leftmost opening spans them
// all and the whole text goes; with a final a>, no marker closes and nothing goes.
const std::string kManyOpenings = [] {
    std::string text;
    for (int i = 0; i < 10000; ++i)
        text += "<|";
    return text;
}();

// Openings are tried leftmost first. An opening whose first following '>' has no '|' right before
// it ends no marker and stays as text, yet a later opening can still match. The megabyte case
// checks that length alone does not stop a closed marker from being removed.
INSTANTIATE_TEST_SUITE_P(TimedTranscriptGate, MarkerTable,
    testing::Values(MarkerCase { "noMarker", "hello | world > <", "hello | world > <" },
        MarkerCase { "languageAndTimestamps", "<|en|><|0.00|> Hi<|1.20|>", " Hi" },
        MarkerCase { "betweenCJKCharacters", "你好<|zh|>世界", "你好世界" },
        MarkerCase { "emptyMarker", "a<||>b", "ab" },
        MarkerCase { "openingBarDoesNotClose", "a<|>b", "a<|>b" },
        MarkerCase { "innerBarsBelongToTheMarker", "<|a|b|>c", "c" },
        MarkerCase { "lineBreakInside", "<|a\nb|>c", "c" },
        MarkerCase { "endsAtTheFirstClosingBracket", "<|a|>|>", "|>" },
        MarkerCase { "bracketWithoutBarEndsNoMarker", "<|a>b|>", "<|a>b|>" },
        MarkerCase { "laterOpeningAfterAFailedOne", "<|a> <|b|>c", "<|a> c" },
        MarkerCase { "leftmostOpeningWins", "<|<|x|>y", "y" },
        MarkerCase { "unclosed", "x<|abc", "x<|abc" },
        MarkerCase { "longUnclosed", kLongOpening, kLongOpening },
        MarkerCase { "longClosed", kLongOpening + "|>tail", "tail" },
        MarkerCase { "megabyteClosed", "<|" + std::string(1 << 20, 'x') + "|>tail", "tail" },
        MarkerCase { "manyOpeningsNoClosingBar", kManyOpenings + "a>", kManyOpenings + "a>" },
        MarkerCase { "manyOpeningsOneMarker", kManyOpenings + "|>", "" }),
    [](const testing::TestParamInfo<MarkerCase>& param) { return std::string(param.param.name); });

// Every short text over the characters that matter reads as the pattern <\|[^>]*\|> does
// (leftmost, non-overlapping), which is what markers were defined by.
TEST(TimedTranscriptGate, RemovesMarkersAsThePatternOnEveryShortText)
{
    // The regular expression is the reference: [^>]* cannot cross a '>', so a marker ends at the
    // first '>' after its opening and counts only if a '|' sits right before it.
    const std::regex marker(R"(<\|[^>]*\|>)");
    const std::string alphabet = "<|>a";
    // Covers all 4^0 + … + 4^7 = 21845 strings over the four letters, the empty one included.
    for (size_t length = 0; length <= 7; ++length) {
        std::vector<size_t> digits(length, 0);
        while (true) {
            std::string text;
            for (size_t d : digits)
                text += alphabet[d];
            ASSERT_EQ(TimedTranscriptGate::removeMarkers(text), std::regex_replace(text, marker, "")) << text;
            // Counts the digits up in base 4, least significant first; when every digit wraps back
            // to 0, k reaches length and all strings of this length are done. For length 0 this
            // happens right after the empty string.
            size_t k = 0;
            while (k < length && ++digits[k] == alphabet.size())
                digits[k++] = 0;
            if (k == length)
                break;
        }
    }
}

TEST(TimedTranscriptGate, WordEndingAfterTheFrontierIsCutThere)
{
    TimedTranscriptGate gate;
    // The word starts before the 2.0 s frontier, so it is kept, and the gate records 2.0 as its
    // audio frontier rather than the word's 3.0 end.
    EXPECT_EQ(gate.accept({ { "a", 1.0, 3.0 } }, 2.0), std::optional<std::string>("a"));
    EXPECT_DOUBLE_EQ(gate.audioFrontier, 2.0);
}

TEST(TimedTranscriptGate, EmitsOnlyWhenTheTranscriptAdvancesMoreThanSixtyMilliseconds)
{
    // The latest end moves from 1.0 s to either 1.05 s or 1.07 s; only the 70 ms advance passes
    // the 60 ms threshold and yields a second emission.
    for (auto [advance, emissions] : std::vector<std::pair<double, int>> { { 0.05, 1 }, { 0.07, 2 } }) {
        TimedTranscriptGate gate;
        int count = 0;
        count += gate.accept({ { "a", 0.5, 1.0 } }, 5.0).has_value();
        count += gate.accept({ { "a", 0.5, 1.0 }, { "b", 1.0, 1.0 + advance } }, 5.0).has_value();
        EXPECT_EQ(count, emissions) << advance;
    }
}

TEST(TimedTranscriptGate, EmitsTheLastSixSecondsOnly)
{
    TimedTranscriptGate gate;
    std::vector<Word> words;
    for (int i = 0; i < 40; ++i) // 20 s of half-second words
        words.push_back({ std::to_string(i) + " ", i * 0.5, i * 0.5 + 0.5 });
    const auto text = gate.accept(words, 20.0);
    ASSERT_TRUE(text);
    // The latest end is 20 s; words ending after 14 s are 28 … 39.
    std::string expected;
    // Word 27 ends at exactly 14.0 s and is left out, so the six-second cut keeps only words that
    // end strictly after it.
    for (int i = 28; i < 40; ++i)
        expected += std::to_string(i) + " ";
    EXPECT_EQ(*text, expected);
}

TEST(TimedTranscriptionStream, LevelIsTwentyTimesRmsCappedAtOne)
{
    // Silence gives 0, a ±1 square wave has RMS 1 and hits the cap, and a 0.05 sine has RMS
    // 0.05/√2 ≈ 0.0354, which times 20 is about 0.707.
    EXPECT_EQ(TimedTranscriptionStream::level(std::vector<float>(1024, 0.0f)), 0.0f);
    std::vector<float> square(1024);
    for (size_t i = 0; i < square.size(); ++i)
        square[i] = i % 2 ? 1.0f : -1.0f;
    EXPECT_EQ(TimedTranscriptionStream::level(square), 1.0f);
    std::vector<float> sine(16000);
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = 0.05f * static_cast<float>(std::sin(2 * M_PI * 440.0 * static_cast<double>(i) / 16000.0));
    EXPECT_NEAR(TimedTranscriptionStream::level(sine), 0.707, 0.01);
}

// A speaker's words in absolute time; the fake engine returns those inside each window,
// timed from the window's start, as a word-timed engine does.
TranscriptionOutcome wordsInWindow(const std::vector<Word>& speech, const std::vector<float>& samples)
{
    // Sample values are their absolute indices, so the first value divided by 16000 is the
    // window's start in seconds, and the last value plus one gives its end.
    const double windowStart = samples.front() / 16000.0;
    const double windowEnd = (samples.back() + 1) / 16000.0;
    TranscriptionResult result;
    for (const auto& word : speech) {
        // A word belongs to the window that holds its start, and its times are shifted to be
        // relative to that start.
        if (word.start >= windowStart && word.start < windowEnd) {
            result.text += word.text;
            result.words.push_back({ word.text, word.start - windowStart, word.end - windowStart });
        }
    }
    return { { result }, std::nullopt };
}

struct StreamFixture : testing::Test {
    StreamFixture()
        : engine(std::make_shared<FakeWordTimedEngine>())
    {
    }
    void startStream(std::optional<std::string> language = "zh")
    {
        // The text and level callbacks post to the manual loop instead of touching the fixture
        // directly, so texts and levels change only while the test thread runs the loop; the third
        // text argument is ignored.
        stream = std::make_unique<TimedTranscriptionStream>(
            engine, language,
            [this](const std::string& text, double frontier, double) {
                loop.post([this, text, frontier] { texts.push_back({ text, frontier }); });
            },
            [this](float level) { loop.post([this, level] { levels.push_back(level); }); });
        // The finish callback records completion and any error the same way; the waits below poll
        // finished.
        stream->start([this](std::optional<SpeechError> error) {
            loop.post([this, error] {
                finished = true;
                failure = error;
            });
        });
    }
    void deliverUpTo(int64_t total)
    {
        // Sends the samples numbered from the last delivered index up to total, which keeps each
        // value equal to its absolute index.
        engine->recorder.deliver(numberedSamples(delivered, total - delivered));
        delivered = total;
    }

    ManualLoop loop;
    std::shared_ptr<FakeWordTimedEngine> engine;
    std::unique_ptr<TimedTranscriptionStream> stream;
    std::vector<std::pair<std::string, double>> texts;
    std::vector<float> levels;
    bool finished = false;
    std::optional<SpeechError> failure;
    int64_t delivered = 0;
};

TEST_F(StreamFixture, DecodesEveryThreeHundredFiftyMillisecondsOfNewAudio)
{
    const std::vector<Word> speech = { { "大家", 0.05, 0.30 }, { "好", 0.30, 0.34 }, { "今天", 0.40, 0.60 } };
    // While the first window decodes, one sample short of the next 0.35 s arrives, so the
    // loop finds exactly that much new audio when the decode returns. It must wait for the
    // last sample rather than decode a window of 11199.
    std::atomic<bool> firstDecode = true;
    // The first decode delivers samples 5600 to 11198 itself, bypassing deliverUpTo, which is why
    // delivered is set by hand below.
    engine->setResponder([&](const std::vector<float>& samples) {
        if (firstDecode.exchange(false))
            engine->recorder.deliver(numberedSamples(5600, 5599));
        return wordsInWindow(speech, samples);
    });
    startStream();
    ASSERT_TRUE(engine->recorder.waitUntilRecording());

    // 5599 samples are one short of the 5600, or 0.35 s, that start a decode; the next sample
    // completes it.
    deliverUpTo(5599);
    deliverUpTo(5600);
    ASSERT_TRUE(waitUntil(loop, [&] { return texts.size() == 1; }));
    // The first window covers 0 to 0.35 s, so 今天 at 0.40 s is absent and the frontier is the end
    // of 好 at 0.34 s.
    EXPECT_EQ(texts[0].first, "大家好");
    EXPECT_DOUBLE_EQ(texts[0].second, 0.34);

    // Accounts for the samples the responder delivered, so the next call sends only sample 11199.
    delivered = 11199;
    deliverUpTo(11200);
    ASSERT_TRUE(waitUntil(loop, [&] { return texts.size() == 2; }));
    // Exactly two decodes, of 5600 and then 11200 samples, with no decode of 11199 samples in
    // between.
    EXPECT_EQ(engine->windows(), (std::vector<int64_t> { 5600, 11200 }));
    EXPECT_EQ(texts[1].first, "大家好今天");
    EXPECT_DOUBLE_EQ(texts[1].second, 0.60);

    // The decode settings the stream passed to the engine, including the language given to
    // startStream and word timestamps switched on.
    const auto options = engine->options();
    EXPECT_EQ(options.language, std::optional<std::string>("zh"));
    EXPECT_EQ(options.sampleLength, 224);
    EXPECT_TRUE(options.wordTimestamps);
    EXPECT_EQ(options.topK, 5);
    // Once both decodes are done, at least two recorder purges and at least one level report are
    // required.
    EXPECT_GE(engine->recorder.purges, 2);
    EXPECT_FALSE(levels.empty());

    // stop must end the run without an error and leave the recorder stopped.
    stream->stop();
    ASSERT_TRUE(waitUntil(loop, [&] { return finished; }));
    EXPECT_FALSE(failure);
    EXPECT_FALSE(engine->recorder.isRecording());
}

TEST_F(StreamFixture, LateWindowsKeepAbsoluteTimes)
{
    // Twenty seconds of audio in one go: the window holds the last twelve, starting at 8 s.
    const std::vector<Word> speech = { { "early", 2.0, 2.5 }, { "late", 19.0, 19.5 } };
    engine->setResponder([&](const std::vector<float>& samples) { return wordsInWindow(speech, samples); });
    startStream();
    ASSERT_TRUE(engine->recorder.waitUntilRecording());
    // 320000 samples is 20 s. The window's last 192000 samples start at sample 128000, which is 8
    // s, so early at 2 s falls outside and late keeps its absolute end of 19.5 = 8 + 11.5 s.
    deliverUpTo(320000);
    ASSERT_TRUE(waitUntil(loop, [&] { return !texts.empty(); }));
    EXPECT_EQ(texts[0].first, "late");
    EXPECT_DOUBLE_EQ(texts[0].second, 19.5);
    // A single decode of the full window, not one for every 0.35 s of the backlog.
    EXPECT_EQ(engine->windows(), (std::vector<int64_t> { 192000 }));
}

TEST_F(StreamFixture, FailuresEndTheRun)
{
    struct Case {
        const char* name;
        std::function<void(FakeWordTimedEngine&)> arrange;
        SpeechError expected;
    };
    const SpeechError noMic { "Audio", 7, "no input device" };
    const SpeechError decodeError { "Decoder", 3, "out of memory" };
    const std::vector<Case> cases = {
        { "recording cannot start", [&](FakeWordTimedEngine& e) { e.recorder.startError = noMic; }, noMic },
        { "text without word timings",
            [](FakeWordTimedEngine& e) {
                // Text that comes with an empty word list must fail the run rather than be
                // emitted.
                e.setResponder([](const std::vector<float>&) { return TranscriptionOutcome { { { "你好", {} } }, std::nullopt }; });
            },
            SpeechError { "Tavilo.TimedWhisper", 1, "语音模型未返回词级时间信息，无法稳定跟随。" } },
        { "transcription error",
            [&](FakeWordTimedEngine& e) { e.setResponder([&](const std::vector<float>&) { return TranscriptionOutcome { {}, decodeError }; }); },
            decodeError },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new engine and cleared fixture state; the previous stream is reset at
        // the end of each pass.
        engine = std::make_shared<FakeWordTimedEngine>();
        finished = false;
        failure.reset();
        delivered = 0;
        c.arrange(*engine);
        startStream();
        // When recording cannot start there is nothing to wait for or deliver, and the failure
        // must arrive on its own.
        if (!engine->recorder.startError) {
            ASSERT_TRUE(engine->recorder.waitUntilRecording());
            deliverUpTo(6000);
        }
        ASSERT_TRUE(waitUntil(loop, [&] { return finished; }));
        EXPECT_EQ(failure, std::optional<SpeechError>(c.expected));
        EXPECT_FALSE(engine->recorder.isRecording());
        // Every failure path, a failed start included, stops the recorder at least once.
        EXPECT_GE(engine->recorder.stops, 1);
        stream.reset();
    }
}

TEST_F(StreamFixture, SilenceWithoutTextIsNoFailure)
{
    // Whitespace-only text with no words counts as silence: it produces no text and no failure.
    engine->setResponder([](const std::vector<float>&) { return TranscriptionOutcome { { { "  ", {} } }, std::nullopt }; });
    startStream();
    ASSERT_TRUE(engine->recorder.waitUntilRecording());
    deliverUpTo(6000);
    // Waits for a decode, so stop is tested after a decode that found nothing.
    ASSERT_TRUE(waitUntil(loop, [&] { return engine->decodes >= 1; }));
    stream->stop();
    ASSERT_TRUE(waitUntil(loop, [&] { return finished; }));
    EXPECT_FALSE(failure);
    EXPECT_TRUE(texts.empty());
}

TEST_F(StreamFixture, StartsOnlyOnce)
{
    startStream();
    ASSERT_TRUE(engine->recorder.waitUntilRecording());
    // A second start while running must not start recording again; its callback does nothing.
    stream->start([](std::optional<SpeechError>) {});
    stream->stop();
    ASSERT_TRUE(waitUntil(loop, [&] { return finished; }));
    stream.reset();
    // Only the first start reached the recorder.
    EXPECT_EQ(engine->recorder.starts, 1);
}

} // namespace
