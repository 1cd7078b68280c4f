#pragma once

#include "base/MainLoop.h"
#include "follow/AudioSource.h"
#include "follow/SphinxDecoder.h"
#include "follow/SphinxScriptModel.h"
#include "follow/SystemSpeechEngine.h"
#include "follow/WordTimedSpeechEngine.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace tavilo {

// Builds each script's recogniser model once: a restart or a second engine for the same
// script reuses it.
class SphinxScriptModelCache {
public:
    explicit SphinxScriptModelCache(std::string espeakProgram = findEspeakProgram())
        : m_espeakProgram(std::move(espeakProgram))
    {
    }
    std::shared_ptr<const SphinxScriptModel> modelFor(
        const std::shared_ptr<const RecognitionScript>& script, const SphinxModelLocation& location);

private:
    std::mutex m_mutex;
    std::string m_espeakProgram;
    std::weak_ptr<const RecognitionScript> m_script;
    std::filesystem::path m_dictionary;
    std::shared_ptr<const SphinxScriptModel> m_model;
};

// The system recogniser on PocketSphinx: audio from the source is decoded as it comes, and
// after every ~100 ms of audio the whole transcript of the run so far is reported. It never
// waits for the end of an utterance to report; a pause ends an utterance inside the
// decoder (cheap with a script-sized model) and its words stay in the transcript. The run
// ends with an error only when the audio source fails; a recording that runs out just
// stops delivering.
class PocketSphinxSpeechEngine final : public SystemSpeechEngine {
public:
    static constexpr size_t kSamplesPerPartial = 1600; // 100 ms
    // How much speech the decoder hears before its first utterance is decoded again with
    // the mean of the speaker's voice.
    static constexpr size_t kOpeningSpeechSamples = 32000; // 2 s

    PocketSphinxSpeechEngine(MainLoop& loop, AudioSourceFactory& sources, std::optional<SphinxModelLocation> location,
        std::shared_ptr<const SphinxScriptModel> model, SphinxDecoder::Options options = {});
    ~PocketSphinxSpeechEngine() override;

    bool isAvailable() const override { return m_location.has_value(); }
    // PocketSphinx always recognises on this machine.
    bool supportsOnDevice() const override { return isAvailable(); }
    std::optional<SpeechError> start() override;
    void stop() override;

    // How long the last start took to load the decoder, in seconds.
    double loadSeconds() const { return m_loadSeconds; }

private:
    struct Run;
    MainLoop& m_loop;
    AudioSourceFactory& m_sources;
    std::optional<SphinxModelLocation> m_location;
    std::shared_ptr<const SphinxScriptModel> m_model;
    SphinxDecoder::Options m_options;
    std::unique_ptr<AudioSource> m_source;
    std::shared_ptr<Run> m_run;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    double m_loadSeconds = 0;
};

class PocketSphinxSpeechEngineFactory final : public SystemSpeechEngineFactory {
public:
    PocketSphinxSpeechEngineFactory(MainLoop& loop, AudioSourceFactory& sources,
        SphinxModelPaths paths = SphinxModelPaths::fromEnvironment(), std::string espeakProgram = findEspeakProgram())
        : m_loop(loop)
        , m_sources(sources)
        , m_paths(std::move(paths))
        , m_models(std::move(espeakProgram))
    {
    }
    std::unique_ptr<SystemSpeechEngine> create(const SystemRecognizerRequest& request) override;
    // Recognise with the model's general language model instead of the script's (to measure).
    void useGeneralModel(bool general) { m_generalModel = general; }
    // The model built for the latest script (for reports), if any.
    std::shared_ptr<const SphinxScriptModel> lastModel() const { return m_lastModel; }

private:
    MainLoop& m_loop;
    AudioSourceFactory& m_sources;
    SphinxModelPaths m_paths;
    SphinxScriptModelCache m_models;
    std::shared_ptr<const SphinxScriptModel> m_lastModel;
    bool m_generalModel = false;
};

// The word-timed engine on PocketSphinx: batch decoding of a window with word times (silence
// removal off), with the script's model. Its recorder reads the audio source.
class PocketSphinxWordTimedEngine final : public WordTimedSpeechEngine {
public:
    // Of a longer window only the newest seconds are decoded; the word times still count
    // from the window's start.
    static constexpr double kLongestDecodeSeconds = 8;

    PocketSphinxWordTimedEngine(std::unique_ptr<SphinxDecoder> decoder, AudioSourceFactory& sources);
    ~PocketSphinxWordTimedEngine() override;

    bool hasTokenizer() const override { return true; }
    SpeechAudioRecorder& audioRecorder() override;
    TranscriptionOutcome transcribe(const std::vector<float>& samples, const DecodingOptions& options) override;
    int64_t maxTokenContext() const override { return 224; }

    // Windows decoded so far and the audio and time they took, for the real-time factor.
    struct Usage {
        int64_t windows = 0;
        double audioSeconds = 0;
        double decodeSeconds = 0;
    };
    Usage usage() const;

private:
    class Recorder;
    mutable std::mutex m_mutex; // one decode at a time; guards the usage too
    std::unique_ptr<SphinxDecoder> m_decoder;
    std::unique_ptr<Recorder> m_recorder;
    Usage m_usage;
};

class PocketSphinxWordTimedEngineFactory final : public WordTimedEngineFactory {
public:
    PocketSphinxWordTimedEngineFactory(AudioSourceFactory& sources,
        SphinxModelPaths paths = SphinxModelPaths::fromEnvironment(), std::string espeakProgram = findEspeakProgram())
        : m_sources(sources)
        , m_paths(std::move(paths))
        , m_models(std::move(espeakProgram))
    {
    }
    // Loads on the calling thread (a few milliseconds with a script-sized model).
    void createEngine(const WordTimedEngineRequest& request, std::function<void(EngineCreation)> done) override;
    std::shared_ptr<PocketSphinxWordTimedEngine> lastEngine() const
    {
        std::lock_guard lock(m_mutex);
        return m_lastEngine.lock();
    }
    std::shared_ptr<const SphinxScriptModel> lastModel() const
    {
        std::lock_guard lock(m_mutex);
        return m_lastModel;
    }

private:
    AudioSourceFactory& m_sources;
    SphinxModelPaths m_paths;
    SphinxScriptModelCache m_models;
    mutable std::mutex m_mutex;
    std::weak_ptr<PocketSphinxWordTimedEngine> m_lastEngine;
    std::shared_ptr<const SphinxScriptModel> m_lastModel;
};

} // namespace tavilo
