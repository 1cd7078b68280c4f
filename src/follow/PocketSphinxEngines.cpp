#include "PocketSphinxEngines.h"

#include <chrono>

namespace tavilo {

namespace {

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The words two successive partial hypotheses agree on. The decoder's newest word is often
// revised 100 ms later; passing it on at once made the cursor step ahead and back again.
std::string agreedPrefix(const std::string& previous, const std::string& current)
{
    size_t agreed = 0;
    size_t i = 0;
    while (i < previous.size() && i < current.size() && previous[i] == current[i]) {
        ++i;
        const bool previousWordEnds = i == previous.size() || previous[i] == ' ';
        const bool currentWordEnds = i == current.size() || current[i] == ' ';
        if (previousWordEnds && currentWordEnds)
            agreed = i;
    }
    return current.substr(0, agreed);
}

std::string joinTranscript(const std::string& committed, const std::string& partial)
{
    if (committed.empty())
        return partial;
    if (partial.empty())
        return committed;
    return committed + " " + partial;
}

} // namespace

std::shared_ptr<const SphinxScriptModel> SphinxScriptModelCache::modelFor(
    const std::shared_ptr<const RecognitionScript>& script, const SphinxModelLocation& location)
{
    std::lock_guard lock(m_mutex);
    if (m_model && script && m_script.lock() == script && m_dictionary == location.dictionary)
        return m_model;
    const RecognitionScript empty;
    const RecognitionScript& text = script ? *script : empty;
    const auto dictionary = PronunciationDictionary::load(location.dictionary, dictionaryWordsFor(text));
    auto model = std::make_shared<const SphinxScriptModel>(buildSphinxScriptModel(text, dictionary, m_espeakProgram));
    m_script = script;
    m_dictionary = location.dictionary;
    m_model = model;
    return model;
}

// What the source's thread works with. Only that thread touches the decoder and the texts
// while the source runs; stop() ends the source first.
struct PocketSphinxSpeechEngine::Run {
    std::unique_ptr<SphinxDecoder> decoder;
    std::string committed; // the words of utterances already ended
    std::string reported;  // the transcript last reported
    std::string previousHypothesis; // of the current utterance, 100 ms ago
    size_t samplesSincePartial = 0;
    bool heardSpeech = false;
    // The audio of the first utterance, kept until the decoder's cepstral mean has been
    // estimated from the speaker's own voice (see kOpeningSpeechSamples).
    std::vector<float> opening;
    size_t openingSpeech = 0;
    bool warmedUp = false;
};

PocketSphinxSpeechEngine::PocketSphinxSpeechEngine(MainLoop& loop, AudioSourceFactory& sources,
    std::optional<SphinxModelLocation> location, std::shared_ptr<const SphinxScriptModel> model,
    SphinxDecoder::Options options)
    : m_loop(loop)
    , m_sources(sources)
    , m_location(std::move(location))
    , m_model(std::move(model))
    , m_options(options)
{
}

PocketSphinxSpeechEngine::~PocketSphinxSpeechEngine()
{
    m_alive.reset();
    stop();
}

std::optional<SpeechError> PocketSphinxSpeechEngine::start()
{
    if (!m_location || !m_model)
        return noRecognizerError();
    stop();
    const auto loadStart = std::chrono::steady_clock::now();
    std::string error;
    auto decoder = SphinxDecoder::create(*m_location, *m_model, m_options, error);
    m_loadSeconds = secondsSince(loadStart);
    if (!decoder)
        return SpeechError { "Tavilo.PocketSphinx", 1, error };
    decoder->startUtterance();
    auto run = std::make_shared<Run>();
    run->decoder = std::move(decoder);

    std::weak_ptr<bool> alive = m_alive;
    MainLoop& loop = m_loop;
    // Callbacks hop to the main loop and are dropped there once this engine is gone.
    auto post = [this, alive, &loop](std::function<void()> task) {
        loop.post([alive, task = std::move(task)] {
            if (!alive.expired())
                task();
        });
    };
    auto report = [this, post](const std::string& text) {
        post([this, text] {
            if (onText)
                onText(text);
        });
    };
    auto source = m_sources.create();
    auto onBuffer = [this, run, post, report](const std::vector<float>& samples) {
        const float level = AudioSource::level(samples);
        post([this, level] {
            if (onLevel)
                onLevel(level);
        });
        SphinxDecoder& sphinx = *run->decoder;
        sphinx.process(samples.data(), samples.size());
        run->samplesSincePartial += samples.size();
        const bool speaking = sphinx.inSpeech();
        if (speaking)
            run->heardSpeech = true;
        if (!run->warmedUp) {
            // The decoder normalises with a mean that it re-estimates only when an utterance
            // ends; until then it uses the model's default, and the first words of a voice it
            // has not heard come out wrong. So the first utterance ends after a little speech
            // and is decoded again from its start, now with the speaker's own mean.
            run->opening.insert(run->opening.end(), samples.begin(), samples.end());
            if (speaking)
                run->openingSpeech += samples.size();
            if (run->openingSpeech >= kOpeningSpeechSamples) {
                sphinx.endUtterance();
                sphinx.startUtterance();
                sphinx.process(run->opening.data(), run->opening.size());
                run->warmedUp = true;
                run->opening = {};
                run->previousHypothesis.clear();
            }
        }
        std::string text;
        if (run->heardSpeech && !speaking) {
            // A pause: end the utterance and keep its words, then listen on. The mean has
            // been re-estimated with it.
            run->warmedUp = true;
            run->opening = {};
            sphinx.endUtterance();
            run->committed = joinTranscript(run->committed, sphinx.hypothesis());
            sphinx.startUtterance();
            run->heardSpeech = false;
            run->samplesSincePartial = 0;
            run->previousHypothesis.clear();
            text = run->committed;
        } else if (run->samplesSincePartial >= kSamplesPerPartial) {
            run->samplesSincePartial = 0;
            std::string hypothesis = sphinx.hypothesis();
            text = joinTranscript(run->committed, agreedPrefix(run->previousHypothesis, hypothesis));
            run->previousHypothesis = std::move(hypothesis);
        } else {
            text = run->reported;
        }
        if (text != run->reported) {
            run->reported = text;
            report(text);
        }
    };
    auto onFinished = [this, run, post, report](std::optional<SpeechError> failure) {
        SphinxDecoder& sphinx = *run->decoder;
        sphinx.endUtterance();
        const std::string text = joinTranscript(run->committed, sphinx.hypothesis());
        if (text != run->reported) {
            run->reported = text;
            report(text);
        }
        if (failure)
            post([this, failure] {
                if (onEnded)
                    onEnded(failure);
            });
    };
    if (auto failure = source->start(onBuffer, onFinished))
        return failure;
    m_source = std::move(source);
    m_run = std::move(run);
    return std::nullopt;
}

void PocketSphinxSpeechEngine::stop()
{
    if (m_source) {
        m_source->stop();
        m_source.reset();
    }
    m_run.reset();
}

std::unique_ptr<SystemSpeechEngine> PocketSphinxSpeechEngineFactory::create(const SystemRecognizerRequest& request)
{
    auto location = findSphinxModel(request.localeID, m_paths);
    std::shared_ptr<const SphinxScriptModel> model;
    if (location) {
        model = m_models.modelFor(request.script, *location);
        m_lastModel = model;
    }
    SphinxDecoder::Options options;
    options.generalModel = m_generalModel;
    return std::make_unique<PocketSphinxSpeechEngine>(m_loop, m_sources, std::move(location), std::move(model), options);
}

// The engine's microphone: one audio source per recording.
class PocketSphinxWordTimedEngine::Recorder final : public SpeechAudioRecorder {
public:
    explicit Recorder(AudioSourceFactory& sources)
        : m_sources(sources)
    {
    }
    ~Recorder() override { stopRecording(); }
    std::optional<SpeechError> startRecording(std::function<void(std::vector<float>)> onChunk) override
    {
        std::lock_guard lock(m_mutex);
        if (m_source)
            m_source->stop();
        auto source = m_sources.create();
        auto failure = source->start([onChunk](const std::vector<float>& samples) { onChunk(samples); }, {});
        if (failure)
            return failure;
        m_source = std::move(source);
        return std::nullopt;
    }
    void purgeSamples() override {} // the source keeps no samples of its own
    void stopRecording() override
    {
        std::unique_ptr<AudioSource> source;
        {
            std::lock_guard lock(m_mutex);
            source = std::move(m_source);
        }
        if (source)
            source->stop();
    }

private:
    AudioSourceFactory& m_sources;
    std::mutex m_mutex;
    std::unique_ptr<AudioSource> m_source;
};

PocketSphinxWordTimedEngine::PocketSphinxWordTimedEngine(std::unique_ptr<SphinxDecoder> decoder, AudioSourceFactory& sources)
    : m_decoder(std::move(decoder))
    , m_recorder(std::make_unique<Recorder>(sources))
{
}

PocketSphinxWordTimedEngine::~PocketSphinxWordTimedEngine() = default;

SpeechAudioRecorder& PocketSphinxWordTimedEngine::audioRecorder() { return *m_recorder; }

TranscriptionOutcome PocketSphinxWordTimedEngine::transcribe(const std::vector<float>& samples, const DecodingOptions&)
{
    std::lock_guard lock(m_mutex);
    const auto start = std::chrono::steady_clock::now();
    TranscriptionOutcome outcome;
    // The stream passes on only the words that end within a few seconds of the newest one:
    // decoding the older part of a long window would cost time and change nothing.
    const size_t longest = static_cast<size_t>(kLongestDecodeSeconds * AudioSource::kSampleRate);
    const size_t skipped = samples.size() > longest ? samples.size() - longest : 0;
    m_decoder->startUtterance();
    m_decoder->process(samples.data() + skipped, samples.size() - skipped, true);
    m_decoder->endUtterance();
    TranscriptionResult result;
    result.words = m_decoder->words();
    const double offset = static_cast<double>(skipped) / AudioSource::kSampleRate;
    for (auto& word : result.words) {
        word.start += offset;
        word.end += offset;
    }
    // Bare words, no separators: the gate joins them with spaces.
    for (const auto& word : result.words)
        result.text += (result.text.empty() ? "" : " ") + word.text;
    outcome.results.push_back(std::move(result));
    ++m_usage.windows;
    m_usage.audioSeconds += static_cast<double>(samples.size()) / AudioSource::kSampleRate;
    m_usage.decodeSeconds += secondsSince(start);
    return outcome;
}

PocketSphinxWordTimedEngine::Usage PocketSphinxWordTimedEngine::usage() const
{
    std::lock_guard lock(m_mutex);
    return m_usage;
}

void PocketSphinxWordTimedEngineFactory::createEngine(
    const WordTimedEngineRequest& request, std::function<void(EngineCreation)> done)
{
    const auto location = findSphinxModel(sphinxLocaleFor(request.language), m_paths);
    if (!location) {
        done({ nullptr, SystemSpeechEngine::noRecognizerError() });
        return;
    }
    const auto model = m_models.modelFor(request.script, *location);
    SphinxDecoder::Options options;
    options.removeSilence = false;
    std::string error;
    auto decoder = SphinxDecoder::create(*location, *model, options, error);
    if (!decoder) {
        done({ nullptr, SpeechError { "Tavilo.PocketSphinx", 1, error } });
        return;
    }
    auto engine = std::make_shared<PocketSphinxWordTimedEngine>(std::move(decoder), m_sources);
    {
        std::lock_guard lock(m_mutex);
        m_lastEngine = engine;
        m_lastModel = model;
    }
    done({ engine, std::nullopt });
}

} // namespace tavilo
