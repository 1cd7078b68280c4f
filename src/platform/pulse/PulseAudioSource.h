#pragma once

#include "follow/AudioSource.h"

#include <memory>
#include <optional>
#include <string>

namespace tavilo {

// Microphone capture from the sound server's default source, through PulseAudio's client
// library (PipeWire desktops serve the same protocol): 16 kHz mono float, converted by the
// server, read in 1024-frame buffers on a capture thread of its own.
class PulseAudioSource final : public AudioSource {
public:
    // `applicationName` is how the sound server lists the recording.
    explicit PulseAudioSource(std::string applicationName = "Tavilo");
    ~PulseAudioSource() override;

    // Without a server, or a server without any source: code 3.
    std::optional<SpeechError> start(BufferCallback onBuffer, FinishedCallback onFinished) override;
    // Returns without waiting for the read in progress; the capture thread closes the
    // connection when it ends.
    void stop() override;

private:
    struct Shared;
    std::string m_applicationName;
    std::shared_ptr<Shared> m_shared;
};

class PulseAudioSourceFactory final : public AudioSourceFactory {
public:
    std::unique_ptr<AudioSource> create() override { return std::make_unique<PulseAudioSource>(); }
};

} // namespace tavilo
