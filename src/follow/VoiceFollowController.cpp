/*
 * Runs voice follow: loads a script into tokens, lines and an aligner, asks for permissions,
 * starts one recogniser, aligns its text to move a token cursor, and runs a display loop that
 * eases the shown offset toward the confirmed one while pushing the scroll offset ahead. The order
 * is start, then microphoneAnswered, then either startLocalRecognizer or speechAnswered and
 * startSystemRecognizer; handleEnded restarts or falls back to the server. A start generation and
 * a recogniser generation, plus the weak m_alive token, turn callbacks from superseded permission
 * requests, recognisers and scheduled tasks into no-ops. stop and the destructor drop everything.
 */
#include "VoiceFollowController.h"

#include "follow/ScriptTokenizer.h"
#include "follow/TextCharacters.h"
#include "strings/LocalizationManager.h"

#include <algorithm>
#include <cmath>

namespace tavilo {

namespace {

// Status texts set directly, not looked up through the localization service.
constexpr const char* kPreparing = "准备中…";
constexpr const char* kRequestingMicrophone = "请求麦克风权限…";
constexpr const char* kStartingRecognition = "启动识别…";
constexpr const char* kServerSuffix = " · 云端（延迟较高）";
constexpr const char* kStartFailedPrefix = "启动失败：";
constexpr const char* kFallingBackToServer = "本机模型未就绪，改用云端…";
constexpr const char* kRecognitionErrorPrefix = "识别错误：";
constexpr const char* kTooManyRestarts = "识别已停止（多次重启）";

// The `phase` of an engine event in the diagnostics log: the point in a system recogniser's
// life it records.
constexpr double kPhaseCreated = 0;
constexpr double kPhaseStarted = 1;
constexpr double kPhaseStartFailed = 2;
constexpr double kPhaseRunFailed = 3;

// A forward move of more than this many characters snaps the display and clears the rate instead
// of animating.
constexpr double kJumpCharacters = 20;
// The lead is added only within this many seconds of the last base advance.
constexpr double kLeadWindowSeconds = 0.85;
// The display closes this share of its gap per second, at most all of it per tick: a 0.05 s tick
// closes 0.9 of the gap.
constexpr double kApproachPerSecond = 18;

int64_t countCJKTokens(const std::vector<ScriptToken>& tokens)
{
    // A token counts as CJK when any of its scalars is CJK.
    return std::count_if(tokens.begin(), tokens.end(), [](const ScriptToken& t) { return containsCJKScalar(t.text); });
}

// Keeps a dropped recogniser alive until the current callback stack has unwound: it may be
// the very object whose callback is running.
template<typename T>
void releaseLater(MainLoop& loop, std::unique_ptr<T> object)
{
    if (!object)
        return;
    // A shared_ptr can be copied into the posted closure; the no-op task holds the last reference,
    // so the object is destroyed when the loop runs it.
    std::shared_ptr<T> held(std::move(object));
    loop.post([held] {});
}

} // namespace

// Both clocks start at construction, so the first rate and tick intervals are measured from now.
VoiceFollowController::VoiceFollowController(VoiceFollowServices services)
    : m_services(std::move(services))
    , m_lastBaseAdvance(m_services.loop.now())
    , m_lastTick(m_services.loop.now())
{
}

VoiceFollowController::~VoiceFollowController()
{
    // Expiring m_alive first and bumping the generation makes every captured callback and task a
    // no-op before the recognisers are stopped.
    m_alive.reset();
    m_displayTask.cancel();
    m_restartTask.cancel();
    m_whisperStartTask.cancel();
    ++m_recognizerGeneration;
    if (m_engine)
        m_engine->stop();
    if (m_whisperEngine)
        m_whisperEngine->stop();
}

double VoiceFollowController::uptime() const
{
    // Seconds on the loop's monotonic clock, used only to time recognitions for the diagnostics
    // log.
    return toSeconds(m_services.loop.now().time_since_epoch());
}

std::string VoiceFollowController::prepareScript(const std::string& text)
{
    // Each line loses leading spaces and tabs and trailing spaces, tabs and carriage returns,
    // empty lines are dropped, and the rest are joined by single "\n"; "  a \r\n\r\n b" becomes
    // "a\nb".
    std::string result;
    std::string_view rest = text;
    while (true) {
        const size_t lineBreak = rest.find('\n');
        std::string_view line = rest.substr(0, lineBreak);
        // "\r\n" counts as a line break. Any carriage return left at a line's end, also
        // behind spaces ("\r\r\n", "\r \n"), is trimmed with them: beside the joining "\n"
        // it would fuse into one character and put every later offset off by one.
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
            line.remove_suffix(1);
        if (!line.empty()) {
            if (!result.empty())
                result += '\n';
            result += line;
        }
        // The last segment has no newline; a trailing "\n" leaves an empty final segment that is
        // skipped.
        if (lineBreak == std::string_view::npos)
            break;
        rest.remove_prefix(lineBreak + 1);
    }
    return result;
}

RecognitionChoice VoiceFollowController::recognitionChoice(VoiceEngine engine, const std::vector<ScriptToken>& tokens)
{
    switch (engine) {
    case VoiceEngine::appleZh:
        return { "zh-CN", RecognizerKind::system };
    case VoiceEngine::appleEn:
        return { "en-US", RecognizerKind::system };
    case VoiceEngine::whisperMixed:
        return { "auto", RecognizerKind::local };
    case VoiceEngine::automatic:
        break;
    }
    // A strict majority of non-CJK tokens picks English, so ties go to Chinese: 2 CJK of 6 tokens
    // gives "en-US", 3 of 6 gives "zh-CN"; total is at least 1, so an empty script gives "en-US".
    const int64_t cjk = countCJKTokens(tokens);
    const int64_t total = std::max<int64_t>(1, static_cast<int64_t>(tokens.size()));
    return { 2 * cjk < total ? "en-US" : "zh-CN", RecognizerKind::system };
}

std::string VoiceFollowController::whisperLanguage(const std::vector<ScriptToken>& tokens)
{
    // Same majority rule as recognitionChoice but without the floor of 1, so an empty token list
    // gives "zh".
    return 2 * countCJKTokens(tokens) < static_cast<int64_t>(tokens.size()) ? "en" : "zh";
}

int64_t VoiceFollowController::currentLineIndex() const
{
    if (m_lines.empty())
        return 0;
    // The rounded display offset is matched to the last line that starts at or before it: with
    // starts {0, 6, 12} and x = 7, upper_bound points at 12 and the result is 1.
    const auto x = static_cast<int64_t>(std::round(m_displayCharOffset.get()));
    if (m_lines.size() == 1 || x < m_lineStartOffsets.front())
        return 0;
    const auto it = std::upper_bound(m_lineStartOffsets.begin(), m_lineStartOffsets.end(), x);
    return static_cast<int64_t>(it - m_lineStartOffsets.begin()) - 1;
}

int64_t VoiceFollowController::confirmedCharOffset() const
{
    const int64_t cursor = m_cursor.get();
    if (cursor <= 0 || m_scriptTokens.empty())
        return 0;
    // The cursor counts tokens read; it is clamped to the token count and the offset returned is
    // where the last read token ends.
    const auto index = std::min<int64_t>(cursor, static_cast<int64_t>(m_scriptTokens.size())) - 1;
    return m_scriptTokens[static_cast<size_t>(index)].end;
}

void VoiceFollowController::loadScript(const std::string& text)
{
    std::string prepared = prepareScript(text);
    m_scriptCharacterCount = characterCount(prepared);
    m_scriptTokens = tokenize(prepared);
    std::vector<std::string> keys;
    keys.reserve(m_scriptTokens.size());
    for (const auto& token : m_scriptTokens)
        keys.push_back(token.text);
    // The aligner is rebuilt from the token texts, so its positions are token indices into
    // m_scriptTokens.
    m_aligner = std::make_unique<AlignmentEngine>(keys, AlignmentConfig { 12, 4, 3 });
    // The rate state is cleared so no speed carries over from an earlier script.
    m_baseCharOffset = 0;
    m_charRateEMA = 0;
    m_lastBaseAdvance = m_services.loop.now();

    m_lines.clear();
    m_lineStartOffsets.clear();
    std::string_view rest = prepared;
    int64_t start = 0;
    // An empty prepared script yields no lines; prepareScript leaves no empty lines, so each line
    // here is non-empty.
    while (!rest.empty()) {
        const size_t lineBreak = rest.find('\n');
        const std::string_view line = rest.substr(0, lineBreak);
        m_lines.emplace_back(line);
        m_lineStartOffsets.push_back(start);
        // Starts are counted in characters, plus one for the "\n": "ab\ncde" gives starts {0, 3}.
        start += characterCount(line) + 1;
        if (lineBreak == std::string_view::npos)
            break;
        rest.remove_prefix(lineBreak + 1);
    }
    // The prepared text and keys go to the recognisers as one immutable object that they may keep.
    m_recognitionScript
        = std::make_shared<const RecognitionScript>(RecognitionScript { std::move(prepared), std::move(keys) });

    // Observers are called at once and may read any of the above (a view resets on
    // followReset by reading the lines), so the new values are published only now: the
    // offsets, then the cursor, then the reset.
    m_displayCharOffset = 0.0;
    m_scrollCharOffset = 0.0;
    m_cursor = 0;
    m_followReset = Uuid::create();
}

void VoiceFollowController::start(const std::string& script, const std::string& localeID, RecognizerKind recognizer)
{
    // A start while following replaces that run: one recogniser at a time, and nothing
    // left listening or drawing should this start end early.
    const uint64_t generation = ++m_startGeneration;
    m_restartTask.cancel();
    m_whisperStartTask.cancel();
    dropRecognizers();
    m_isListening = false;
    m_displayRunning = false;
    m_displayTask.cancel();

    m_localeID = localeID;
    m_previousRecognitionTime.reset();
    m_services.diagnostics.log(
        FollowEventKind::session, { { "whisper", recognizer == RecognizerKind::local ? 1.0 : 0.0 } });
    m_restartCount = 0;
    m_triedServer = false;
    m_hasText = false;
    m_hint = std::string();
    m_status = std::string(kPreparing);

    loadScript(script);
    // With nothing to follow, no permission is asked and nothing starts.
    if (m_scriptTokens.empty()) {
        m_status = m_services.localization.text(LK::vfNoScript);
        return;
    }
    m_status = std::string(kRequestingMicrophone);
    std::weak_ptr<bool> alive = m_alive;
    // The answer can arrive after a stop, a new start or destruction; the captured generation and
    // alive token catch all three.
    m_services.permissions.requestMicrophoneAccess([this, alive, generation, recognizer](bool granted) {
        if (alive.expired() || generation != m_startGeneration)
            return; // stopped or restarted while the question was open
        microphoneAnswered(granted, recognizer);
    });
}

void VoiceFollowController::microphoneAnswered(bool granted, RecognizerKind recognizer)
{
    if (!granted) {
        m_status = m_services.localization.text(LK::vfPermissionDenied) + "  [mic:false]";
        return;
    }
    // The local recogniser needs only the microphone, so it skips the speech authorization step.
    if (recognizer == RecognizerKind::local) {
        m_displayRunning = true;
        startDisplayLoop();
        startLocalRecognizer();
        return;
    }
    // The generation is read, not bumped: this is still the same start.
    const uint64_t generation = m_startGeneration;
    std::weak_ptr<bool> alive = m_alive;
    m_services.permissions.requestSpeechAuthorization([this, alive, generation](bool authorized) {
        if (alive.expired() || generation != m_startGeneration)
            return;
        speechAnswered(authorized);
    });
}

void VoiceFollowController::speechAnswered(bool granted)
{
    if (!granted) {
        m_status = m_services.localization.text(LK::vfPermissionDenied) + "  [speech:false]";
        return;
    }
    // The display loop starts before the recogniser so ticks are already running when text
    // arrives.
    m_displayRunning = true;
    startDisplayLoop();
    m_status = std::string(kStartingRecognition);
    startSystemRecognizer();
}

void VoiceFollowController::startSystemRecognizer()
{
    m_aggressiveLead = false;
    // The first attempt requires on-device recognition; once m_triedServer is set a server
    // recogniser is allowed.
    const bool requireOnDevice = !m_triedServer;
    auto engine = m_services.systemEngines.create({ m_localeID, requireOnDevice, m_recognitionScript });
    const bool available = engine && engine->isAvailable();
    const bool supportsOnDevice = available && engine->supportsOnDevice();
    m_services.diagnostics.log(FollowEventKind::engine,
        { { "phase", kPhaseCreated }, { "requireOnDevice", requireOnDevice ? 1.0 : 0.0 },
            { "supportsOnDevice", supportsOnDevice ? 1.0 : 0.0 }, { "available", available ? 1.0 : 0.0 } });
    // An unavailable engine only sets the status; nothing is listening and no retry follows.
    if (!available) {
        m_status = m_services.localization.text(LK::vfUnavailable) + " [recognizer=nil]";
        return;
    }

    // A new generation silences the callbacks of every earlier engine.
    const uint64_t generation = ++m_recognizerGeneration;
    std::weak_ptr<bool> alive = m_alive;
    auto current = [this, alive, generation] { return !alive.expired() && generation == m_recognizerGeneration; };
    engine->onText = [this, current](const std::string& text) {
        if (current())
            handleRecognition(text);
    };
    engine->onEnded = [this, current](std::optional<SpeechError> error) {
        if (current())
            handleEnded(std::move(error));
    };
    engine->onLevel = [this, current](float level) {
        if (current())
            m_audioLevel = level;
    };

    // On a start failure the generation is bumped so this engine's callbacks are ignored; if the
    // server was already allowed the run ends, otherwise it retries once with the server, and
    // since m_triedServer is then set the recursion stops there.
    if (auto error = engine->start()) {
        m_services.diagnostics.log(FollowEventKind::engine,
            { { "phase", kPhaseStartFailed }, { "requireOnDevice", requireOnDevice ? 1.0 : 0.0 },
                { "supportsOnDevice", supportsOnDevice ? 1.0 : 0.0 }, { "errorCode", static_cast<double>(error->code) } });
        ++m_recognizerGeneration;
        engine->stop();
        engine.reset();
        if (!requireOnDevice || m_triedServer) {
            m_isListening = false;
            m_status = kStartFailedPrefix + error->describe();
            return;
        }
        m_triedServer = true;
        startSystemRecognizer();
        return;
    }

    // Each new recogniser starts a fresh aligner session.
    if (m_aligner)
        m_aligner->resetSession();
    m_engine = std::move(engine);
    m_isListening = true;
    m_hasText = false;
    // On-device only when the server was not tried and the engine supports it.
    m_onDevice = !m_triedServer && supportsOnDevice;
    m_services.diagnostics.log(
        FollowEventKind::engine, { { "phase", kPhaseStarted }, { "onDevice", m_onDevice.get() ? 1.0 : 0.0 } });
    const std::string listening = m_services.localization.text(LK::vfListening);
    if (m_onDevice.get()) {
        m_status = listening + " · " + m_services.localization.text(LK::vfOnDevice);
        m_hint = std::string();
    } else {
        m_status = listening + kServerSuffix;
        m_hint = m_services.localization.text(LK::vfEnableDictationHint);
    }
}

void VoiceFollowController::startLocalRecognizer()
{
    // Listening and on-device are published before the engine exists; the aggressive lead lets the
    // scroll run further ahead.
    m_isListening = true;
    m_onDevice = true;
    m_aggressiveLead = true;
    const std::string language = whisperLanguage(m_scriptTokens);
    auto engine = std::make_unique<LocalSpeechEngine>(
        m_services.loop, m_services.localEngines, m_services.resourcesDir, m_services.diagnostics);
    const uint64_t generation = ++m_recognizerGeneration;
    std::weak_ptr<bool> alive = m_alive;
    auto current = [this, alive, generation] { return !alive.expired() && generation == m_recognizerGeneration; };
    engine->onStatus = [this, current](const std::string& text) {
        if (current())
            m_status = text;
    };
    engine->onFailure = [this, current](const std::string& text) {
        if (!current())
            return;
        // stop() resets the status to ready, so the failure text is written after it.
        const std::string failure = text;
        stop();
        m_status = failure;
    };
    engine->onText = [this, current](const std::string& text) {
        if (current())
            handleRecognition(text);
    };
    engine->onLevel = [this, current](float level) {
        if (current())
            m_audioLevel = level;
    };
    m_whisperEngine = std::move(engine);
    // Starting at zero delay on the loop lets this call return first; the task is cancelled by
    // stop, start and the destructor, and current() catches a replaced engine.
    m_whisperStartTask = m_services.loop.schedule(Duration::zero(), [this, current, language] {
        if (current() && m_whisperEngine)
            m_whisperEngine->start(language, m_recognitionScript);
    });
}

void VoiceFollowController::handleRecognition(const std::string& text)
{
    const double t = uptime();
    const int64_t before = m_cursor.get();
    ++m_diagnosticSequence;
    m_diagnosticRecognitionTime = t;
    m_recognizedText = text;
    // Only non-empty text counts as heard, so only it clears the restart count and blocks the
    // server fallback.
    if (!text.empty()) {
        m_hasText = true;
        m_restartCount = 0;
    }
    if (!m_aligner)
        return;
    const auto keys = tokenKeys(text);
    // The aligner returns the new cursor; moveCursor runs only on a change so observers are not
    // notified for nothing.
    const int64_t updated = m_aligner->update(keys);
    if (updated != m_cursor.get())
        moveCursor(updated);
    // callbackGapMs is -1 for the first recognition of a run; processingMs covers the alignment
    // just done.
    m_services.diagnostics.log(FollowEventKind::recognition,
        { { "sequence", static_cast<double>(m_diagnosticSequence) },
            { "callbackGapMs", m_previousRecognitionTime ? (t - *m_previousRecognitionTime) * 1000 : -1.0 },
            { "processingMs", (uptime() - t) * 1000 }, { "before", static_cast<double>(before) },
            { "after", static_cast<double>(m_cursor.get()) }, { "tokenCount", static_cast<double>(keys.size()) },
            { "onDevice", m_onDevice.get() ? 1.0 : 0.0 }, { "decision", static_cast<double>(m_aligner->decision()) },
            { "matchedLength", static_cast<double>(m_aligner->matchedLength()) } });
    m_previousRecognitionTime = t;
}

// Moves the confirmed reading position to where `cursor` tokens end. The rate, the base and
// the offsets are brought up to date before anything is published, and the cursor itself
// last, so an observer of any of them reads a position that agrees with the rest.
void VoiceFollowController::moveCursor(int64_t cursor)
{
    // c is the character offset where the cursor-th token ends, the cursor clamped to the token
    // count; a cursor of 0 gives 0.
    const double c = cursor < 1 ? 0.0
                                : static_cast<double>(m_scriptTokens[static_cast<size_t>(
                                                         std::min<int64_t>(static_cast<int64_t>(m_scriptTokens.size()), cursor) - 1)]
                                          .end);
    const MonotonicTime now = m_services.loop.now();
    const double dt = toSeconds(now - m_lastBaseAdvance);
    const double diff = c - m_baseCharOffset;
    // Only a small forward step taken 0.05 to 2 s after the last one updates the rate, capped at
    // 12 characters per second: base 10, c 16, dt 0.5 gives 12 and, as the first sample, EMA 12; a
    // next rate of 4 gives 0.3 × 4 + 0.7 × 12 = 9.6.
    if (diff > 0 && diff <= kJumpCharacters && dt > 0.05 && dt < 2) {
        const double rate = std::min(diff / dt, 12.0);
        m_charRateEMA = m_charRateEMA == 0 ? rate : 0.3 * rate + 0.7 * m_charRateEMA;
    }
    const bool reread = c < m_baseCharOffset;
    // A pause, a jump or a reread: the old rate says nothing now.
    if (dt >= 2 || diff > kJumpCharacters || reread)
        m_charRateEMA = 0;
    // The base time advances on every move, rereads included, so the next dt is measured from
    // here.
    m_lastBaseAdvance = now;
    m_baseCharOffset = c;

    // A reread is announced before the offsets go back, so the view lets them; a jump
    // (forward by more than kJumpCharacters) is shown at once rather than animated.
    if (reread)
        m_rereadRevision = m_rereadRevision.get() + 1;
    if (reread || diff > kJumpCharacters) {
        m_displayCharOffset = c;
        m_scrollCharOffset = c;
    }
    m_cursor = cursor;
}

void VoiceFollowController::startDisplayLoop()
{
    // Calling it while a tick is pending does nothing, so the loop never runs twice.
    if (m_displayTask.isPending())
        return;
    m_lastTick = m_services.loop.now();
    m_displayTask = m_services.loop.schedule(kDisplayInterval, [this] { displayTick(); });
}

void VoiceFollowController::displayTick()
{
    if (!m_displayRunning)
        return;
    const MonotonicTime now = m_services.loop.now();
    // dt is capped at 0.1 s so a stalled loop does not jump the display.
    const double dt = std::min(toSeconds(now - m_lastTick), 0.1);
    m_lastTick = now;
    double lead = 0;
    if (toSeconds(now - m_lastBaseAdvance) < kLeadWindowSeconds) {
        // With a rate of 10 characters per second the lead is 4 normally and 7.5 with the
        // aggressive lead, never above 6 or 12.
        const double k = m_aggressiveLead ? 0.75 : 0.4;
        const double cap = m_aggressiveLead ? 12 : 6;
        lead = std::min(k * m_charRateEMA, cap);
    }
    const double display = m_displayCharOffset.get();
    // At 18 per second, any dt of 1/18 s or more closes the whole gap in one tick.
    const double nextDisplay = display + std::min(kApproachPerSecond * dt, 1.0) * (m_baseCharOffset - display);
    if (nextDisplay != display)
        m_displayCharOffset = nextDisplay;
    // Here the scroll only moves forward and never past the script's end; it goes back only
    // through a reread in moveCursor.
    const double target = std::min(m_baseCharOffset + lead, static_cast<double>(m_scriptCharacterCount));
    if (target > m_scrollCharOffset.get())
        m_scrollCharOffset = target;
    // Each tick schedules the next; clearing m_displayRunning ends the loop at the following tick.
    m_displayTask = m_services.loop.schedule(kDisplayInterval, [this] { displayTick(); });
}

void VoiceFollowController::handleEnded(std::optional<SpeechError> error)
{
    // An end arriving after the run stopped is ignored.
    if (!m_isListening.get())
        return;
    ++m_recognizerGeneration;
    if (m_engine)
        m_engine->stop();
    // This runs inside the engine's own callback, so it is released on the loop rather than
    // destroyed here.
    releaseLater(m_services.loop, std::move(m_engine));

    if (error) {
        m_services.diagnostics.log(FollowEventKind::engine,
            { { "phase", kPhaseRunFailed }, { "onDevice", m_onDevice.get() ? 1.0 : 0.0 }, { "hasText", m_hasText ? 1.0 : 0.0 },
                { "errorCode", static_cast<double>(error->code) } });
        // An on-device recogniser that fails before producing any text falls back once to the
        // server; any other error ends the run.
        if (m_onDevice.get() && !m_triedServer && !m_hasText) {
            m_triedServer = true;
            m_status = std::string(kFallingBackToServer);
            startSystemRecognizer();
            return;
        }
        m_isListening = false;
        m_audioLevel = 0.0f;
        m_status = kRecognitionErrorPrefix + error->describe();
        return;
    }

    // A clean end counts as a silent restart; the count resets on text, so only consecutive silent
    // ends reach the limit.
    ++m_restartCount;
    if (m_restartCount > kMaxSilentRestarts) {
        m_isListening = false;
        m_status = std::string(kTooManyRestarts);
        return;
    }
    std::weak_ptr<bool> alive = m_alive;
    // The restart is delayed, and skipped if a stop came in between.
    m_restartTask = m_services.loop.schedule(kRestartDelay, [this, alive] {
        if (!alive.expired() && m_isListening.get())
            startSystemRecognizer();
    });
}

void VoiceFollowController::dropRecognizers()
{
    // The bump comes first so neither engine's callbacks act while it stops.
    ++m_recognizerGeneration;
    if (m_engine)
        m_engine->stop();
    releaseLater(m_services.loop, std::move(m_engine));
    if (m_whisperEngine)
        m_whisperEngine->stop();
    releaseLater(m_services.loop, std::move(m_whisperEngine));
}

void VoiceFollowController::stop()
{
    m_services.diagnostics.log(FollowEventKind::stopped);
    // Bumping the start generation makes any permission answer still pending do nothing.
    ++m_startGeneration;
    m_isListening = false;
    m_displayRunning = false;
    m_displayTask.cancel();
    m_restartTask.cancel();
    m_whisperStartTask.cancel();
    dropRecognizers();
    m_audioLevel = 0.0f;
    m_status = m_services.localization.text(LK::vfReady);
}

} // namespace tavilo
