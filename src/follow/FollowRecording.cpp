/*
 * Plays a recorded reading of a script through the voice-follow controller and reports how the
 * cursor moved: load and decode times, restarts, backward jumps and the sentences reached.
 * followRecording sets up a manual main loop and the controller's services, and wraps the
 * recording's source factory so that recogniser runs are counted and buffer-callback time is
 * measured. It then drives the loop either in real time or in lockstep with the audio. In lockstep
 * mode the source thread publishes the audio time it needs and blocks on a shared clock until the
 * main thread has advanced the loop that far. After the controller stops, the recorded cursor
 * changes are matched against the sentence start tokens of the prepared script.
 */
#include "FollowRecording.h"

#include "base/ManualLoop.h"
#include "base/NotificationCenter.h"
#include "base/PreferencesStore.h"
#include "follow/PocketSphinxEngines.h"
#include "follow/ScriptTokenizer.h"
#include "follow/TextCharacters.h"
#include "follow/UnavailableRecognizers.h"
#include "follow/WavFileAudioSource.h"
#include "strings/LocalizationManager.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace tavilo {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Measures elapsed seconds on the steady clock; it times loading, decoding and the wall-clock
// limits of the loop.
double secondsSince(SteadyClock::time_point start)
{
    return std::chrono::duration<double>(SteadyClock::now() - start).count();
}

// The recording's sources, counted and timed: how many runs the controller started, how
// long the recogniser spent on the audio, and when the recording ran out.
class MeasuredSources final : public AudioSourceFactory {
public:
    MeasuredSources(AudioSourceFactory& inner, MainLoop& loop, std::function<void()> finished)
        : m_inner(inner)
        , m_loop(loop)
        , m_finished(std::move(finished))
    {
    }
    std::unique_ptr<AudioSource> create() override;
    int64_t created() const { return m_created; }
    double callbackSeconds() const
    {
        std::lock_guard lock(m_mutex);
        return m_callbackSeconds;
    }
    void addCallbackSeconds(double seconds)
    {
        std::lock_guard lock(m_mutex);
        m_callbackSeconds += seconds;
    }
    // The callback is posted, so it runs on the main loop rather than on the source's thread, and
    // only sets a flag there.
    void finished() { m_loop.post(m_finished); }

private:
    AudioSourceFactory& m_inner;
    MainLoop& m_loop;
    std::function<void()> m_finished;
    // Every run after the first counts as one restart in the report.
    int64_t m_created = 0;
    // The mutex guards the callback total, because buffer callbacks add to it on the source's
    // thread while the main thread reads it.
    mutable std::mutex m_mutex;
    double m_callbackSeconds = 0;
};

// Wraps one source so that each buffer callback is timed and the end of the recording is reported
// to the factory.
class MeasuredSource final : public AudioSource {
public:
    MeasuredSource(std::unique_ptr<AudioSource> inner, MeasuredSources& owner)
        : m_inner(std::move(inner))
        , m_owner(owner)
    {
    }
    std::optional<SpeechError> start(BufferCallback onBuffer, FinishedCallback onFinished) override
    {
        // The callbacks capture the factory by pointer and never the wrapper itself.
        MeasuredSources* owner = &m_owner;
        return m_inner->start(
            [owner, onBuffer](const std::vector<float>& samples) {
                // Only the time spent handling the buffer is measured; for non-local engines the
                // report uses it as the decode time.
                const auto begin = SteadyClock::now();
                onBuffer(samples);
                owner->addCallbackSeconds(secondsSince(begin));
            },
            [owner, onFinished](std::optional<SpeechError> error) {
                // The controller's callback, which may be empty, runs first; only then is the
                // factory told the recording finished.
                if (onFinished)
                    onFinished(error);
                owner->finished();
            });
    }
    void stop() override { m_inner->stop(); }

private:
    std::unique_ptr<AudioSource> m_inner;
    MeasuredSources& m_owner;
};

std::unique_ptr<AudioSource> MeasuredSources::create()
{
    // Each call corresponds to one recogniser run started by the controller.
    ++m_created;
    return std::make_unique<MeasuredSource>(m_inner.create(), *this);
}

// Keeps the controller's virtual clock on the recording's time: before each buffer the
// source waits until the main thread has run everything due up to the buffer's end.
struct LockstepClock {
    std::mutex mutex;
    std::condition_variable changed;
    // The audio time, in seconds, that the source thread needs the loop to have reached before it
    // delivers its next buffer.
    double requested = 0;
    // The virtual time, in seconds, that the main thread has advanced the loop to.
    double reached = 0;
    // Set once the controller has stopped, so a source thread that is still waiting is released
    // even though the loop no longer advances.
    bool abandoned = false;
};

// Sentence enders are the ASCII and full-width . ! ? and a line break.
bool isSentenceEnd(std::string_view character)
{
    return character == "." || character == "!" || character == "?" || character == "\n" || character == "。"
        || character == "！" || character == "？";
}

} // namespace

