#pragma once

#include "follow/AudioSource.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavilo {

// A WAV recording decoded to 16 kHz mono float samples: PCM of 8, 16, 24 or 32 bits or
// 32-bit float, any rate and channel count (channels are averaged, the rate is converted
// with a windowed-sinc filter).
struct DecodedAudio {
    std::vector<float> samples;
    std::string error; // why the file could not be read; empty on success
};
DecodedAudio readWavFile(const std::filesystem::path& path);
// The same from a file's bytes.
DecodedAudio decodeWav(const std::vector<unsigned char>& bytes);
// Converts mono samples from `fromRate` to `toRate`.
std::vector<float> resampleAudio(const std::vector<float>& samples, int fromRate, int toRate);

// Plays a recording as if it were a microphone, so that voice follow runs on it unchanged.
// Real time delivers each buffer when its audio would have been spoken; otherwise buffers
// come as fast as the receiver takes them, and `beforeBuffer`, when set, is called on the
// source's thread with the audio time (seconds) at the end of each buffer before it is
// delivered, so a caller can keep its own clock in step with the recording. At the end of
// the recording the source finishes without an error.
class WavFileAudioSource final : public AudioSource {
public:
    enum class Pacing { realTime, asFastAsPossible };

    WavFileAudioSource(std::shared_ptr<const std::vector<float>> samples, Pacing pacing,
        std::function<void(double)> beforeBuffer = {});
    ~WavFileAudioSource() override;

    std::optional<SpeechError> start(BufferCallback onBuffer, FinishedCallback onFinished) override;
    void stop() override;

private:
    struct Shared;
    std::shared_ptr<const std::vector<float>> m_samples;
    Pacing m_pacing;
    std::function<void(double)> m_beforeBuffer;
    std::shared_ptr<Shared> m_shared;
};

// Every run plays the same recording from its start.
class WavFileAudioSourceFactory final : public AudioSourceFactory {
public:
    WavFileAudioSourceFactory(std::shared_ptr<const std::vector<float>> samples, WavFileAudioSource::Pacing pacing,
        std::function<void(double)> beforeBuffer = {})
        : m_samples(std::move(samples))
        , m_pacing(pacing)
        , m_beforeBuffer(std::move(beforeBuffer))
    {
    }
    std::unique_ptr<AudioSource> create() override
    {
        return std::make_unique<WavFileAudioSource>(m_samples, m_pacing, m_beforeBuffer);
    }

private:
    std::shared_ptr<const std::vector<float>> m_samples;
    WavFileAudioSource::Pacing m_pacing;
    std::function<void(double)> m_beforeBuffer;
};

} // namespace tavilo
