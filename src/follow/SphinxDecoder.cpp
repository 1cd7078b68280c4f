/*
 * Wraps one PocketSphinx decoder. create either loads the location's general language model and
 * dictionary, or writes the script model's ARPA and dictionary text into a fresh temporary folder,
 * loads from those files and removes the folder again. The C handles live in Handles, which also
 * records whether an utterance is open, so that starting or ending twice stays balanced. A caller
 * opens an utterance, feeds float samples through process, which turns them into 16-bit PCM, and
 * reads the hypothesis or the timed words of the best path.
 */
#include "SphinxDecoder.h"

#include <pocketsphinx.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace tavilo {

// Owns the decoder and the config it was built from; they are freed in reverse order of creation,
// the decoder first.
struct SphinxDecoder::Handles {
    cmd_ln_t* config = nullptr;
    ps_decoder_t* decoder = nullptr;
    // Lets startUtterance and endUtterance call ps_end_utt only for an utterance that is actually
    // open.
    bool inUtterance = false;
    ~Handles()
    {
        if (decoder)
            ps_free(decoder);
        if (config)
            cmd_ln_free_r(config);
    }
};

namespace {

// A word as the decoder spells alternates ("read(2)") made plain.
std::string plainWord(const char* word)
{
    // A null word becomes empty, which isFiller then skips.
    std::string w = word ? word : "";
    // "read(2)" becomes "read"; a word that starts with '(' is left whole because the position
    // must be above zero.
    if (const auto variant = w.find('('); variant != std::string::npos && variant > 0)
        w.resize(variant);
    return w;
}

// Empty words and tokens starting with '<', '[' or '+' count as non-speech, so words() leaves them
// out.
bool isFiller(const std::string& w) { return w.empty() || w.front() == '<' || w.front() == '[' || w.front() == '+'; }

} // namespace

std::unique_ptr<SphinxDecoder> SphinxDecoder::create(
    const SphinxModelLocation& location, const SphinxScriptModel& model, Options options, std::string& error)
{
    // A decoder over the acoustic model with these language model and dictionary files; null
    // when they do not load.
    const std::string hmm = location.acousticModel.string();
    // Returns null without touching the decoder when either path is empty, for example a location
    // whose general language model was never found.
    auto load = [&](const std::string& lm, const std::string& dict) -> std::unique_ptr<SphinxDecoder> {
        if (lm.empty() || dict.empty())
            return nullptr;
        std::unique_ptr<SphinxDecoder> decoder(new SphinxDecoder);
        decoder->m_handles = std::make_unique<Handles>();
        Handles& handles = *decoder->m_handles;
        // Decoder logging is sent to /dev/null; removeSilence is passed as "yes" or "no" to the
        // front end.
        handles.config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.c_str(), "-lm", lm.c_str(), "-dict",
            dict.c_str(), "-logfn", "/dev/null", "-remove_silence", options.removeSilence ? "yes" : "no", nullptr);
        if (handles.config)
            handles.decoder = ps_init(handles.config);
        if (!handles.decoder)
            return nullptr;
        // words() divides frame indices by this rate, so a zero or negative value falls back to
        // 100 frames per second.
        decoder->m_frameRate = cmd_ln_int32_r(handles.config, "-frate");
        if (decoder->m_frameRate <= 0)
            decoder->m_frameRate = 100;
        return decoder;
    };

    if (options.generalModel) {
        auto decoder = load(location.generalLanguageModel.string(), location.dictionary.string());
        if (!decoder)
            error = "the general language model of " + hmm + " could not be loaded";
        return decoder;
    }
    // buildSphinxScriptModel leaves arpaText empty when no script word could be pronounced; such a
    // model cannot be loaded.
    if (model.arpaText.empty() || model.dictionaryText.empty()) {
        error = "the script has no words the recogniser can say";
        return nullptr;
    }
    // The decoder reads its models from files: write them into a private folder, load,
    // and remove them again.
    std::string pattern = (std::filesystem::temp_directory_path() / "tavilo-sphinx-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place, so pattern then holds the created folder's
    // name.
    if (!mkdtemp(pattern.data())) {
        error = "cannot create a temporary folder";
        return nullptr;
    }
    const std::filesystem::path folder = pattern;
    const std::string lmPath = (folder / "script.lm").string();
    const std::string dictPath = (folder / "script.dict").string();
    bool written;
    {
        // The block scope closes both streams, flushing their contents before load reads the
        // files.
        std::ofstream lm(lmPath), dict(dictPath);
        lm << model.arpaText;
        dict << model.dictionaryText;
        written = lm.good() && dict.good();
    }
    // When writing failed, nothing is loaded, but the folder is still removed below.
    auto decoder = written ? load(lmPath, dictPath) : nullptr;
    std::error_code ignored;
    // Removed whether or not loading succeeded; a failure to remove is ignored and does not change
    // the result.
    std::filesystem::remove_all(folder, ignored);
    if (!decoder)
        error = "the speech model at " + hmm + " could not be loaded";
    return decoder;
}

SphinxDecoder::~SphinxDecoder() = default;

void SphinxDecoder::startUtterance()
{
    // Restarting closes an open utterance first, so the decoder never sees two starts in a row.
    if (m_handles->inUtterance)
        ps_end_utt(m_handles->decoder);
    ps_start_utt(m_handles->decoder);
    m_handles->inUtterance = true;
}

void SphinxDecoder::process(const float* samples, size_t count, bool wholeUtterance)
{
    // Each sample is clamped to [-1, 1] and scaled: 0.5 becomes lround(16383.5) = 16384, and 1.2
    // is clamped to 1 and becomes 32767.
    m_pcm.resize(count);
    for (size_t i = 0; i < count; ++i)
        m_pcm[i] = static_cast<short>(std::lround(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f));
    // wholeUtterance tells the decoder this call holds the entire utterance; searching is never
    // skipped.
    ps_process_raw(m_handles->decoder, m_pcm.data(), count, FALSE, wholeUtterance ? TRUE : FALSE);
}

void SphinxDecoder::endUtterance()
{
    // Ending only an open utterance makes a second endUtterance harmless.
    if (m_handles->inUtterance)
        ps_end_utt(m_handles->decoder);
    m_handles->inUtterance = false;
}

std::string SphinxDecoder::hypothesis()
{
    // The path score is fetched but not used.
    int32 score = 0;
    const char* hyp = ps_get_hyp(m_handles->decoder, &score);
    // With no hypothesis yet, the result is an empty string.
    return hyp ? hyp : "";
}

bool SphinxDecoder::inSpeech() { return ps_get_in_speech(m_handles->decoder) != 0; }

std::vector<TimedWord> SphinxDecoder::words()
{
    std::vector<TimedWord> words;
    // Walks the segments of the best path, in order.
    for (ps_seg_t* seg = ps_seg_iter(m_handles->decoder); seg; seg = ps_seg_next(seg)) {
        const std::string w = plainWord(ps_seg_word(seg));
        if (isFiller(w))
            continue;
        int start = 0, end = 0;
        // Frames are converted to seconds; at 100 frames per second, a word on frames 150 to 199
        // spans 1.5 s to 2.0 s.
        ps_seg_frames(seg, &start, &end);
        // The last frame belongs to the word: it ends where the next frame begins.
        words.push_back({ w, start / m_frameRate, (end + 1) / m_frameRate });
    }
    return words;
}

} // namespace tavilo