// A token starts a sentence when it is the first token, or when a sentence-ending character lies
// between the previous token's end and its own start; for example, "Hi. Go" with tokens [0,2) and
// [4,6) checks characters 2 and 3, finds '.', and gives {0, 1}.
std::vector<int64_t> sentenceStartTokens(const std::string& preparedScript, const std::vector<ScriptToken>& tokens)
{
    std::vector<int64_t> starts;
    const auto characters = splitCharacters(preparedScript);
    int64_t previousEnd = -1;
    for (size_t i = 0; i < tokens.size(); ++i) {
        bool boundary = i == 0;
        // The scan stops at the first boundary, and offsets beyond the character list never count
        // as one.
        for (int64_t c = std::max<int64_t>(previousEnd, 0); !boundary && c < tokens[i].start; ++c)
            boundary = c < static_cast<int64_t>(characters.size()) && isSentenceEnd(characters[static_cast<size_t>(c)]);
        if (boundary)
            starts.push_back(static_cast<int64_t>(i));
        previousEnd = tokens[i].end;
    }
    return starts;
}

FollowRecordingReport followRecording(
    const std::string& script, std::shared_ptr<const std::vector<float>> samples, const FollowRecordingOptions& options)
{
    FollowRecordingReport report;
    // Without samples the audio length is 0, which leaves only the fixed 30 s as the wall-clock
    // limit.
    report.audioSeconds = samples ? static_cast<double>(samples->size()) / AudioSource::kSampleRate : 0;
    // The local word-timed engine always runs in real time, whatever the option says.
    const bool realTime = options.realTime || options.engine == RecognizerKind::local;

    // Every call builds its own loop, preferences, notifications and diagnostics, so no state
    // carries over between calls.
    ManualLoop loop;
    PreferencesStore preferences;
    NotificationCenter notifications;
    LocalizationManager localization(preferences, notifications);
    FollowDiagnostics diagnostics;
    GrantedSpeechPermissions permissions;
    UnavailableRecognizers unavailable;

    auto clock = std::make_shared<LockstepClock>();
    std::function<void(double)> beforeBuffer;
    if (!realTime) {
        // This runs on the source thread before each buffer, with the audio time at the buffer's
        // end: it publishes that time, wakes the main loop with an empty task, then blocks until
        // the main thread reports the time reached or abandons the run.
        beforeBuffer = [clock, &loop](double seconds) {
            {
                std::lock_guard lock(clock->mutex);
                clock->requested = seconds;
            }
            loop.post([] {}); // wakes the main thread
            std::unique_lock lock(clock->mutex);
            clock->changed.wait(lock, [&] { return clock->abandoned || clock->reached >= seconds; });
        };
    }
    WavFileAudioSourceFactory recording(samples,
        realTime ? WavFileAudioSource::Pacing::realTime : WavFileAudioSource::Pacing::asFastAsPossible, beforeBuffer);
    bool recordingFinished = false;
    // Every source the engines create goes through this wrapper, so runs and callback time are
    // counted; the finished flag is set on the main thread.
    MeasuredSources sources(recording, loop, [&recordingFinished] { recordingFinished = true; });
    PocketSphinxSpeechEngineFactory systemEngines(loop, sources, options.modelPaths, options.espeakProgram);
    systemEngines.useGeneralModel(options.generalModel);
    PocketSphinxWordTimedEngineFactory localEngines(sources, options.modelPaths, options.espeakProgram);

    // Only when the local engine is chosen does the controller get a real word-timed factory;
    // otherwise it gets the unavailable recognisers in that slot.
    VoiceFollowController controller(VoiceFollowServices { loop, localization, systemEngines, permissions,
        options.engine == RecognizerKind::local ? static_cast<WordTimedEngineFactory&>(localEngines) : unavailable, {},
        diagnostics });

    const MonotonicTime startTime = loop.now();
    int64_t previousCursor = 0;
    // Records each cursor move with the virtual audio time, the aligner's decision and the line
    // holding the confirmed offset; a value equal to the last recorded one is ignored.
    auto cursorSubscription = controller.cursor().observe([&](int64_t cursor) {
        if (cursor == previousCursor)
            return;
        FollowCursorChange change;
        change.audioSeconds = toSeconds(loop.now() - startTime);
        change.cursor = cursor;
        change.decision = controller.aligner() ? controller.aligner()->decision() : AlignmentDecision::empty;
        change.charOffset = controller.confirmedCharOffset();
        const auto& starts = controller.lineStartOffsets();
        if (!starts.empty()) {
            const int64_t inside = std::max<int64_t>(change.charOffset - 1, 0);
            const auto it = std::upper_bound(starts.begin(), starts.end(), inside);
            change.lineIndex = std::max<int64_t>(0, static_cast<int64_t>(it - starts.begin()) - 1);
            change.line = controller.lines()[static_cast<size_t>(change.lineIndex)];
        }
        // A cursor lower than the last recorded one counts as a backward jump.
        if (cursor < previousCursor)
            ++report.backwardJumps;
        previousCursor = cursor;
        report.changes.push_back(change);
        if (options.onCursorChange)
            options.onCursorChange(change);
    });

    const auto loadStart = SteadyClock::now();
    controller.start(script, options.localeID, options.engine);
    // Load time covers start and every task it posted.
    loop.runPending();
    report.loadSeconds = secondsSince(loadStart);

    const auto wallStart = SteadyClock::now();
    double virtualSeconds = 0;
    std::optional<SteadyClock::time_point> finishedAt;
    // The word-timed engine decodes its last window after the recording ends.
    const double drainSeconds = options.engine == RecognizerKind::local ? 1.5 : 0.0;
    // This stops a run that never ends: the limit is the audio length plus 30 s in real time, or
    // four times the audio length plus 30 s in lockstep; for example, 60 s of audio gives 90 s or
    // 270 s.
    const double wallLimit = report.audioSeconds * (realTime ? 1.0 : 4.0) + 30;
    while (controller.isListening().get() && secondsSince(wallStart) < wallLimit) {
        // Waits until something is posted or the timeout passes; in lockstep mode the source's
        // empty task is what wakes it.
        loop.waitForPosted(std::chrono::milliseconds(realTime ? 10 : 50));
        // In real time the virtual clock follows wall time; in lockstep mode it moves to the
        // latest time the source asked for, and never goes backwards.
        double target = virtualSeconds;
        if (realTime) {
            target = secondsSince(wallStart);
        } else {
            std::lock_guard lock(clock->mutex);
            target = std::max(target, clock->requested);
        }
        if (target > virtualSeconds) {
            loop.advanceSeconds(target - virtualSeconds);
            virtualSeconds = target;
        }
        if (!realTime) {
            {
                std::lock_guard lock(clock->mutex);
                // reached is published only after the loop has advanced, so the waiting source
                // resumes only once the loop has caught up with the audio.
                clock->reached = virtualSeconds;
            }
            clock->changed.notify_all();
        }
        // The finish time is taken once, when the flag first appears; the loop then keeps running
        // for the drain time before it breaks out.
        if (recordingFinished && !finishedAt)
            finishedAt = SteadyClock::now();
        if (finishedAt && secondsSince(*finishedAt) >= drainSeconds)
            break;
    }
    // Runs the tasks still posted before the transcript is read.
    loop.runPending();
    report.transcript = controller.recognizedText().get();
    // The status the run ended with, not the "ready" that stopping shows.
    const std::string statusBeforeStop = controller.status().get();
    controller.stop();
    {
        std::lock_guard lock(clock->mutex);
        // Releases any source thread still waiting for a time the loop will no longer reach.
        clock->abandoned = true;
    }
    clock->changed.notify_all();
    loop.runPending();
    report.finalStatus = statusBeforeStop;

    // The first source is the initial run and every further one is a restart; max keeps the count
    // at 0 when no source was created.
    report.restarts = std::max<int64_t>(0, sources.created() - 1);
    if (options.engine == RecognizerKind::local) {
        if (auto engine = localEngines.lastEngine())
            report.decodeSeconds = engine->usage().decodeSeconds;
        if (auto model = localEngines.lastModel())
            report.pronouncedShare = model->pronouncedShare();
    } else {
        // For the other engines, decode time is the total time spent inside buffer callbacks.
        report.decodeSeconds = sources.callbackSeconds();
        if (auto model = systemEngines.lastModel())
            report.pronouncedShare = model->pronouncedShare();
    }
    const auto tokens = controller.scriptTokens();
    // Sentence starts are computed over the prepared script together with the controller's tokens.
    report.sentenceStartTokens = sentenceStartTokens(VoiceFollowController::prepareScript(script), tokens);
    report.sentenceReachedAt.assign(report.sentenceStartTokens.size(), -1.0);
    // A sentence counts as reached at the first change whose cursor passes its start token; for
    // example, a sentence starting at token 12 is reached when the cursor first exceeds 12.
    for (const auto& change : report.changes)
        for (size_t s = 0; s < report.sentenceStartTokens.size(); ++s)
            if (report.sentenceReachedAt[s] < 0 && change.cursor > report.sentenceStartTokens[s])
                report.sentenceReachedAt[s] = change.audioSeconds;
    report.sentencesReached = std::count_if(
        report.sentenceReachedAt.begin(), report.sentenceReachedAt.end(), [](double t) { return t >= 0; });
    // With no lines, lastLineReached keeps its default; otherwise it is true when any change
    // landed on the final line.
    if (!controller.lines().empty())
        report.lastLineReached = std::any_of(report.changes.begin(), report.changes.end(),
            [&](const FollowCursorChange& c) { return c.lineIndex == static_cast<int64_t>(controller.lines().size()) - 1; });
    return report;
}

} // namespace tavilo
