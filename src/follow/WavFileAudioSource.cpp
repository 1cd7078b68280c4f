/*
 * Decodes WAV bytes into mono float samples at the audio source's rate, and plays such samples
 * back through callbacks as if they came from a microphone. decodeWav walks the RIFF chunks to
 * find the format and the audio, averages each frame's channels through sampleAt and hands the
 * mono result to resampleAudio. WavFileAudioSource::start launches a detached thread that slices
 * the samples into kBufferFrames buffers, optionally paced by the steady clock, and delivers them
 * through callbacks kept in a Shared block. stop only sets flags in that block, so the thread ends
 * by itself, and start does nothing while a Shared block is held.
 */
#include "WavFileAudioSource.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <numbers>
#include <thread>

namespace tavilo {

namespace {

// Little-endian read; the caller must have four readable bytes at `p`.
uint32_t le32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16
        | static_cast<uint32_t>(p[3]) << 24;
}

uint16_t le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Maps one encoded sample to a float near [-1, 1]: unsigned 8-bit is offset by 128 (byte 0 gives
// -1.0, byte 255 gives 0.9921875), and float samples are clamped, with NaN or infinity read as
// silence.
float sampleAt(const unsigned char* p, int bits, bool isFloat)
{
    if (isFloat) {
        float value;
        std::memcpy(&value, p, sizeof value);
        return std::isfinite(value) ? std::clamp(value, -1.0f, 1.0f) : 0.0f;
    }
    switch (bits) {
    case 8:
        return (static_cast<float>(p[0]) - 128.0f) / 128.0f;
    case 16:
        return static_cast<float>(static_cast<int16_t>(le16(p))) / 32768.0f;
    case 24: {
        // The three bytes go into the top 24 bits so that the right shift by 8 sign-extends: bytes
        // 00 00 80 make 0x80000000, which shifts to -8388608 and so to -1.0.
        int32_t v = static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 8 | static_cast<uint32_t>(p[1]) << 16
            | static_cast<uint32_t>(p[2]) << 24);
        return static_cast<float>(v >> 8) / 8388608.0f;
    }
    // Reached only for 32-bit integer PCM, since decodeWav rejects other depths before any sample
    // is read.
    default:
        return static_cast<float>(static_cast<int32_t>(le32(p))) / 2147483648.0f;
    }
}

} // namespace

DecodedAudio decodeWav(const std::vector<unsigned char>& bytes)
{
    DecodedAudio out;
    // The 12-byte header must read "RIFF", a size, then "WAVE"; chunks start right after it.
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        out.error = "not a WAV file";
        return out;
    }
    int format = 0, channels = 0, bits = 0;
    int rate = 0;
    const unsigned char* data = nullptr;
    size_t dataSize = 0;
    size_t pos = 12;
    // Each chunk is a 4-byte id, a 4-byte size and the payload; `available` clips the size to the
    // bytes actually present, so a truncated chunk is never read past the vector's end.
    while (pos + 8 <= bytes.size()) {
        const unsigned char* chunk = bytes.data() + pos;
        const size_t size = le32(chunk + 4);
        const size_t available = std::min(size, bytes.size() - pos - 8);
        // Offsets count from the chunk start, 8 bytes before the payload. A later fmt or data
        // chunk replaces an earlier one.
        if (std::memcmp(chunk, "fmt ", 4) == 0 && available >= 16) {
            format = le16(chunk + 8);
            channels = le16(chunk + 10);
            rate = static_cast<int>(le32(chunk + 12));
            bits = le16(chunk + 22);
            // The sub-format GUID begins 24 bytes into the payload, and its first two bytes hold
            // the ordinary format code.
            if (format == 0xFFFE && available >= 26)
                format = le16(chunk + 32); // the sub-format of WAVE_FORMAT_EXTENSIBLE
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            data = chunk + 8;
            dataSize = available; // a recording cut short keeps what it has
        }
        // Payloads are padded to an even length, so an odd size skips one more byte; the walk ends
        // once fewer than 8 bytes remain.
        pos += 8 + size + (size & 1);
    }
    // Format code 1 is integer PCM and 3 is IEEE float.
    const bool isFloat = format == 3 && bits == 32;
    if (!(format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32)) && !isFloat) {
        out.error = "unsupported WAV encoding (PCM 8/16/24/32-bit or 32-bit float only)";
        return out;
    }
    // Rates below 1000 Hz, zero channels or a missing data chunk are all reported as having no
    // audio.
    if (channels < 1 || rate < 1000 || !data) {
        out.error = "WAV file without audio";
        return out;
    }
    // Stereo 16-bit, for example, gives 4 bytes per frame; integer division drops a trailing
    // partial frame.
    const size_t frameBytes = static_cast<size_t>(channels) * static_cast<size_t>(bits / 8);
    const size_t frames = dataSize / frameBytes;
    std::vector<float> mono(frames);
    for (size_t i = 0; i < frames; ++i) {
        float sum = 0;
        for (int c = 0; c < channels; ++c)
            sum += sampleAt(data + i * frameBytes + static_cast<size_t>(c) * static_cast<size_t>(bits / 8), bits, isFloat);
        // Plain mean of the channels: left 0.5 and right -0.5 give 0.
        mono[i] = sum / static_cast<float>(channels);
    }
    out.samples = resampleAudio(mono, rate, AudioSource::kSampleRate);
    return out;
}

