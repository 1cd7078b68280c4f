#pragma once

#include "follow/SpeechError.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tavilo {

// Where speech comes from: a microphone, or a recording played as if it were one. Every
// source delivers 16 kHz mono 32-bit float samples in buffers of 1024 frames (the last one
// of a recording may be shorter) on a thread of its own.
class AudioSource {
public:
    static constexpr int kSampleRate = 16000;
    static constexpr size_t kBufferFrames = 1024;

    using BufferCallback = std::function<void(const std::vector<float>&)>;
    // The source ran out (a recording's end) or failed (the sound server went away):
    // nothing when it simply ended, else why.
    using FinishedCallback = std::function<void(std::optional<SpeechError>)>;

    virtual ~AudioSource() = default;

    // Starts capture; the callbacks run on the source's thread. Without an input to
    // capture from, fails with code 3 and nothing is left running.
    virtual std::optional<SpeechError> start(BufferCallback onBuffer, FinishedCallback onFinished) = 0;
    // Ends capture. Safe at any time, more than once and from any thread, the source's own
    // included; once it returns on another thread no callback runs any more.
    virtual void stop() = 0;

    // The meter's level of a buffer: min(20 × rms, 1); 0 for an empty buffer.
    static float level(const std::vector<float>& samples);
};

// Makes one source per recogniser run.
class AudioSourceFactory {
public:
    virtual ~AudioSourceFactory() = default;
    virtual std::unique_ptr<AudioSource> create() = 0;
};

} // namespace tavilo
