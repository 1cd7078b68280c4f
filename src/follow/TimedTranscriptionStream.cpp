#include "TimedTranscriptionStream.h"

#include "follow/TextCharacters.h"
#include "follow/TimedAudioBuffer.h"
#include "follow/TimedTranscriptGate.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tavilo {

// What the stream, its decoding thread and the recorder's callback share. Each holds it,
// so whichever finishes last frees it, and a late chunk or a late decode finds it intact.
// It holds no engine: a chunk callback that drops the last share must not destroy the
// recorder that is calling it.
struct TimedTranscriptionStream::Shared {
    TimedAudioBuffer buffer;

    std::mutex mutex; // guards `running`, and orders wake-ups with the loop's checks
    std::condition_variable wake;
    bool running = false;

    // The callbacks run only while holding `deliveryMutex` and only while `open`, so once
    // close() returns none is running and none will run again.
    std::mutex deliveryMutex;
    bool open = true;
    TextCallback onText;
    LevelCallback onLevel;
    FinishedCallback onFinished;

    bool isRunning()
    {
        std::lock_guard lock(mutex);
        return running;
    }
    void setRunning(bool value)
    {
        {
            std::lock_guard lock(mutex);
            running = value;
        }
        wake.notify_all();
    }
    // Taking the lock before notifying means a chunk that lands between the loop's check
    // and its wait still wakes it.
    void notifyNewAudio()
    {
        {
            std::lock_guard lock(mutex);
        }
        wake.notify_all();
    }
    template<typename Call>
    void deliver(Call&& call)
    {
        std::lock_guard lock(deliveryMutex);
        if (open)
            call();
    }
    void close()
    {
        TextCallback text;
        LevelCallback level;
        FinishedCallback finished;
        {
            std::lock_guard lock(deliveryMutex);
            open = false;
            text = std::move(onText);
            level = std::move(onLevel);
            finished = std::move(onFinished);
        }
        // The callbacks' captures are released here, outside the lock.
    }
};

TimedTranscriptionStream::TimedTranscriptionStream(std::shared_ptr<WordTimedSpeechEngine> engine,
    std::optional<std::string> language, TextCallback onText, LevelCallback onLevel)
    : m_engine(std::move(engine))
    , m_language(std::move(language))
    , m_shared(std::make_shared<Shared>())
{
    m_shared->onText = std::move(onText);
    m_shared->onLevel = std::move(onLevel);
}

TimedTranscriptionStream::~TimedTranscriptionStream()
{
    stop();
    m_shared->close();
}

float TimedTranscriptionStream::level(const std::vector<float>& samples)
{
    if (samples.empty())
        return 0;
    double sum = 0;
    for (float x : samples)
        sum += static_cast<double>(x) * static_cast<double>(x);
    const double rms = std::sqrt(sum / static_cast<double>(samples.size()));
    return static_cast<float>(std::min(20.0 * rms, 1.0));
}

void TimedTranscriptionStream::start(FinishedCallback finished)
{
    if (m_started.exchange(true))
        return;
    {
        std::lock_guard lock(m_shared->deliveryMutex);
        m_shared->onFinished = std::move(finished);
    }
    m_shared->setRunning(true);
    // Detached: the thread holds its own shares of what it uses and ends by itself once
    // stopped, so neither stop nor the destructor ever waits for a decode.
    std::thread([shared = m_shared, engine = m_engine, language = m_language] {
        auto error = decodeUntilStopped(shared, *engine, language);
        shared->setRunning(false);
        shared->deliver([&] {
            if (shared->onFinished)
                shared->onFinished(std::move(error));
        });
    }).detach();
}

void TimedTranscriptionStream::stop()
{
    if (!m_started)
        return;
    m_shared->setRunning(false);
    if (m_engine)
        m_engine->audioRecorder().stopRecording();
}

std::optional<SpeechError> TimedTranscriptionStream::decodeUntilStopped(
    const std::shared_ptr<Shared>& shared, WordTimedSpeechEngine& engine, const std::optional<std::string>& language)
{
    auto& recorder = engine.audioRecorder();
    // The recorder keeps this callback until it stops, possibly past the run: it reaches the
    // shared state only through a weak reference, and the recorder only as the caller.
    std::weak_ptr<Shared> weakShared = shared;
    SpeechAudioRecorder* chunkSource = &recorder;
    auto startError = recorder.startRecording([weakShared, chunkSource](std::vector<float> chunk) {
        auto target = weakShared.lock();
        if (!target || chunk.empty())
            return;
        target->buffer.append(chunk);
        chunkSource->purgeSamples();
        const float chunkLevel = level(chunk);
        target->deliver([&] {
            if (target->onLevel)
                target->onLevel(chunkLevel);
        });
        target->notifyNewAudio();
    });
    if (startError) {
        shared->setRunning(false);
        recorder.stopRecording();
        return startError;
    }

    DecodingOptions options;
    options.language = language;
    options.sampleLength = engine.maxTokenContext();
    TimedTranscriptGate gate;
    int64_t decodedTotal = 0;
    std::optional<SpeechError> failure;
    while (true) {
        {
            std::unique_lock lock(shared->mutex);
            shared->wake.wait(lock, [&] {
                return !shared->running || shared->buffer.total() - decodedTotal >= kNewSamplesPerDecode;
            });
            if (!shared->running)
                break;
        }
        auto snapshot = shared->buffer.snapshot();
        const int64_t windowStart = snapshot.total - static_cast<int64_t>(snapshot.samples.size());
        // Decoding time is a measurement for the log only.
        const auto decodeStart = std::chrono::steady_clock::now();
        auto outcome = engine.transcribe(snapshot.samples, options);
        if (!shared->isRunning())
            break; // stopped while decoding: the result belongs to no one
        if (outcome.error) {
            failure = outcome.error;
            break;
        }
        std::vector<TimedWord> words;
        bool anyText = false;
        for (auto& result : outcome.results) {
            anyText = anyText || !isBlank(result.text);
            for (auto& word : result.words)
                words.push_back(std::move(word));
        }
        if (words.empty() && anyText) {
            failure = SpeechError { kErrorDomain, kMissingWordTimingsCode, kMissingWordTimingsText };
            break;
        }
        const double offset = static_cast<double>(windowStart) / kSampleRate;
        for (auto& word : words) {
            word.start += offset;
            word.end += offset;
        }
        if (auto text = gate.accept(words, static_cast<double>(snapshot.total) / kSampleRate)) {
            const double decodeSeconds
                = std::chrono::duration<double>(std::chrono::steady_clock::now() - decodeStart).count();
            shared->deliver([&] {
                if (shared->onText)
                    shared->onText(*text, gate.audioFrontier, decodeSeconds);
            });
        }
        decodedTotal = snapshot.total;
    }
    shared->setRunning(false);
    recorder.stopRecording();
    return failure;
}

} // namespace tavilo
