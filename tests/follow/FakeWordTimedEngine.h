/*
 * Test doubles for the speech pipeline: a recorder that hands audio to whatever callback the code
 * under test gave it, an engine that answers each decode with a function the test sets, and a
 * factory that holds creation requests until the test answers them. The recorder and the engine
 * each guard their shared state with their own mutex, because the code under test calls them from
 * worker threads while the test thread reads and changes them. `waitUntil` lets a test wait for
 * those threads while still running what they post to a `ManualLoop`.
 */
#pragma once

#include "base/ManualLoop.h"
#include "follow/WordTimedSpeechEngine.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace tavilo::testing_support {

// Waits (really) for worker threads, running what they post to the loop, until `done`.
template<typename Predicate>
bool waitUntil(ManualLoop& loop, Predicate done, std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    // The wait is cut into 20 ms slices so the deadline is checked regularly; it returns false
    // once the deadline passes without `done` holding.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        loop.waitForPosted(std::chrono::milliseconds(20));
    }
    return true;
}

class FakeRecorder final : public SpeechAudioRecorder {
public:
    std::optional<SpeechError> startRecording(std::function<void(std::vector<float>)> onChunk) override
    {
        std::lock_guard lock(m_mutex);
        ++starts;
        // A start error is returned before the callback is kept, so the start is still counted but
        // `isRecording` stays false and `deliver` does nothing.
        if (startError)
            return startError;
        m_onChunk = std::move(onChunk);
        // Wakes `waitUntilRecording` and any other waiter.
        m_changed.notify_all();
        return std::nullopt;
    }
    void purgeSamples() override { ++purges; }
    void stopRecording() override
    {
        std::lock_guard lock(m_mutex);
        // With the callback cleared, later `deliver` calls are no-ops and `isRecording` reports
        // false.
        m_onChunk = nullptr;
        ++stops;
        m_changed.notify_all();
    }

    bool waitUntilRecording(std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        std::unique_lock lock(m_mutex);
        // The predicate covers a start that happened before the wait began, as well as spurious
        // wakeups; the result is false on timeout.
        return m_changed.wait_for(lock, timeout, [this] { return static_cast<bool>(m_onChunk); });
    }
    bool isRecording()
    {
        std::lock_guard lock(m_mutex);
        return static_cast<bool>(m_onChunk);
    }
    // Plays the part of the recording thread.
    void deliver(std::vector<float> chunk)
    {
        // The callback is copied under the lock and called outside it, because `std::mutex` is not
        // recursive and a callback that calls `stopRecording` would otherwise deadlock.
        std::function<void(std::vector<float>)> callback;
        {
            std::lock_guard lock(m_mutex);
            callback = m_onChunk;
        }
        if (callback)
            callback(std::move(chunk));
    }

    std::optional<SpeechError> startError;
    std::atomic<int> starts { 0 };
    std::atomic<int> purges { 0 };
    std::atomic<int> stops { 0 };

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::function<void(std::vector<float>)> m_onChunk;
};

// Transcribes with a function the test gives; records what it was asked.
class FakeWordTimedEngine final : public WordTimedSpeechEngine {
public:
    using Responder = std::function<TranscriptionOutcome(const std::vector<float>&)>;

    ~FakeWordTimedEngine() override
    {
        if (onDestroyed)
            onDestroyed();
    }

    // Reports the test-set `tokenizer` flag; setting it to false makes the engine look unready.
    bool hasTokenizer() const override { return tokenizer; }
    SpeechAudioRecorder& audioRecorder() override { return recorder; }
    TranscriptionOutcome transcribe(const std::vector<float>& samples, const DecodingOptions& options) override
    {
        Responder respond;
        {
            std::lock_guard lock(m_mutex);
            windowSizes.push_back(static_cast<int64_t>(samples.size()));
            lastOptions = options;
            // The responder is copied and run outside the lock, so a responder that blocks does
            // not also block `windows`, `options` or `setResponder`.
            respond = responder;
        }
        // This is counted before the responder runs, so a test sees the decode begin even while
        // the responder is still held.
        ++decodes;
        // With no responder set, the result is an empty `TranscriptionOutcome`.
        return respond ? respond(samples) : TranscriptionOutcome {};
    }
    int64_t maxTokenContext() const override { return 224; }

    std::vector<int64_t> windows()
    {
        std::lock_guard lock(m_mutex);
        return windowSizes;
    }
    DecodingOptions options()
    {
        std::lock_guard lock(m_mutex);
        return lastOptions;
    }
    void setResponder(Responder r)
    {
        std::lock_guard lock(m_mutex);
        responder = std::move(r);
    }

    FakeRecorder recorder;
    bool tokenizer = true;
    std::atomic<int> decodes { 0 };
    // Called by the destructor, on whichever thread lets go of the engine last.
    std::function<void()> onDestroyed;

private:
    std::mutex m_mutex;
    Responder responder;
    std::vector<int64_t> windowSizes;
    DecodingOptions lastOptions;
};

// Holds each creation request until the test answers it.
class FakeEngineFactory final : public WordTimedEngineFactory {
public:
    void createEngine(const WordTimedEngineRequest& request, std::function<void(EngineCreation)> done) override
    {
        requests.push_back(request);
        // Each new request replaces any unanswered callback, while `requests` keeps every request.
        pending = std::move(done);
    }
    void complete(EngineCreation creation)
    {
        // The callback is taken out before it is called, so a second `complete` does nothing and a
        // callback that requests again keeps its new entry.
        auto done = std::move(pending);
        pending = nullptr;
        if (done)
            done(std::move(creation));
    }

    std::vector<WordTimedEngineRequest> requests;
    std::function<void(EngineCreation)> pending;
};

// Samples whose values are their own sample numbers, so a fake engine can tell which part
// of the recording a window holds.
inline std::vector<float> numberedSamples(int64_t first, int64_t count)
{
    // For example `numberedSamples(8000, 3)` gives 8000, 8001, 8002.
    std::vector<float> samples(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i)
        samples[static_cast<size_t>(i)] = static_cast<float>(first + i);
    return samples;
}

} // namespace tavilo::testing_support
