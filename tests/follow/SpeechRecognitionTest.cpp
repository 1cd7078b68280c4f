// Voice follow with the real recogniser on speech that espeak-ng synthesises at run time
// (about a tenth of a second per sentence, so no recordings are kept in the repository).
#include "SpokenScript.h"

#include "base/ManualLoop.h"
#include "follow/FollowRecording.h"
#include "follow/LocalSpeechEngine.h"
#include "follow/PocketSphinxEngines.h"
#include "follow/ScriptTokenizer.h"
#include "follow/VoiceEngineSupport.h"
#include "strings/StringTable.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace tavilo {
namespace {

using spoken::appendSilence;
using spoken::speak;

// Six one-line paragraphs; the tests use indices into this vector as paragraph numbers, so its
// order is the order in which sentences must be reached.
const std::vector<std::string> kParagraphs = {
    "Good morning everyone, and thank you for coming today.",
    "We built this prompter to help speakers keep their place while they talk.",
    "The first part of this talk explains how the prompter follows your voice.",
    "It listens to the microphone and compares every word with the script.",
    "The second part shows how the scroll speed adapts to your pace.",
    "Thank you for listening, and enjoy the rest of the conference.",
};

// Puts a newline after each paragraph so that each paragraph is its own script line; the skip test
// asserts one sentence start per paragraph.
std::string scriptText()
{
    std::string text;
    for (const auto& p : kParagraphs)
        text += p + "\n";
    return text;
}

// The paragraphs spoken one after another with a short pause, leaving out `skipped`.
std::shared_ptr<const std::vector<float>> spokenScript(int skipped = -1)
{
    std::vector<float> audio;
    for (size_t i = 0; i < kParagraphs.size(); ++i) {
        // With the default of -1 no index matches, and all six paragraphs are spoken.
        if (static_cast<int>(i) == skipped)
            continue;
        const auto sentence = speak(kParagraphs[i]);
        // An empty sentence means speech could not be synthesised; returning null lets each test
        // fail its ASSERT with a clear message instead of following silence.
        if (sentence.empty())
            return nullptr;
        audio.insert(audio.end(), sentence.begin(), sentence.end());
        // A 0.3 s pause after each sentence separates the paragraphs in time.
        appendSilence(audio, 0.3);
    }
    return std::make_shared<const std::vector<float>>(std::move(audio));
}

TEST(SpeechRecognition, FollowsASpokenScriptToItsLastSentence)
{
    const auto audio = spokenScript();
    ASSERT_TRUE(audio) << "espeak-ng is needed to speak the script";
    // Empty options run the follower with its defaults over the whole recording.
    const auto report = followRecording(scriptText(), audio, {});
    // A full, clean reading: all six sentences reached, the last line reached, no restart, and a
    // pronounced share of exactly one.
    EXPECT_EQ(report.sentencesReached, static_cast<int64_t>(kParagraphs.size()));
    EXPECT_TRUE(report.lastLineReached);
    EXPECT_EQ(report.restarts, 0);
    EXPECT_DOUBLE_EQ(report.pronouncedShare, 1.0);
    EXPECT_LT(report.realTimeFactor(), 0.5);
    // Each sentence is entered in order, and not before its audio: the clock is the recording's.
    for (size_t s = 1; s < report.sentenceReachedAt.size(); ++s)
        EXPECT_GT(report.sentenceReachedAt[s], report.sentenceReachedAt[s - 1]);
}

TEST(SpeechRecognition, ASkippedParagraphRelocatesForwardAndNeverBack)
{
    // Index 2 removes the third paragraph from the audio, while the script still holds all six.
    constexpr int kSkipped = 2;
    const auto audio = spokenScript(kSkipped);
    ASSERT_TRUE(audio);
    const auto report = followRecording(scriptText(), audio, {});
    ASSERT_EQ(report.sentenceStartTokens.size(), kParagraphs.size());
    // The first script tokens of the skipped paragraph and of the next one; the cursor positions
    // below are compared against these token indices.
    const int64_t skippedStart = report.sentenceStartTokens[kSkipped];
    const int64_t nextStart = report.sentenceStartTokens[kSkipped + 1];
    // Every paragraph read is reached, the one skipped is passed over.
    for (size_t s = 0; s < kParagraphs.size(); ++s) {
        if (static_cast<int>(s) != kSkipped) {
            // A reached time of zero or more marks a paragraph as entered; the skipped paragraph
            // is not checked, since the cursor may or may not pass through it.
            EXPECT_GE(report.sentenceReachedAt[s], 0) << "paragraph " << s;
        }
    }
    EXPECT_TRUE(report.lastLineReached);
    // Once the cursor is past the skip it never returns to it or before it.
    bool relocated = false;
    // relocated becomes true at the first change whose cursor goes beyond the start of paragraph
    // 3; any later change at or before that start is a backward jump and fails.
    for (const auto& change : report.changes) {
        if (change.cursor > nextStart)
            relocated = true;
        else if (relocated)
            ADD_FAILURE() << "back to token " << change.cursor << " at " << change.audioSeconds << " s";
        // Before relocating, the cursor may drift up to three tokens into the skipped paragraph.
        // It may go further only within the two seconds before paragraph 3 is reached, so a brief
        // false match is tolerated but reading through the skipped paragraph is not.
        EXPECT_FALSE(change.cursor > skippedStart + 3 && change.cursor <= nextStart && !relocated
            && change.audioSeconds < report.sentenceReachedAt[kSkipped + 1] - 2)
            << "read into the skipped paragraph at token " << change.cursor;
    }
    // Rules out a run in which the cursor never gets past the skip, which would pass the loop
    // above without checking anything.
    EXPECT_TRUE(relocated);
}

TEST(SpeechRecognition, ALocaleWithoutAModelHasNoRecognizer)
{
    ManualLoop loop;
    // One second of silence, 16000 zero samples, read as fast as possible; no speech is needed
    // because the recogniser never starts.
    WavFileAudioSourceFactory silence(
        std::make_shared<const std::vector<float>>(16000, 0.0f), WavFileAudioSource::Pacing::asFastAsPossible);
    SphinxModelPaths paths;
    // A folder name under the temp directory that the test expects to hold no models, so xx-XX
    // finds none.
    paths.userModels = std::filesystem::temp_directory_path() / "tavilo-no-models";
    PocketSphinxSpeechEngineFactory factory(loop, silence, paths, "");
    auto script = std::make_shared<const RecognitionScript>(RecognitionScript { "hello world", { "hello", "world" } });
    // The factory still returns an engine for an unknown locale; the missing model shows only as
    // unavailability and as the no-recognizer error from start.
    auto engine = factory.create({ "xx-XX", true, script });
    ASSERT_TRUE(engine);
    EXPECT_FALSE(engine->isAvailable());
    EXPECT_EQ(engine->start(), SystemSpeechEngine::noRecognizerError());
    // en-US stays available with the same paths, so the failure is per locale rather than per
    // factory.
    EXPECT_TRUE(factory.create({ "en-US", true, script })->isAvailable());

    // Through the controller: the status names what is missing.
    FollowRecordingOptions options;
    options.localeID = "xx-XX";
    options.modelPaths = paths;
    const auto report = followRecording("hello world", std::make_shared<const std::vector<float>>(16000, 0.0f), options);
    const auto& table = StringTable::shipped();
    // The status may be in either shipped app language, so both variants with the same suffix are
    // accepted.
    EXPECT_TRUE(report.finalStatus == table.text(LK::vfUnavailable, AppLanguage::en) + " [recognizer=nil]"
        || report.finalStatus == table.text(LK::vfUnavailable, AppLanguage::zhHans) + " [recognizer=nil]")
        << report.finalStatus;
    // With no recogniser, the follower never moves the cursor.
    EXPECT_TRUE(report.changes.empty());

    EXPECT_TRUE(canRunVoiceEngine(VoiceEngine::appleEn, "en-US", paths));
    EXPECT_FALSE(canRunVoiceEngine(VoiceEngine::appleZh, "en-US", paths));
    EXPECT_FALSE(canRunVoiceEngine(VoiceEngine::automatic, "xx-XX", paths));
    const auto zh = voiceEngineSupport(VoiceEngine::whisperMixed, "zh", paths);
    EXPECT_FALSE(zh.runnable);
    // The plain zh code maps to a zh-CN folder under the user models, so the report names where a
    // model would be looked for, and the empty temp folder leaves the engine unrunnable.
    EXPECT_EQ(zh.modelFolder, paths.userModels / "zh-CN");
}

// The word-timed engine's times, on audio whose timing is known: a sentence, two seconds of
// silence, another sentence.
TEST(SpeechRecognition, WordTimedEngineGivesWordTimesFromTheWindowStart)
{
    const auto first = speak("Good morning everyone.");
    const auto second = speak("Thank you for listening.");
    ASSERT_FALSE(first.empty());
    std::vector<float> audio;
    appendSilence(audio, 1.0);
    audio.insert(audio.end(), first.begin(), first.end());
    appendSilence(audio, 2.0);
    // The start of the second sentence in seconds, from the sample count before it at 16 kHz; the
    // whole buffer is one window starting at sample 0.
    const double secondStart = static_cast<double>(audio.size()) / 16000;
    audio.insert(audio.end(), second.begin(), second.end());
    appendSilence(audio, 0.5);

    // The factory needs an audio source, but transcribe below receives the samples directly, so an
    // empty source is enough.
    WavFileAudioSourceFactory none(std::make_shared<const std::vector<float>>(), WavFileAudioSource::Pacing::realTime);
    PocketSphinxWordTimedEngineFactory factory(none);
    auto script = std::make_shared<const RecognitionScript>(
        RecognitionScript { "Good morning everyone.\nThank you for listening.", {} });
    EngineCreation creation;
    // createEngine reports through a callback; the lambda stores the result so the assertion can
    // show the error description when no engine comes back.
    factory.createEngine({ {}, "en", script }, [&](EngineCreation c) { creation = std::move(c); });
    ASSERT_TRUE(creation.engine) << (creation.error ? creation.error->description : "");
    const auto outcome = creation.engine->transcribe(audio, {});
    // One window in, one result out.
    ASSERT_EQ(outcome.results.size(), 1u);
    const auto& words = outcome.results[0].words;
    const std::string& text = outcome.results[0].text;
    EXPECT_NE(text.find("morning everyone"), std::string::npos) << text;
    EXPECT_NE(text.find("for listening"), std::string::npos) << text;
    for (const auto& word : words) {
        // The first sentence lies in [1, 1 + its length], the second after the pause.
        if (word.text == "morning" || word.text == "everyone") {
            // 0.1 s of slack on each side of the first sentence's span, which begins after one
            // second of silence.
            EXPECT_GE(word.start, 1.0 - 0.1);
            EXPECT_LE(word.end, 1.0 + static_cast<double>(first.size()) / 16000 + 0.1);
        }
        if (word.text == "for" || word.text == "listening") {
            EXPECT_GE(word.start, secondStart);
        }
        EXPECT_LT(word.start, word.end);
    }
    EXPECT_LE(words.back().end, static_cast<double>(audio.size()) / 16000);
    // Words come in time order, and consecutive words may overlap by at most 20 ms.
    for (size_t i = 1; i < words.size(); ++i)
        EXPECT_GE(words[i].start, words[i - 1].end - 0.02);
}

TEST(SpeechRecognition, LocalEngineWithoutItsModelShowsTheStartFailure)
{
    ManualLoop loop;
    FollowDiagnostics diagnostics;
    WavFileAudioSourceFactory none(std::make_shared<const std::vector<float>>(), WavFileAudioSource::Pacing::realTime);
    SphinxModelPaths paths;
    paths.userModels = std::filesystem::temp_directory_path() / "tavilo-no-models";
    PocketSphinxWordTimedEngineFactory factory(none, paths, "");
    // LocalSpeechEngine reaches the factory through the loop, so nothing happens until runPending
    // runs the posted work.
    LocalSpeechEngine engine(loop, factory, {}, diagnostics);
    std::vector<std::string> statuses, failures;
    engine.onStatus = [&](const std::string& s) { statuses.push_back(s); };
    engine.onFailure = [&](const std::string& s) { failures.push_back(s); };
    engine.start("zh", std::make_shared<const RecognitionScript>(RecognitionScript { "你好", { "你", "好" } }));
    loop.runPending();
    // Exactly one status, the downloading one, comes before creation fails; the failure text is
    // the fixed prefix followed by the error description.
    EXPECT_EQ(statuses, std::vector<std::string> { LocalSpeechEngine::kDownloadingStatus });
    EXPECT_EQ(failures, std::vector<std::string> { std::string(LocalSpeechEngine::kCreationFailedPrefix)
                                                     + "No recognizer for this language." });
}

// Stopping while the real engine decodes a window returns without waiting for the decode.
TEST(SpeechRecognition, StopDuringADecodeReturnsAtOnce)
{
    const auto spoken = spokenScript();
    ASSERT_TRUE(spoken);
    ManualLoop loop;
    FollowDiagnostics diagnostics;
    // Real-time pacing keeps audio arriving while windows decode, so a decode is in progress when
    // stop is called.
    WavFileAudioSourceFactory recording(spoken, WavFileAudioSource::Pacing::realTime);
    PocketSphinxWordTimedEngineFactory factory(recording);
    LocalSpeechEngine engine(loop, factory, {}, diagnostics);
    engine.start("en", std::make_shared<const RecognitionScript>(RecognitionScript { scriptText(), {} }));
    loop.runPending();
    auto decoder = factory.lastEngine();
    ASSERT_TRUE(decoder);
    // Wait until a few windows have been decoded, so the next one is long and under way.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Pumps the loop in 10 ms waits until three windows are decoded or 20 s pass; the assertion
    // after it catches a timeout.
    while (decoder->usage().windows < 3 && std::chrono::steady_clock::now() < deadline)
        loop.waitForPosted(std::chrono::milliseconds(10));
    const auto usage = decoder->usage();
    ASSERT_GE(usage.windows, 3);
    // The mean decode time per window so far, taken as the expected length of the decode under
    // way.
    const double perWindow = usage.decodeSeconds / static_cast<double>(usage.windows);
    const auto before = std::chrono::steady_clock::now();
    engine.stop();
    const double stopSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
    // Stop must return within 20 ms, which shows it did not block on the running decode.
    EXPECT_LT(stopSeconds, 0.02);
    EXPECT_GT(perWindow, stopSeconds); // the decode it did not wait for takes longer
}

} // namespace
} // namespace tavilo
