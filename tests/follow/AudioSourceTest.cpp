/*
 * Tests the audio input path: the level meter, WAV decoding, the file-backed source that delivers
 * buffers, and the helpers that build a Sphinx model from a script. Each input is made in memory,
 * as a synthesized sine, a hand-written RIFF file or a small pronunciation dictionary. The WAV
 * test checks that stereo at 44.1 kHz comes back as 16 kHz mono with the tone intact. The source
 * tests check buffer sizes, the reported clock, and that stop ends delivery right away.
 */
#include "follow/AudioSource.h"
#include "follow/SphinxScriptModel.h"
#include "follow/WavFileAudioSource.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <numbers>

namespace tavilo {
namespace {

// Produces rate*seconds samples of amplitude*sin(2π·f·i/rate); for example, 16000 Hz for 0.064 s
// gives 1024 samples.
std::vector<float> sine(double frequency, double amplitude, int rate, double seconds)
{
    std::vector<float> out(static_cast<size_t>(rate * seconds));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * frequency * static_cast<double>(i) / rate));
    return out;
}

TEST(AudioSource, LevelFollowsTheMeterRule)
{
    std::vector<float> square(1024);
    for (size_t i = 0; i < square.size(); ++i)
        square[i] = i % 2 ? 1.0f : -1.0f;
    // Silence and an empty buffer both read 0, and a full-scale ±1 square wave reads exactly 1.
    EXPECT_EQ(AudioSource::level(std::vector<float>(1024, 0.0f)), 0.0f);
    EXPECT_EQ(AudioSource::level(square), 1.0f);
    EXPECT_NEAR(AudioSource::level(sine(440, 0.05, 16000, 0.064)), 0.707, 0.01);
    EXPECT_EQ(AudioSource::level({}), 0.0f);
}

