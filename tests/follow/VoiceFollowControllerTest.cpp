/*
 * Tests VoiceFollowController against fakes: a ManualLoop that owns time and timers, a fake system
 * speech factory, fake permissions, a fake local-engine factory and a real FollowDiagnostics. A
 * test calls start with a script and feeds recognition through engine().say and engine().end. It
 * advances the loop to fire the quarter-second restart delay and the display timers. It then
 * checks the controller's observable values: status text, cursor, confirmed, display and scroll
 * offsets, current line and reread revision. The static helpers are checked without a fixture, and
 * the last test reads back the JSON lines the diagnostics writer produced.
 */
#include "DistinctSounds.h"
#include "FakeSystemSpeech.h"
#include "FakeWordTimedEngine.h"

#include "TempDir.h"
#include "base/DurableFile.h"
#include "base/NotificationCenter.h"
#include "base/PreferencesStore.h"
#include "follow/PhoneticKey.h"
#include "follow/ScriptTokenizer.h"
#include "follow/VoiceFollowController.h"
#include "strings/LocalizationManager.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>
#include <sstream>

using namespace tavilo;
using namespace tavilo::testing_support;
using namespace std::chrono_literals;

namespace {

// A script of characters that all sound different, so every run of five identifies one place.
std::string distinctSoundScript(size_t count)
{
    // Concatenates the characters with no separator, so the result is one line of `count`
    // characters.
    std::string script;
    for (const auto& character : distinctSoundCharacters(count))
        script += character;
    return script;
}

// The first n characters of a text of three-byte characters.
std::string firstCharacters(const std::string& text, size_t n) { return text.substr(0, 3 * n); }
// Half-open range [from, to) in characters, assuming three bytes each; for example characters(s,
// 10, 20) is bytes 30 to 60, ten characters.
std::string characters(const std::string& text, size_t from, size_t to) { return text.substr(3 * from, 3 * (to - from)); }

// Members are built in declaration order, so every service the controller holds a reference to
// already exists when it is constructed. In reverse order, the controller is destroyed before the
// services.
struct ControllerFixture : testing::Test {
    ControllerFixture()
        : localization(preferences, notifications)
        , controller(VoiceFollowServices { loop, localization, systemEngines, permissions, localEngines, resources.path(),
              diagnostics })
    {
    }
    // Dropped recognisers are released by a posted task; let it run while their factory
    // still exists.
    ~ControllerFixture() override { loop.runPending(); }

    std::string text(LK key) const { return localization.text(key); }
    // Returns the recogniser of the current run; tests call it only at points where a run is
    // expected to be live.
    FakeSystemEngine& engine()
    {
        auto* running = systemEngines.running();
        EXPECT_NE(running, nullptr);
        return *running;
    }
    // Any pending timer counts, so this also reports true while only a restart is scheduled.
    bool displayLoopRunning() { return loop.pendingTimerCount() > 0; }

