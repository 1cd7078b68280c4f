/*
 * Test helpers that make speech audio at run time: speak synthesises text into 16 kHz mono float
 * samples through an external command, appendSilence pads a buffer with zeros, and writeWav stores
 * samples as a 16-bit PCM WAV file.
 */
#pragma once

#include "follow/AudioSource.h"
#include "follow/WavFileAudioSource.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace tavilo::spoken {

// Speaks a text with espeak-ng (US English) at run time and returns it as 16 kHz mono
// samples; empty when espeak-ng is missing or fails.
inline std::vector<float> speak(const std::string& text)
{
    // mkdtemp replaces the Xs in place with a unique name, so the template must be a writable
    // array.
    char folder[] = "/tmp/tavilo-speak-XXXXXX";
    if (!mkdtemp(folder))
        return {};
    const std::filesystem::path dir = folder;
    {
        // The text goes through a file so that it never appears in the shell command; the
        // temporary stream is flushed and closed at the brace, before the command runs.
        std::ofstream(dir / "text.txt") << text;
    }
    const std::string command = "espeak-ng -v en-us -s 165 -w '" + (dir / "speech.wav").string() + "' -f '"
        + (dir / "text.txt").string() + "' >/dev/null 2>&1";
    std::vector<float> samples;
    // A nonzero exit status leaves samples empty; the folder is removed on both paths.
    if (std::system(command.c_str()) == 0)
        samples = readWavFile(dir / "speech.wav").samples;
    std::filesystem::remove_all(dir);
    return samples;
}

inline void appendSilence(std::vector<float>& samples, double seconds)
{
    // Truncates seconds times the sample rate to a whole number of samples.
    samples.insert(samples.end(), static_cast<size_t>(seconds * AudioSource::kSampleRate), 0.0f);
}

// Writes 16-bit mono PCM at 16 kHz.
inline void writeWav(const std::filesystem::path& path, const std::vector<float>& samples)
{
    std::ofstream out(path, std::ios::binary);
    auto put32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto put16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const auto bytes = static_cast<uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    // The RIFF size is the 36 header bytes after this field plus the data. Format 1 is PCM, with
    // one channel, a byte rate of 16000 × 2 and a block align of 2 for 16-bit mono.
    put32(36 + bytes);
    out.write("WAVEfmt ", 8);
    put32(16);
    put16(1);
    put16(1);
    put32(16000);
    put32(32000);
    put16(2);
    put16(16);
    out.write("data", 4);
    put32(bytes);
    for (float x : samples)
        put16(static_cast<uint16_t>(static_cast<int16_t>(x * 32767.0f)));
}

} // namespace tavilo::spoken