DecodedAudio readWavFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        DecodedAudio out;
        out.error = "cannot open " + path.string();
        return out;
    }
    // The whole file is read into memory before decoding.
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return decodeWav(bytes);
}

std::vector<float> resampleAudio(const std::vector<float>& samples, int fromRate, int toRate)
{
    // Equal rates or no samples return an unchanged copy.
    if (fromRate == toRate || samples.empty())
        return samples;
    // A Hann-windowed sinc low-pass at the lower of the two Nyquist frequencies, evaluated
    // at every output instant: plenty for speech, and free of the aliasing that plain
    // interpolation folds into the recogniser's band.
    const double ratio = static_cast<double>(toRate) / fromRate;
    // Downsampling 48000 to 16000 gives ratio 1/3, so the cutoff is 1/3 and each output sums input
    // samples within 48 of its centre; upsampling keeps cutoff 1 and a half-width of 16.
    const double cutoff = std::min(1.0, ratio);
    constexpr int kHalfTaps = 16;
    const double halfWidth = kHalfTaps / cutoff;
    // 48000 input samples at ratio 1/3 give 16000 outputs.
    const auto outCount = static_cast<size_t>(std::floor(static_cast<double>(samples.size()) * ratio));
    std::vector<float> out(outCount);
    const auto last = static_cast<long>(samples.size()) - 1;
    for (size_t i = 0; i < outCount; ++i) {
        // The output instant expressed in input samples: at ratio 1/3, output 1 sits on input 3.0.
        const double center = static_cast<double>(i) / ratio;
        // Taps are clipped to the input, so near either end fewer samples contribute.
        const long first = std::max(0L, static_cast<long>(std::ceil(center - halfWidth)));
        const long end = std::min(last, static_cast<long>(std::floor(center + halfWidth)));
        double sum = 0, weights = 0;
        for (long j = first; j <= end; ++j) {
            const double x = static_cast<double>(j) - center;
            const double arg = x * cutoff;
            const double sinc = arg == 0 ? 1.0 : std::sin(std::numbers::pi * arg) / (std::numbers::pi * arg);
            // The Hann window falls to zero at a distance of halfWidth, so the clipped sinc has no
            // hard edge.
            const double window = 0.5 + 0.5 * std::cos(std::numbers::pi * x / halfWidth);
            const double w = sinc * window;
            sum += w * samples[static_cast<size_t>(j)];
            weights += w;
        }
        // Dividing by the summed weights keeps a constant input constant, even at the ends where
        // taps are cut off.
        out[i] = weights != 0 ? static_cast<float>(sum / weights) : 0.0f;
    }
    return out;
}

// Held by the source and by its thread, so stop() never has to wait for the thread: it
// closes delivery (waiting at most for a callback in progress) and the thread ends by
// itself.
struct WavFileAudioSource::Shared {
    std::mutex mutex;
    std::condition_variable wake;
    bool stopped = false;
    // Lets stop recognise that it is being called from within a callback on this thread.
    std::thread::id thread; // guarded by `mutex`
    // Callbacks run only under `deliveryMutex` and while `open`.
    std::mutex deliveryMutex;
    // Cleared by stop or by the thread's finish; once false, no callback runs again.
    bool open = true;
    BufferCallback onBuffer;
    FinishedCallback onFinished;
};