    ManualLoop loop;
    PreferencesStore preferences;
    NotificationCenter notifications;
    LocalizationManager localization;
    TempDir resources;
    FakeSystemFactory systemEngines;
    FakePermissions permissions;
    FakeEngineFactory localEngines;
    FollowDiagnostics diagnostics;
    VoiceFollowController controller;
    // Declared after the controller, so it is initialised last; it holds 120 characters and has no
    // newline.
    const std::string script = distinctSoundScript(120);
};

// The rows show that each line is trimmed at both ends, empty lines are dropped, and "\r\n",
// "\r\r\n" and a lone "\r" all end a line. A text made only of whitespace prepares to the empty
// string.
TEST(VoiceFollowControllerStatic, PrepareScript)
{
    const std::vector<std::pair<std::string, std::string>> table = {
        { "A\r\n\r\n  B  ", "A\nB" },
        { "\t x \n\n y\r\r\n z", "x\ny\nz" },
        { " \n\t\n", "" },
        { "abc\r \nnext", "abc\nnext" }, // a carriage return behind trailing spaces goes too
    };
    for (const auto& [text, prepared] : table)
        EXPECT_EQ(VoiceFollowController::prepareScript(text), prepared) << testing::PrintToString(text);
}

// Under automatic, three Chinese characters against three English words choose zh-CN and two
// against three choose en-US. An empty token list falls back to en-US, an explicit engine
// overrides the count, and whisperMixed always asks for the local recogniser with "auto".
TEST(VoiceFollowControllerStatic, RecognitionChoice)
{
    using Choice = RecognitionChoice;
    const auto threeAndThree = tokenize("中文字 one two three");
    const auto twoAndThree = tokenize("中文 one two three");
    EXPECT_EQ(VoiceFollowController::recognitionChoice(VoiceEngine::automatic, threeAndThree), (Choice { "zh-CN", RecognizerKind::system }));
    EXPECT_EQ(VoiceFollowController::recognitionChoice(VoiceEngine::automatic, twoAndThree), (Choice { "en-US", RecognizerKind::system }));
    EXPECT_EQ(VoiceFollowController::recognitionChoice(VoiceEngine::automatic, {}), (Choice { "en-US", RecognizerKind::system }));
    EXPECT_EQ(VoiceFollowController::recognitionChoice(VoiceEngine::appleZh, twoAndThree), (Choice { "zh-CN", RecognizerKind::system }));
    EXPECT_EQ(VoiceFollowController::recognitionChoice(VoiceEngine::appleEn, threeAndThree), (Choice { "en-US", RecognizerKind::system }));
    EXPECT_EQ(VoiceFollowController::recognitionChoice(VoiceEngine::whisperMixed, {}), (Choice { "auto", RecognizerKind::local }));
    EXPECT_EQ(VoiceFollowController::whisperLanguage(threeAndThree), "zh");
    EXPECT_EQ(VoiceFollowController::whisperLanguage(twoAndThree), "en");
}

// Offsets count characters of the prepared text, newline included: "A\nB" has B at 2 and 3
// characters, "abc\nnext" has next at 4 and 3 + 1 + 4 = 8. Each start on the same controller sets
// the line index and confirmed offset back to 0.
TEST_F(ControllerFixture, LoadingPreparesLinesAndOffsets)
{
    struct Case {
        std::string text;
        std::vector<std::string> lines;
        std::vector<int64_t> starts;
        int64_t characters;
    };
    const std::vector<Case> cases = {
        { "A\r\n\r\n  B  ", { "A", "B" }, { 0, 2 }, 3 },
        { "abc\r \nnext", { "abc", "next" }, { 0, 4 }, 8 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        controller.start(c.text, "zh-CN", RecognizerKind::system);
        EXPECT_EQ(controller.lines(), c.lines);
        EXPECT_EQ(controller.lineStartOffsets(), c.starts);
        EXPECT_EQ(controller.scriptCharacterCount(), c.characters);
        EXPECT_EQ(controller.currentLineIndex(), 0);
        EXPECT_EQ(controller.confirmedCharOffset(), 0);
    }
}

// Observers are called synchronously; whatever they read must already belong to the value
// they are told about: the new script's lines on a reset, the new position on a move.
TEST_F(ControllerFixture, ObserversReadTheStateTheyAreToldAbout)
{
    // One snapshot of everything an observer could read; the defaulted == lets a whole snapshot be
    // compared at once.
    struct View {
        std::vector<std::string> lines;
        std::vector<int64_t> starts;
        int64_t lineIndex = 0;
        int64_t confirmed = 0;
        double base = 0;
        double display = 0;
        double scroll = 0;
        bool operator==(const View&) const = default;
    };
    auto read = [&] {
        return View { controller.lines(), controller.lineStartOffsets(), controller.currentLineIndex(),
            controller.confirmedCharOffset(), controller.baseCharOffset(), controller.displayCharOffset().get(),
            controller.scrollCharOffset().get() };
    };
    std::optional<View> onReset;
    std::optional<View> onCursor;
    // Both subscriptions are held in locals for the whole test, so the callbacks record a snapshot
    // each time the value changes.
    auto resetWatch = controller.followReset().observeChanges([&](const Uuid&) { onReset = read(); });
    auto cursorWatch = controller.cursor().observeChanges([&](const int64_t&) { onCursor = read(); });

    const std::string first = characters(script, 0, 10) + "\n" + characters(script, 10, 60);
    controller.start(first, "zh-CN", RecognizerKind::system);
    engine().say(characters(script, 0, 45)); // a jump, shown at once
    EXPECT_EQ(onCursor, read());
    EXPECT_EQ(read().lineIndex, 1);
    // Ending the run without error schedules a restart; the 250 ms wait lets the new run exist
    // before the next say.
    loop.advance(1s);
    engine().end();
    loop.advance(250ms);
    // The new run hears characters 5 to 25, behind the current position, so it counts as the first
    // reread.
    engine().say(characters(script, 5, 25)); // back: a reread
    EXPECT_EQ(onCursor, read());
    EXPECT_EQ(controller.rereadRevision().get(), 1);

    // With permissions deferred, the second start stops after loading the script, which isolates
    // the reset notification from any recognition.
    permissions.deferred = true; // keep the next start at its loading
    // Three lines of 5, 5 and 10 characters, so a reset observer that read the old script would
    // see two lines.
    const std::string second = characters(script, 60, 65) + "\n" + characters(script, 65, 70) + "\n"
        + characters(script, 70, 80);
    controller.start(second, "zh-CN", RecognizerKind::system);
    ASSERT_EQ(controller.lines().size(), 3u);
    EXPECT_EQ(onReset, read());
    EXPECT_EQ(onCursor, read());
    EXPECT_EQ(read().lineIndex, 0);
}

// A recogniser may build its language model from the script: both factories are given the
// prepared text the controller was started with, on every run.
TEST_F(ControllerFixture, RecognisersAreGivenTheScript)
{
    // Leading spaces, a CRLF plus a blank line, a tab and trailing spaces all have to vanish in
    // preparation.
    const std::string text = "  " + characters(script, 0, 8) + " \r\n\r\n\tHello world 2024  ";
    const std::string prepared = characters(script, 0, 8) + "\nHello world 2024";
    // Checks both the prepared text and its token keys, so a recogniser given the raw text would
    // fail here.
    auto expectScript = [&](const std::shared_ptr<const RecognitionScript>& given) {
        ASSERT_NE(given, nullptr);
        EXPECT_EQ(given->text, prepared);
        EXPECT_EQ(given->words, tokenKeys(prepared));
    };

    controller.start(text, "zh-CN", RecognizerKind::system);
    // A clean end restarts after 250 ms; the second creation must receive the same prepared script
    // as the first.
    engine().end(); // a restart asks again
    loop.advance(250ms);
    ASSERT_EQ(systemEngines.scripts.size(), 2u);
    expectScript(systemEngines.scripts[0]);
    expectScript(systemEngines.scripts[1]);

    // advance(0ms) lets zero-delay work run, after which exactly one local-engine request exists,
    // carrying the script and the language chosen for it.
    controller.start(text, "auto", RecognizerKind::local);
    loop.advance(0ms);
    ASSERT_EQ(localEngines.requests.size(), 1u);
    expectScript(localEngines.requests[0].script);
    EXPECT_EQ(localEngines.requests[0].language, "zh");
}

TEST_F(ControllerFixture, NoScriptEndsBeforeAnyPermission)
{
    // Both texts prepare to nothing, so the controller must stop before asking for the microphone
    // or starting the display timers.
    for (const std::string empty : { "", " \n\t \r\n" }) {
        controller.start(empty, "zh-CN", RecognizerKind::system);
        EXPECT_EQ(controller.status().get(), text(LK::vfNoScript));
        EXPECT_FALSE(controller.isListening().get());
    }
    EXPECT_EQ(permissions.microphoneRequests, 0);
    EXPECT_FALSE(displayLoopRunning());
}

// The bracketed suffix names the permission that failed; a microphone refusal ends the start
// before speech permission is asked.
TEST_F(ControllerFixture, DeniedPermissions)
{
    permissions.microphone = false;
    controller.start(script, "zh-CN", RecognizerKind::system);
    EXPECT_EQ(controller.status().get(), text(LK::vfPermissionDenied) + "  [mic:false]");
    EXPECT_EQ(permissions.speechRequests, 0);

    permissions.microphone = true;
    permissions.speech = false;
    controller.start(script, "zh-CN", RecognizerKind::system);
    EXPECT_EQ(controller.status().get(), text(LK::vfPermissionDenied) + "  [speech:false]");
    EXPECT_FALSE(controller.isListening().get());
    EXPECT_FALSE(displayLoopRunning());
    EXPECT_TRUE(systemEngines.creations.empty());
}

// The statuses arrive in this order: loading, microphone request and recognition start, then the
// listening text with the on-device mark.
TEST_F(ControllerFixture, ListensOnDevice)
{
    std::vector<std::string> statuses;
    auto subscription = controller.status().observeChanges([&](const std::string& s) { statuses.push_back(s); });
    controller.start(script, "zh-CN", RecognizerKind::system);
    EXPECT_EQ(statuses, (std::vector<std::string> { "准备中…", "请求麦克风权限…", "启动识别…",
                            text(LK::vfListening) + " · " + text(LK::vfOnDevice) }));
    EXPECT_TRUE(controller.isListening().get());
    EXPECT_TRUE(controller.onDevice().get());
    EXPECT_EQ(controller.hint().get(), "");
    // The bool is whether on-device recognition was required, as the diagnostics record it under
    // "requireOnDevice".
    EXPECT_EQ(systemEngines.creations, (std::vector<std::pair<std::string, bool>> { { "zh-CN", true } }));
    EXPECT_TRUE(displayLoopRunning());
}

// When on-device cannot start, a second creation for the same language drops the requirement. The
// status then marks the server path, and the hint asks the user to enable dictation.
TEST_F(ControllerFixture, FallsBackToServerWhenOnDeviceCannotStart)
{
    systemEngines.defaultPlan.supportsOnDevice = false;
    controller.start(script, "en-US", RecognizerKind::system);
    EXPECT_EQ(systemEngines.creations, (std::vector<std::pair<std::string, bool>> { { "en-US", true }, { "en-US", false } }));
    EXPECT_TRUE(controller.isListening().get());
    EXPECT_FALSE(controller.onDevice().get());
    EXPECT_EQ(controller.status().get(), text(LK::vfListening) + " · 云端（延迟较高）");
    EXPECT_EQ(controller.hint().get(), text(LK::vfEnableDictationHint));
}

// The first case has no recogniser at all. In the second, both the on-device attempt and the
// server retry fail with the same error, and the status shows its domain, code and message. In
// either case the display timers keep running, and stop() returns the controller to a clean state
// before the next case.
TEST_F(ControllerFixture, FailureTable)
{
    const SpeechError micError { "Tavilo", 3, "No microphone input (sample rate 0)." };
    struct Case {
        const char* name;
        std::deque<FakeSystemFactory::Plan> plans;
        std::string status;
    };
    const std::vector<Case> cases = {
        { "no recogniser", { { false, false, std::nullopt } }, text(LK::vfUnavailable) + " [recognizer=nil]" },
        { "start fails after the server retry", { { true, true, micError }, { true, true, micError } },
            "启动失败：Tavilo 3: No microphone input (sample rate 0)." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        systemEngines.plans = c.plans;
        controller.start(script, "zh-CN", RecognizerKind::system);
        EXPECT_EQ(controller.status().get(), c.status);
        EXPECT_FALSE(controller.isListening().get());
        EXPECT_TRUE(displayLoopRunning());
        controller.stop();
    }
}

// A failure on device before any recognised text is retried once on the server with the same
// language, and the controller keeps listening.
TEST_F(ControllerFixture, RunFailures)
{
    const SpeechError runError { "kAFAssistantErrorDomain", 1110, "No speech detected" };
    // On device, before any text: one switch to the server.
    controller.start(script, "zh-CN", RecognizerKind::system);
    engine().end(runError);
    EXPECT_EQ(controller.status().get(), text(LK::vfListening) + " · 云端（延迟较高）");
    EXPECT_EQ(systemEngines.creations.back(), (std::pair<std::string, bool> { "zh-CN", false }));
    EXPECT_TRUE(controller.isListening().get());

    // Any other failure stops listening, the display loop keeps running.
    engine().say(firstCharacters(script, 6));
    engine().end(runError);
    EXPECT_EQ(controller.status().get(), "识别错误：kAFAssistantErrorDomain 1110: No speech detected");
    EXPECT_FALSE(controller.isListening().get());
    EXPECT_EQ(controller.audioLevel().get(), 0.0f);
    EXPECT_TRUE(displayLoopRunning());
    EXPECT_EQ(systemEngines.running(), nullptr);
    // The dropped recognisers are released by a posted task, so they are still alive until
    // runPending runs it.
    loop.runPending();
    EXPECT_TRUE(systemEngines.live.empty()); // the dropped recognisers are released
}

// Restarts after silent ends are capped at 60 in a row. 30 silent ends, then a recognised word
// resets the count, then 59 more still listen; the creation count is 1 initial + 30 + 59 = 90. The
// 60th silent end stops without creating a recogniser, even after a further second.
TEST_F(ControllerFixture, SilentRestartsStopAtTheSixtieth)
{
    controller.start(script, "zh-CN", RecognizerKind::system);
    auto endSilently = [&](int runs) {
        for (int i = 0; i < runs; ++i) {
            engine().end();
            loop.advance(250ms);
        }
    };
    endSilently(30);
    engine().say(firstCharacters(script, 1)); // one recognised word starts the count again
    endSilently(59);
    EXPECT_TRUE(controller.isListening().get());
    EXPECT_EQ(systemEngines.creations.size(), 1u + 30 + 59);
    engine().end();
    EXPECT_FALSE(controller.isListening().get());
    EXPECT_EQ(controller.status().get(), "识别已停止（多次重启）");
    loop.advance(1s);
    EXPECT_EQ(systemEngines.creations.size(), 1u + 30 + 59);
}

// The restart timer fires at exactly 250 ms: nothing at 240 ms, a new recogniser at 250 ms.
TEST_F(ControllerFixture, RestartWaitsAQuarterSecond)
{
    controller.start(script, "zh-CN", RecognizerKind::system);
    engine().end();
    loop.advance(240ms);
    EXPECT_EQ(systemEngines.creations.size(), 1u);
    loop.advance(10ms);
    EXPECT_EQ(systemEngines.creations.size(), 2u);
    EXPECT_NE(systemEngines.running(), nullptr);
}

// The run ends first so a restart is pending; stop() must cancel it and the display timers too,
// leaving zero timers, while the cursor and confirmed offset stay at 10.
TEST_F(ControllerFixture, StopKeepsThePositionAndSilencesEverything)
{
    controller.start(script, "zh-CN", RecognizerKind::system);
    engine().say(firstCharacters(script, 10));
    ASSERT_EQ(controller.cursor().get(), 10);
    engine().end();
    controller.stop(); // the pending restart must not happen
    EXPECT_EQ(controller.status().get(), text(LK::vfReady));
    EXPECT_FALSE(controller.isListening().get());
    loop.advance(1s);
    EXPECT_EQ(systemEngines.creations.size(), 1u);
    EXPECT_EQ(loop.pendingTimerCount(), 0u);
    EXPECT_EQ(controller.cursor().get(), 10);
    EXPECT_EQ(controller.confirmedCharOffset(), 10);
}

// A new start stops the running recogniser before preparing the new text, even when that text
// turns out to be empty.
TEST_F(ControllerFixture, StartWhileListeningReplacesTheRun)
{
    controller.start(script, "zh-CN", RecognizerKind::system);
    FakeSystemEngine* first = &engine();
    controller.start("  \n", "zh-CN", RecognizerKind::system);
    EXPECT_TRUE(first->stopped);
    EXPECT_FALSE(controller.isListening().get());
    EXPECT_EQ(controller.status().get(), text(LK::vfNoScript));
    EXPECT_FALSE(displayLoopRunning());
}

// The microphone answer arrives after stop(), and it must not create a recogniser or change the
// ready status.
TEST_F(ControllerFixture, StopWhilePermissionIsAskedWins)
{
    permissions.deferred = true;
    controller.start(script, "zh-CN", RecognizerKind::system);
    controller.stop();
    permissions.pendingMicrophone(true);
    EXPECT_TRUE(systemEngines.creations.empty());
    EXPECT_FALSE(controller.isListening().get());
    EXPECT_EQ(controller.status().get(), text(LK::vfReady));
}

// Two seconds let the display glide onto 10. The jump from 10 to 40 is a move of 30, which snaps
// display and scroll straight to 40 and resets the rate estimate to 0.
TEST_F(ControllerFixture, ThirtyCharacterMoveSnapsBothOffsets)
{
    controller.start(script, "zh-CN", RecognizerKind::system);
    engine().say(firstCharacters(script, 10));
    loop.advance(2s);
    EXPECT_NEAR(controller.displayCharOffset().get(), 10, 1e-6);
    engine().say(firstCharacters(script, 40));
    EXPECT_EQ(controller.cursor().get(), 40);
    EXPECT_EQ(controller.displayCharOffset().get(), 40);
    EXPECT_EQ(controller.scrollCharOffset().get(), 40);
    EXPECT_EQ(controller.charRateEMA(), 0);
}

// After 40, a new run hears characters 20 to 30. The cursor moves back to 30, the reread revision
// becomes 1, and both offsets snap back rather than glide.
TEST_F(ControllerFixture, BackwardMoveIsAReread)
{
    controller.start(script, "zh-CN", RecognizerKind::system);
    engine().say(firstCharacters(script, 40));
    loop.advance(1s);
    engine().end();
    loop.advance(250ms);
    engine().say(characters(script, 20, 30)); // a new run: the speaker went back
    EXPECT_EQ(controller.cursor().get(), 30);
    EXPECT_EQ(controller.rereadRevision().get(), 1);
    EXPECT_EQ(controller.displayCharOffset().get(), 30);
    EXPECT_EQ(controller.scrollCharOffset().get(), 30);
}

// One row of the reading-pace table; `steps` results arrive `stepMilliseconds` apart.
struct LeadCase {
    const char* name;
    RecognizerKind recognizer;
    int64_t charactersPerStep; // read between two results
    int64_t stepMilliseconds;
    int steps;
    double rate; // characters a second the controller should measure
    double lead; // how far the scroll target should run ahead of the confirmed position
};

// Lets gtest print a case by its name in failure messages.
void PrintTo(const LeadCase& c, std::ostream* os) { *os << c.name; }

class LeadTable : public ControllerFixture, public testing::WithParamInterface<LeadCase> { };

// Reads at an even pace through either recogniser. The local one hears audio in which
// every character takes the same share of a step, so its word times carry the same pace.
TEST_P(LeadTable, ScrollRunsAheadByTheReadingRateAndNeverBack)
{
    const LeadCase& c = GetParam();
    const auto step = std::chrono::milliseconds(c.stepMilliseconds);
    std::function<void(int64_t)> readUpTo; // the recogniser reports the first n characters
    std::shared_ptr<FakeWordTimedEngine> speech;
    int64_t samples = 0;
    if (c.recognizer == RecognizerKind::system) {
        controller.start(script, "zh-CN", c.recognizer);
        readUpTo = [&](int64_t n) { engine().say(firstCharacters(script, static_cast<size_t>(n))); };
    } else {
        const int64_t samplesPerCharacter = 16 * c.stepMilliseconds / c.charactersPerStep;
        speech = std::make_shared<FakeWordTimedEngine>();
        // The responder reads the window's first and last sample values as stream positions,
        // matching the numbered samples delivered below.
        speech->setResponder([text = script, samplesPerCharacter](const std::vector<float>& window) {
            // Character i is spoken over samples [i, i + 1) × samplesPerCharacter.
            const auto windowStart = static_cast<int64_t>(window.front());
            const auto windowEnd = static_cast<int64_t>(window.back()) + 1;
            TranscriptionResult result;
            // Emits only characters whose whole span lies inside the window, starting with the one
            // that contains its first sample and stopping at the script's 120. With 1600 samples a
            // character and a window of samples 0 to 1599, only character 0 is emitted.
            for (int64_t i = windowStart / samplesPerCharacter; (i + 1) * samplesPerCharacter <= windowEnd && i < 120; ++i) {
                // Word times are seconds from the start of the window, not of the stream.
                const double start = static_cast<double>(i * samplesPerCharacter - windowStart) / 16000.0;
                const double duration = static_cast<double>(samplesPerCharacter) / 16000.0;
                result.words.push_back({ characters(text, static_cast<size_t>(i), static_cast<size_t>(i + 1)), start,
                    start + duration });
                result.text += result.words.back().text;
            }
            return TranscriptionOutcome { { result }, std::nullopt };
        });
        controller.start(script, "auto", c.recognizer);
        EXPECT_TRUE(controller.isListening().get());
        EXPECT_TRUE(controller.onDevice().get());
        // The zero-delay advance produces the engine request. Completing it and running pending
        // tasks starts the recorder, which has to be recording before samples are delivered.
        loop.advance(0ms);
        ASSERT_EQ(localEngines.requests.size(), 1u);
        localEngines.complete({ speech, std::nullopt });
        loop.runPending();
        EXPECT_EQ(controller.status().get(), "聆听中…（本地语音跟随）");
        ASSERT_TRUE(speech->recorder.waitUntilRecording());
        // Each call delivers only the samples since the previous call and then runs the loop until
        // the cursor reaches n, because the result arrives through posted work.
        readUpTo = [&, samplesPerCharacter](int64_t n) {
            speech->recorder.deliver(numberedSamples(samples, n * samplesPerCharacter - samples));
            samples = n * samplesPerCharacter;
            ASSERT_TRUE(waitUntil(loop, [&] { return controller.cursor().get() == n; })) << n;
        };
    }

    // Each step reports `charactersPerStep` more characters and then lets one step of time pass,
    // which gives the controller an even pace to measure.
    int64_t read = 0;
    for (int i = 0; i < c.steps; ++i) {
        read += c.charactersPerStep;
        readUpTo(read);
        ASSERT_EQ(controller.cursor().get(), read);
        loop.advance(step);
    }
    // 5 characters per 500 ms is 10 a second, and 20 per 1000 ms is 20, capped to 12. The lead is
    // then 0.4 × 10 = 4 and 0.4 × 12 = 4.8 for the system recogniser, and 0.75 × 10 = 7.5 and 0.75
    // × 12 = 9 for the local one.
    EXPECT_NEAR(controller.charRateEMA(), c.rate, 1e-9);
    EXPECT_NEAR(controller.scrollCharOffset().get() - controller.baseCharOffset(), c.lead, 1e-9);
    EXPECT_EQ(controller.currentLineIndex(), 0);

    // No move for more than 0.85 s: the lead lapses, but the scroll target never moves back
    // while the highlight settles on the confirmed position.
    loop.advance(1s);
    // After a second with no result, the scroll target keeps its lead, the display settles on the
    // base offset, and the base equals everything read.
    EXPECT_NEAR(controller.scrollCharOffset().get() - controller.baseCharOffset(), c.lead, 1e-9);
    EXPECT_NEAR(controller.displayCharOffset().get(), controller.baseCharOffset(), 1e-6);
    EXPECT_NEAR(controller.baseCharOffset(), static_cast<double>(read), 1e-9);

    // For the local recogniser, stop() must also end recording.
    controller.stop();
    if (speech) {
        EXPECT_FALSE(speech->recorder.isRecording());
    }
}

// System recognition leads by 0.4 × rate (at most 6 characters), the local recogniser by
// 0.75 × rate (at most 12); the rate itself is capped at 12 characters a second.
INSTANTIATE_TEST_SUITE_P(VoiceFollowController, LeadTable,
    testing::Values(LeadCase { "system10PerSecond", RecognizerKind::system, 5, 500, 7, 10, 4 },
        LeadCase { "systemCappedAt12PerSecond", RecognizerKind::system, 20, 1000, 5, 12, 4.8 },
        LeadCase { "local10PerSecond", RecognizerKind::local, 5, 500, 6, 10, 7.5 },
        LeadCase { "localCappedAt12PerSecond", RecognizerKind::local, 20, 1000, 5, 12, 9 }),
    [](const testing::TestParamInfo<LeadCase>& param) { return std::string(param.param.name); });

// A local engine that fails to load shows its message and stops completely, with no timers left. A
// failed system start, by contrast, keeps the display timers running.
TEST_F(ControllerFixture, LocalRecognizerFailureStopsAndShowsIt)
{
    controller.start(script, "auto", RecognizerKind::local);
    loop.advance(0ms);
    localEngines.complete({ nullptr, SpeechError { "Model", 9, "disk full" } });
    loop.runPending();
    EXPECT_EQ(controller.status().get(), "本地语音启动失败：disk full");
    EXPECT_FALSE(controller.isListening().get());
    EXPECT_EQ(loop.pendingTimerCount(), 0u); // stopped as by stop: no display loop
}

TEST_F(ControllerFixture, CurrentLineFollowsTheHighlight)
{
    // Lines of 10, 10 and 20 characters; the newlines put the line starts at 0, 11 and 22.
    const std::string lines = characters(script, 0, 10) + "\n" + characters(script, 10, 20) + "\n" + characters(script, 20, 40);
    controller.start(lines, "zh-CN", RecognizerKind::system);
    EXPECT_EQ(controller.lineStartOffsets(), (std::vector<int64_t> { 0, 11, 22 }));
    engine().say(characters(script, 0, 16)); // 16 tokens end at character 17 (line 2)
    loop.advance(1s);
    EXPECT_EQ(controller.confirmedCharOffset(), 17);
    EXPECT_EQ(controller.currentLineIndex(), 1);
    // 30 tokens end at 32; from 17 that is a move of 15, under the 30 that snaps, so the display
    // glides and the line index changes only once it has passed 22.
    engine().say(characters(script, 0, 30)); // a move of 15 characters glides into line 3
    EXPECT_EQ(controller.currentLineIndex(), 1);
    loop.advance(1s);
    EXPECT_EQ(controller.currentLineIndex(), 2);
}

// Everything lives in locals so that FollowDiagnostics is destroyed, after an explicit flush,
// before its file is read. The uptime comes from the loop, so the 100 ms advance shows up exactly
// as a gap.
TEST(VoiceFollowControllerDiagnostics, LogsTheSessionInOrder)
{
    ManualLoop loop;
    PreferencesStore preferences;
    NotificationCenter notifications;
    LocalizationManager localization(preferences, notifications);
    TempDir dir;
    FakeSystemFactory systemEngines;
    FakePermissions permissions;
    FakeEngineFactory localEngines;
    std::optional<std::filesystem::path> path;
    {
        FollowDiagnostics::Options options;
        options.uptime = [&loop] { return toSeconds(loop.now().time_since_epoch()); };
        FollowDiagnostics diagnostics(dir.path(), options);
        path = diagnostics.filePath();
        VoiceFollowController controller(
            VoiceFollowServices { loop, localization, systemEngines, permissions, localEngines, dir.path(), diagnostics });
        const std::string script = distinctSoundScript(20);
        controller.start(script, "zh-CN", RecognizerKind::system);
        systemEngines.running()->say(firstCharacters(script, 6));
        loop.advance(100ms);
        systemEngines.running()->say(firstCharacters(script, 8));
        controller.stop();
        diagnostics.flush();
    }
    // The factories outlive the inner scope, so the posted release of dropped recognisers can
    // still run here.
    loop.runPending();
    std::vector<nlohmann::json> records;
    std::istringstream stream(readWholeFile(*path).contents);
    // The file holds one JSON object per line, parsed in order.
    for (std::string line; std::getline(stream, line);)
        records.push_back(nlohmann::json::parse(line));
    std::vector<std::string> events;
    for (const auto& r : records)
        events.push_back(r["event"]);
    // One session record, two engine records (phase 0 for the attempt, phase 1 once started), one
    // per recognition result, then stopped.
    EXPECT_EQ(events, (std::vector<std::string> { "session", "engine", "engine", "recognition", "recognition", "stopped" }));
    EXPECT_EQ(records[0]["values"], nlohmann::json({ { "whisper", 0 } }));
    EXPECT_EQ(records[1]["values"],
        nlohmann::json({ { "phase", 0 }, { "requireOnDevice", 1 }, { "supportsOnDevice", 1 }, { "available", 1 } }));
    EXPECT_EQ(records[2]["values"], nlohmann::json({ { "phase", 1 }, { "onDevice", 1 } }));
    // The first result has no earlier callback, hence -1; the second comes 100 ms later, with the
    // 6 from the first result as its starting position.
    EXPECT_EQ(records[3]["values"]["callbackGapMs"], -1);
    EXPECT_EQ(records[3]["values"]["after"], 6);
    EXPECT_EQ(records[3]["values"]["decision"], static_cast<int>(AlignmentDecision::uniqueSuffix));
    EXPECT_EQ(records[4]["values"]["callbackGapMs"], 100);
    EXPECT_EQ(records[4]["values"]["before"], 6);
    EXPECT_EQ(records[4]["values"]["tokenCount"], 8);
    EXPECT_EQ(records[4]["values"]["sequence"], 2);
}

} // namespace
