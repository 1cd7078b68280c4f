/*
 * Runs one local recognition at a time for the controller. start asks the factory for a word-timed
 * engine, and engineCreated wraps it in a TimedTranscriptionStream. The stream's text, level and
 * failure come back as tasks posted to the main loop. Every posted task first checks that m_alive
 * has not expired and that its captured session still equals m_session. stop and start both
 * replace m_session, so results of an earlier run or of a destroyed object are dropped.
 */
#include "LocalSpeechEngine.h"

namespace tavilo {

namespace {
const std::filesystem::path kBundle = "WhisperBundle";
const std::filesystem::path kModelFolder = "openai_whisper-base";
const std::filesystem::path kTokenizerFolder = "tok";
// The `stage` of the engine event logged with each text of the local recogniser.
constexpr double kTextStage = 10;
} // namespace

LocalSpeechEngine::LocalSpeechEngine(MainLoop& loop, WordTimedEngineFactory& factory,
    std::filesystem::path resourcesDir, FollowDiagnostics& diagnostics)
    : m_loop(loop)
    , m_factory(factory)
    , m_resourcesDir(std::move(resourcesDir))
    , m_diagnostics(diagnostics)
    , m_session(Uuid::create())
{
}

LocalSpeechEngine::~LocalSpeechEngine()
{
    // Expiring m_alive first makes every task already queued on the main loop return without
    // touching this object.
    m_alive.reset();
    stop();
}

bool LocalSpeechEngine::bundledModelPresent(const std::filesystem::path& resourcesDir)
{
    std::error_code ec;
    // The error_code overload turns a missing or unreadable path into false instead of throwing.
    return std::filesystem::is_regular_file(resourcesDir / kBundle / kModelFolder / "config.json", ec);
}

SpeechModelConfiguration LocalSpeechEngine::configurationFor(const std::filesystem::path& resourcesDir)
{
    SpeechModelConfiguration configuration;
    // Without the bundled config.json the configuration stays default-constructed, with no folders
    // set.
    if (bundledModelPresent(resourcesDir)) {
        configuration.modelFolder = resourcesDir / kBundle / kModelFolder;
        configuration.tokenizerFolder = resourcesDir / kBundle / kTokenizerFolder;
    }
    return configuration;
}

void LocalSpeechEngine::start(const std::string& language, std::shared_ptr<const RecognitionScript> script)
{
    // stop has just replaced m_session, so the copy taken next identifies this new run.
    stop();
    const Uuid session = m_session;
    if (onStatus)
        onStatus(bundledModelPresent(m_resourcesDir) ? kLoadingStatus : kDownloadingStatus);
    std::weak_ptr<bool> alive = m_alive;
    MainLoop& loop = m_loop;
    const WordTimedEngineRequest request { configurationFor(m_resourcesDir), language, std::move(script) };
    m_factory.createEngine(request, [this, alive, session, language, &loop](EngineCreation creation) {
        // The factory may answer on any thread; the rest happens on the main loop.
        loop.post([this, alive, session, language, creation = std::move(creation)]() mutable {
            // A second start or a stop before the factory answers changes m_session, so the engine
            // built for the older request is discarded here.
            if (alive.expired() || !isCurrent(session))
                return; // stopped meanwhile: the loaded engine is dropped silently
            engineCreated(session, std::move(creation), language);
        });
    });
}

void LocalSpeechEngine::engineCreated(const Uuid& session, EngineCreation creation, const std::string& language)
{
    // A reported error or a null engine both end the run through onFailure; without an error the
    // description reads "no engine".
    if (creation.error || !creation.engine) {
        const std::string description = creation.error ? creation.error->description : std::string("no engine");
        fail(kCreationFailedPrefix + description);
        return;
    }
    m_speechEngine = std::move(creation.engine);
    // The engine is kept even when the tokenizer is missing; the next stop or start releases it.
    if (!m_speechEngine->hasTokenizer()) {
        fail(kNoTokenizerText);
        return;
    }
    // These run on the stream's threads: they touch nothing of this object there, only hop
    // to the main loop, where the object's existence and the run are checked first.
    std::weak_ptr<bool> alive = m_alive;
    MainLoop& loop = m_loop;
    // The session is captured by value, so texts from a stream of an older run fail isCurrent once
    // posted.
    auto onMainLoop = [this, alive, session, &loop](std::function<void()> task) {
        loop.post([this, alive, session, task = std::move(task)] {
            if (alive.expired() || !isCurrent(session))
                return;
            task();
        });
    };
    auto onStreamText = [this, onMainLoop](const std::string& text, double frontier, double decodeSeconds) {
        onMainLoop([this, text, frontier, decodeSeconds] {
            // Each text is logged with the stream's audio frontier and its decode time in
            // milliseconds before it reaches onText.
            m_diagnostics.log(FollowEventKind::engine,
                { { "stage", kTextStage }, { "audioFrontier", frontier }, { "decodeMs", decodeSeconds * 1000 } });
            if (onText)
                onText(text);
        });
    };
    auto onStreamLevel = [this, onMainLoop](float level) {
        onMainLoop([this, level] {
            if (onLevel)
                onLevel(level);
        });
    };
    m_transcriber = std::make_unique<TimedTranscriptionStream>(m_speechEngine, language, onStreamText, onStreamLevel);
    if (onStatus)
        onStatus(kListeningStatus);
    // Only an ended stream with an error is reported, through onFailure; an end without an error
    // reports nothing.
    m_transcriber->start([this, onMainLoop](std::optional<SpeechError> error) {
        if (error)
            onMainLoop([this, error] { fail(kStreamFailedPrefix + error->description); });
    });
}

void LocalSpeechEngine::fail(const std::string& text)
{
    if (onFailure)
        onFailure(text);
}

void LocalSpeechEngine::stop()
{
    // The session is replaced before the stream and engine are released, so tasks they have
    // already posted are dropped as stale.
    m_session = Uuid::create();
    m_transcriber.reset();
    m_speechEngine.reset();
}

} // namespace tavilo