WavFileAudioSource::WavFileAudioSource(std::shared_ptr<const std::vector<float>> samples, Pacing pacing,
    std::function<void(double)> beforeBuffer)
    : m_samples(std::move(samples))
    , m_pacing(pacing)
    , m_beforeBuffer(std::move(beforeBuffer))
{
}

// Closes delivery; the detached thread may run on briefly, holding its own references to the
// samples and the Shared block.
WavFileAudioSource::~WavFileAudioSource() { stop(); }

std::optional<SpeechError> WavFileAudioSource::start(BufferCallback onBuffer, FinishedCallback onFinished)
{
    // A second start while running returns no error and changes nothing.
    if (m_shared)
        return std::nullopt;
    auto shared = std::make_shared<Shared>();
    shared->onBuffer = std::move(onBuffer);
    shared->onFinished = std::move(onFinished);
    m_shared = shared;
    // The lambda captures shared pointers by value, so the samples and the Shared block outlive
    // this object.
    std::thread thread([shared, samples = m_samples, pacing = m_pacing, beforeBuffer = m_beforeBuffer] {
        {
            std::lock_guard lock(shared->mutex);
            shared->thread = std::this_thread::get_id();
        }
        // Reports the end only while delivery is still open, then drops both callbacks so whatever
        // they captured is released on this thread.
        auto finish = [&](bool reachedEnd) {
            std::lock_guard delivery(shared->deliveryMutex);
            if (reachedEnd && shared->open && shared->onFinished)
                shared->onFinished(std::nullopt);
            shared->open = false;
            shared->onBuffer = nullptr;
            shared->onFinished = nullptr;
        };
        const auto begin = std::chrono::steady_clock::now();
        const size_t total = samples ? samples->size() : 0;
        std::vector<float> buffer;
        // Buffer [pos, end) covers end / kSampleRate seconds of audio, measured from `begin`.
        for (size_t pos = 0; pos < total; pos += kBufferFrames) {
            const size_t end = std::min(total, pos + kBufferFrames);
            const double endSeconds = static_cast<double>(end) / kSampleRate;
            if (pacing == Pacing::realTime) {
                // The recording's own clock: a buffer is there once its audio has been spoken.
                std::unique_lock lock(shared->mutex);
                // Sleeps until the buffer's end time or until stop; the predicate also covers a
                // stop that arrived before the wait began.
                shared->wake.wait_until(lock, begin + std::chrono::duration<double>(endSeconds),
                    [&] { return shared->stopped; });
            }
            {
                // Checked again because asFastAsPossible never waits.
                std::lock_guard lock(shared->mutex);
                if (shared->stopped)
                    break;
            }
            // Runs outside both locks, before the buffer is copied and delivered.
            if (beforeBuffer)
                beforeBuffer(endSeconds);
            buffer.assign(samples->begin() + static_cast<long>(pos), samples->begin() + static_cast<long>(end));
            // Holding the delivery lock across the callback means that stop, from another thread,
            // waits for a callback in progress, and none follows it.
            std::lock_guard delivery(shared->deliveryMutex);
            if (!shared->open)
                break;
            shared->onBuffer(buffer);
        }
        finish(true);
    });
    thread.detach();
    return std::nullopt;
}

void WavFileAudioSource::stop()
{
    if (!m_shared)
        return;
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->stopped = true;
    }
    // stopped is set first and then notified, so a thread in wait_until wakes at once.
    m_shared->wake.notify_all();
    bool onSourceThread;
    {
        std::lock_guard lock(m_shared->mutex);
        onSourceThread = std::this_thread::get_id() == m_shared->thread;
    }
    // std::mutex is not recursive, so locking deliveryMutex again from inside a callback would
    // deadlock.
    if (onSourceThread) {
        // Called from inside a callback, which holds the delivery lock already.
        m_shared->open = false;
    } else {
        std::lock_guard delivery(m_shared->deliveryMutex);
        m_shared->open = false;
    }
    // Dropping the block lets a later start create a fresh one; the old thread keeps its own
    // reference.
    m_shared.reset();
}

} // namespace tavilo