// A 16-bit stereo file at 44.1 kHz: the channels are averaged and the rate converted with
// the tone kept and nothing folded in.
TEST(AudioSource, WavOfAnyRateAndChannelsBecomes16kMono)
{
    const auto tone = sine(1000, 0.5, 44100, 1.0);
    std::vector<unsigned char> bytes;
    // Writes v as n little-endian bytes, as RIFF fields are stored; put(16, 4) gives 10 00 00 00.
    auto put = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            bytes.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    // Each frame holds two 16-bit channels, or 4 bytes, so 44100 frames give 176400 data bytes.
    const uint32_t dataBytes = static_cast<uint32_t>(tone.size() * 4);
    bytes.insert(bytes.end(), { 'R', 'I', 'F', 'F' });
    // The RIFF size counts everything after this field: "WAVE" (4), the fmt chunk with its header
    // (24) and the data header (8), which makes 36, plus the data.
    put(36 + dataBytes, 4);
    bytes.insert(bytes.end(), { 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ' });
    // The fmt fields in order: chunk size 16, format 1 (PCM), 2 channels, 44100 Hz, byte rate
    // 44100*4, block align 4, 16 bits per sample.
    put(16, 4), put(1, 2), put(2, 2), put(44100, 4), put(44100 * 4, 4), put(4, 2), put(16, 2);
    bytes.insert(bytes.end(), { 'd', 'a', 't', 'a' });
    put(dataBytes, 4);
    for (float x : tone) {
        // Scales to int16 and reinterprets the value as uint16, so put writes the two's-complement
        // bytes of negative samples.
        const auto v = static_cast<uint16_t>(static_cast<int16_t>(x * 32767));
        put(v, 2); // left: the tone
        put(0, 2); // right: silence
    }
    const auto decoded = decodeWav(bytes);
    ASSERT_EQ(decoded.error, "");
    // One second at 44.1 kHz converted to 16 kHz should give about 16000 samples, within one
    // sample.
    EXPECT_NEAR(static_cast<double>(decoded.samples.size()), 16000, 1);
    // Averaged channels: amplitude 0.25, so rms 0.177 in the middle of the file.
    double sum = 0;
    for (size_t i = 4000; i < 12000; ++i)
        sum += decoded.samples[i] * decoded.samples[i];
    EXPECT_NEAR(std::sqrt(sum / 8000), 0.25 / std::numbers::sqrt2, 0.005);
    // The tone is still 1 kHz: 16 samples per period, so a sample and the one 8 later cancel.
    for (size_t i = 4000; i < 4100; ++i)
        EXPECT_NEAR(decoded.samples[i] + decoded.samples[i + 8], 0.0, 0.01);

    // A bare RIFF tag with no header must give a non-empty error rather than samples.
    EXPECT_NE(decodeWav({ 'R', 'I', 'F', 'F' }).error, "");
}

TEST(AudioSource, RecordingPlaysIn1024FrameBuffersThenFinishes)
{
    // 2500 samples split into buffers of 1024, 1024 and the remaining 452.
    auto samples = std::make_shared<const std::vector<float>>(2500, 0.1f);
    std::vector<double> clock;
    // With no pacing the run finishes quickly, and the clock callback records the audio time
    // reached after each buffer.
    WavFileAudioSource source(samples, WavFileAudioSource::Pacing::asFastAsPossible,
        [&](double seconds) { clock.push_back(seconds); });
    std::mutex mutex;
    std::condition_variable finished;
    std::vector<size_t> sizes;
    bool done = false;
    // start returns an empty optional on success. The completion callback sets done under the
    // mutex before notifying, so the wait below cannot miss it.
    ASSERT_FALSE(source.start([&](const std::vector<float>& buffer) { sizes.push_back(buffer.size()); },
        [&](std::optional<SpeechError> error) {
            EXPECT_FALSE(error);
            std::lock_guard lock(mutex);
            done = true;
            finished.notify_all();
        }));
    std::unique_lock lock(mutex);
    // The predicate guards against spurious wakeups, and the 5 s bound makes a hung source fail
    // the test instead of blocking it.
    ASSERT_TRUE(finished.wait_for(lock, std::chrono::seconds(5), [&] { return done; }));
    EXPECT_EQ(sizes, (std::vector<size_t> { 1024, 1024, 452 }));
    // These are the sample counts divided by 16000; for example, 2048/16000 = 0.128 s after the
    // second buffer.
    EXPECT_EQ(clock, (std::vector<double> { 1024 / 16000.0, 2048 / 16000.0, 2500 / 16000.0 }));
}

TEST(AudioSource, StoppingARealTimeRecordingReturnsAtOnceAndEndsDelivery)
{
    // Sixty seconds of audio, so real-time playback cannot end on its own during the test.
    auto samples = std::make_shared<const std::vector<float>>(16000 * 60, 0.0f);
    WavFileAudioSource source(samples, WavFileAudioSource::Pacing::realTime);
    std::atomic<int> buffers = 0;
    ASSERT_FALSE(source.start([&](const std::vector<float>&) { ++buffers; }, {}));
    // Waits until two buffers have arrived, so stop is called while playback is underway.
    while (buffers.load() < 2)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto before = std::chrono::steady_clock::now();
    source.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(20));
    const int seen = buffers.load();
    // 150 ms is more than two 64 ms buffers at real time (1024/16000 s), so any delivery after
    // stop would show up.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(buffers.load(), seen);
}

TEST(SphinxScriptModel, NamesGetPronunciationsAndTheShareIsReported)
{
    EXPECT_EQ(ipaToCmuPhones("tævˈɪloʊ"), (std::vector<std::string> { "T", "AE", "V", "IH", "L", "OW" }));
    EXPECT_EQ(ipaToCmuPhones("kjˈuːbɚnˌiːts"),
        (std::vector<std::string> { "K", "Y", "UW", "B", "ER", "N", "IY", "T", "S" }));
    // Spelled by the letter rules, the final "o" becomes AA, where the IPA path gave OW.
    EXPECT_EQ(lettersToCmuPhones("tavilo"), (std::vector<std::string> { "T", "AE", "V", "IH", "L", "AA" }));
    // Lowercases, splits on hyphens, spaces and punctuation, and turns the curly apostrophe into
    // an ASCII one.
    EXPECT_EQ(recognizerWords("Don’t stop-now, OK?"), (std::vector<std::string> { "don't", "stop", "now", "ok" }));

    PronunciationDictionary dictionary;
    for (const auto& [word, phones] : std::vector<std::pair<std::string, std::string>> {
             { "hello", "HH AH L OW" }, { "world", "W ER L D" }, { "the", "DH AH" }, { "and", "AE N D" } }) {
        std::vector<std::string> split;
        // Splits the space-separated phones; when no space is left, end becomes the string size
        // for the last phone.
        for (size_t start = 0, end; start < phones.size(); start = end + 1) {
            end = phones.find(' ', start);
            if (end == std::string::npos)
                end = phones.size();
            split.push_back(phones.substr(start, end - start));
        }
        dictionary.entries[word].push_back(split);
    }
    dictionary.phones = { "AA", "AE", "AH", "B", "D", "DH", "ER", "HH", "IH", "IY", "K", "L", "N", "NG", "OW", "S",
        "T", "TH", "UW", "V", "W", "Y", "Z" };
    std::sort(dictionary.phones.begin(), dictionary.phones.end());
    // Without espeak-ng the letter rules spell the name; a word of another script has none.
    const auto model = buildSphinxScriptModel({ "Hello world and Tavilo\nthe world 你好", {} }, dictionary, "");
    // Six distinct words: hello, world, and, the from the dictionary, tavilo from the rules, and
    // 你好 unpronounced, so the share is 5/6.
    EXPECT_EQ(model.scriptWordCount, 6u);
    EXPECT_EQ(model.dictionaryWordCount, 4u);
    EXPECT_EQ(model.ruleWordCount, 1u);
    EXPECT_EQ(model.unpronounced, std::vector<std::string> { "你好" });
    EXPECT_NEAR(model.pronouncedShare(), 5.0 / 6.0, 1e-9);
    EXPECT_NE(model.dictionaryText.find("tavilo T AE V IH L AA\n"), std::string::npos);
    EXPECT_NE(model.arpaText.find(" hello world and"), std::string::npos);
    // The unpronounced word is kept out of the language model.
    EXPECT_EQ(model.arpaText.find("你好"), std::string::npos);
}

} // namespace
} // namespace tavilo
