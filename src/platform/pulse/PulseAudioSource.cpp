/*
 * Captures microphone audio through PulseAudio's simple API on a detached thread and hands each
 * buffer to the caller's callback. start opens the record stream and moves the connection and
 * callbacks into a Shared record owned jointly by the source and the thread, so whichever lets go
 * last frees the connection. stop sets the stopped flag and clears open under the delivery mutex;
 * unless it is called from inside a callback, no callback runs after it returns, and the thread
 * leaves after its current read.
 */
#include "PulseAudioSource.h"

#include "follow/SystemSpeechEngine.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace tavilo {

struct PulseAudioSource::Shared {
    pa_simple* connection = nullptr;
    std::atomic<bool> stopped { false };
    std::mutex mutex; // guards `thread`
    std::thread::id thread;
    // Callbacks run only under `deliveryMutex` and while `open`.
    std::mutex deliveryMutex;
    bool open = true;
    BufferCallback onBuffer;
    FinishedCallback onFinished;

    ~Shared()
    {
        if (connection)
            pa_simple_free(connection);
    }
};

PulseAudioSource::PulseAudioSource(std::string applicationName)
    : m_applicationName(std::move(applicationName))
{
}

PulseAudioSource::~PulseAudioSource() { stop(); }

std::optional<SpeechError> PulseAudioSource::start(BufferCallback onBuffer, FinishedCallback onFinished)
{
    // A second start while capturing reports no error and keeps the first callbacks.
    if (m_shared)
        return std::nullopt;
    pa_sample_spec spec {};
    spec.format = PA_SAMPLE_FLOAT32LE;
    spec.rate = kSampleRate;
    spec.channels = 1;
    // Fragments of one buffer keep the recogniser's partials prompt.
    pa_buffer_attr attributes {};
    // All ones asks the server for its default maximum buffer length.
    attributes.maxlength = static_cast<uint32_t>(-1);
    attributes.fragsize = static_cast<uint32_t>(kBufferFrames * sizeof(float));
    int error = 0;
    pa_simple* connection = pa_simple_new(nullptr, m_applicationName.c_str(), PA_STREAM_RECORD, nullptr,
        "Voice follow", &spec, nullptr, &attributes, &error);
    if (!connection)
        return SystemSpeechEngine::noMicrophoneError();

    auto shared = std::make_shared<Shared>();
    shared->connection = connection;
    shared->onBuffer = std::move(onBuffer);
    shared->onFinished = std::move(onFinished);
    m_shared = shared;
    // The thread records its id so stop can tell it is running inside a callback, where locking
    // deliveryMutex again would deadlock.
    std::thread thread([shared] {
        {
            std::lock_guard lock(shared->mutex);
            shared->thread = std::this_thread::get_id();
        }
        std::vector<float> buffer(kBufferFrames);
        std::optional<SpeechError> failure;
        while (!shared->stopped.load()) {
            int readError = 0;
            if (pa_simple_read(shared->connection, buffer.data(), buffer.size() * sizeof(float), &readError) < 0) {
                failure = SpeechError { "Tavilo.PulseAudio", readError, pa_strerror(readError) };
                break;
            }
            std::lock_guard delivery(shared->deliveryMutex);
            if (!shared->open)
                break;
            shared->onBuffer(buffer);
        }
        std::lock_guard delivery(shared->deliveryMutex);
        // onFinished is called only for a read failure, and not once stop has closed delivery.
        if (failure && shared->open && shared->onFinished)
            shared->onFinished(failure);
        shared->open = false;
        // The callbacks are released on the capture thread, under the delivery lock.
        shared->onBuffer = nullptr;
        shared->onFinished = nullptr;
    });
    thread.detach();
    return std::nullopt;
}

void PulseAudioSource::stop()
{
    if (!m_shared)
        return;
    m_shared->stopped = true;
    bool onCaptureThread;
    {
        std::lock_guard lock(m_shared->mutex);
        onCaptureThread = std::this_thread::get_id() == m_shared->thread;
    }
    if (onCaptureThread) {
        m_shared->open = false; // inside a callback, which holds the delivery lock
    } else {
        std::lock_guard delivery(m_shared->deliveryMutex);
        m_shared->open = false;
    }
    // The thread keeps Shared, and so the connection, alive until it exits.
    m_shared.reset();
}

} // namespace tavilo
