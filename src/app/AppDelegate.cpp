#include "AppDelegate.h"

#include "core/ClockFormat.h"
#include "core/PrompterSettings.h"
#include "follow/ScriptTokenizer.h"

namespace tavilo {

AppDelegate::AppDelegate(MainLoop& loop, PreferencesStore& store, NotificationCenter& notifications, const AppPaths& paths)
    : m_loop(loop)
    , m_store(store)
    , m_paths(paths)
    , m_notifications(notifications)
    , m_localization(store, notifications)
    , m_library(store, loop)
    , m_model(loop, store, m_library, m_localization)
    , m_router(prompterCommands())
    , m_timer(loop)
    , m_statsStore(paths, loop)
    , m_stats(m_model, m_timer, m_statsStore, notifications, m_library, m_localization, loop)
{
}

AppDelegate::~AppDelegate()
{
    m_subscriptions.cancelAll();
    m_observers.cancelAll();
    if (m_hotkeyGroups)
        m_hotkeyGroups->cancel();
    if (m_hotkeys)
        m_hotkeys->unregisterAll();
}

void AppDelegate::applicationDidFinishLaunching(const LaunchSteps& steps, NotificationHandlers handlers)
{
    if (m_launched)
        return;
    m_launched = true;
    auto run = [](const std::function<void()>& step) {
        if (step)
            step();
    };
    m_followDiagnostics = m_followDiagnosticsEnabled ? std::make_unique<FollowDiagnostics>(m_paths.logsDir())
                                                     : std::make_unique<FollowDiagnostics>();
    SystemSpeechEngineFactory* systemRecognizers = &m_recognizers;
    WordTimedEngineFactory* localRecognizers = &m_recognizers;
    if (m_microphone) {
        const SphinxModelPaths modelPaths = speechModelPaths();
        m_systemRecognizers = std::make_unique<PocketSphinxSpeechEngineFactory>(m_loop, *m_microphone, modelPaths);
        m_localRecognizers = std::make_unique<PocketSphinxWordTimedEngineFactory>(*m_microphone, modelPaths);
        systemRecognizers = m_systemRecognizers.get();
        localRecognizers = m_localRecognizers.get();
    }
    m_voiceFollow = std::make_unique<VoiceFollowController>(VoiceFollowServices { m_loop, m_localization,
        // The models are the system's and the user's; none ships inside the application.
        *systemRecognizers, m_speechPermissions, *localRecognizers, std::filesystem::path(), *m_followDiagnostics });
    m_subscriptions += m_voiceFollow->isListening().observe([this](bool listening) { m_isListening = listening; });

    // A first launch is one without the saved-session marker and without a preferences file.
    // A marker that is there but damaged ("hasSavedSession": "yes"), or a file without it,
    // still means the store holds the user's script, which the welcome text must not replace.
    m_firstLaunch = !m_store.contains(std::string(PrompterSettings::savedSessionKey)) && !m_store.foundFile();
    m_model.loadSettings();
    // The welcome text goes where no script was ever stored; it never replaces one.
    if (!m_store.contains(std::string(PrompterSettings::savedSessionKey)) && !m_store.contains("script"))
        m_model.script = m_localization.defaultScript();
    // What was read without fault becomes the last good copy; a library that could not be
    // read leaves the earlier copy, which may still hold it.
    if (!m_library.foundUnreadableData())
        m_store.confirmLoaded();

    // The windows are built from the loaded settings.
    run(steps.createWindows);
    run(steps.applyVisibility);

    // Every source delivers its current value on subscription, so this fires once 250 ms after
    // launch too, which is what writes "hasSavedSession" on a first launch.
    m_subscriptions += debounce(m_model.watchedSettingsChanged(), m_loop, kSettingsSaveDelay).subscribe([this](Unit) {
        saveSettings();
    });
    subscribeRunTimerAndRecorder();
    subscribePanelWiring();
    registerHotkeys();
    // The tray menu names the chords the hotkeys could not take.
    run(steps.createStatusItem);
    run(steps.createUpdater);
    auto storageNotice = std::move(handlers.storageNotice);
    observeNotifications(std::move(handlers));
    observeStorage(std::move(storageNotice));
}

void AppDelegate::observeStorage(std::function<void(const StorageNotice&)> show)
{
    if (!show)
        return;
    if (auto notice = launchNotice(storageHealth(), m_localization))
        show(*notice);
    auto watch = [this, show](StoreName name, const Published<StoreHealth>& health) {
        auto last = std::make_shared<StoreHealth>(health.get());
        m_observers += health.observeChanges([this, show, name, last](const StoreHealth& now) {
            if (auto notice = saveNotice(name, *last, now, m_localization))
                show(*notice);
            *last = now;
        });
    };
    watch(StoreName::preferences, m_store.health());
    watch(StoreName::statistics, m_statsStore.health());
}

NamedStoreHealth AppDelegate::libraryHealth() const
{
    NamedStoreHealth library { StoreName::library, StoreHealth { m_store.file() } };
    if (const auto& key = m_library.keptAsideKey()) {
        // The damaged value stays in the same file under a key of its own.
        library.health.keptAside.push_back(m_store.file().string() + "#" + *key);
        library.health.condition = StoreCondition::unreadable;
    }
    if (m_library.restoredFromLastGoodCopy()) {
        library.health.condition = StoreCondition::restored;
        library.health.restoredFrom = lastGoodCopyPath(m_store.file());
        library.health.restoredCopyDate = modificationDate(*library.health.restoredFrom);
    }
    return library;
}

std::vector<NamedStoreHealth> AppDelegate::storageHealth() const
{
    return { { StoreName::preferences, m_store.health().get() }, libraryHealth(),
        { StoreName::statistics, m_statsStore.health().get() } };
}

std::vector<std::string> AppDelegate::saveUnsavedBeforeExit()
{
    std::vector<std::string> problems;
    auto keep = [&](const char* what, const std::optional<FileError>& error, auto writeRecovery) {
        std::optional<FileError> recoveryError;
        const auto recovery = writeRecovery(&recoveryError);
        std::string line = std::string(what) + " not saved: " + (error ? error->message : std::string("unknown error"));
        if (recovery)
            line += "; the unsaved changes were written to " + recovery->string();
        else if (recoveryError)
            line += "; the unsaved changes could not be written anywhere either: " + recoveryError->message;
        problems.push_back(std::move(line));
    };
    if (m_store.hasUnflushedChanges()) {
        // One more try: space may have been freed since the last retry.
        if (auto error = m_store.flush())
            keep("settings", error, [this](std::optional<FileError>* e) { return m_store.writeRecovery(e); });
    }
    if (m_statsStore.hasUnsavedSessions() && !m_statsStore.save())
        keep("statistics", m_statsStore.health().get().lastError,
            [this](std::optional<FileError>* e) { return m_statsStore.writeRecovery(e); });
    return problems;
}

void AppDelegate::observeNotifications(NotificationHandlers handlers)
{
    auto forward = [](std::function<void()> handler) {
        return [handler = std::move(handler)](const Notification&) {
            if (handler)
                handler();
        };
    };
    m_observers += m_notifications.addObserver(
        LocalizationManager::kLanguageDidChangeNotification, forward(std::move(handlers.languageChanged)));
    m_observers += m_notifications.addObserver(kOpenScriptEditorNotification, forward(std::move(handlers.openScriptEditor)));
    m_observers += m_notifications.addObserver(kOpenScriptStudioNotification, forward(std::move(handlers.openScriptStudio)));
    m_observers += m_summary.observeRecordedSessions(m_notifications);
}

void AppDelegate::subscribePanelWiring()
{
    PrompterModel& m = m_model;
    // Entering cue mode ends listening: the cue card and the following text cannot share the panel.
    m_subscriptions += dropFirst(removeDuplicates(m.readingMode.source())).subscribe([this](ReadingMode mode) {
        if (mode == ReadingMode::cue && m_voiceFollow)
            m_voiceFollow->stop();
    });

    auto changes = [](auto source) { return asSignal(dropFirst(removeDuplicates(std::move(source)))); };
    auto throttled = [this](Source<Unit> source) { return throttle(std::move(source), m_loop, kPlacementThrottle); };
    // The overlay size is compared in whole points, so a slider's sub-point steps place nothing.
    struct WholeSize {
        int64_t width = 0;
        int64_t height = 0;
        bool operator==(const WholeSize&) const = default;
    };
    auto wholeSize = [&m](double) { return WholeSize { truncatedWhole(m.overlayWidth()), truncatedWhole(m.overlayHeight()) }; };
    Source<WholeSize> size = merge(std::vector { map(m.overlayWidth.source(), wholeSize), map(m.overlayHeight.source(), wholeSize) });
    std::vector<Source<Unit>> requests {
        // Each source gives its value on subscription; the pair gives two.
        throttled(asSignal(dropFirst(removeDuplicates(size), 1))),
        throttled(changes(m.cueNotchHeight.source())),
        throttled(changes(m.voiceFollowNotchHeight.source())),
        // The mini prompter's height follows the font size.
        throttled(changes(m.fontSize.source())),
        changes(m.readingMode.source()),
        changes(m.miniPrompterEnabled.source()),
        changes(m.selectedScreenID.source()),
        changes(m_isListening.source()),
    };
    m_subscriptions += merge(std::move(requests)).subscribe([this](Unit) { m_notchPlacement.send(Unit {}); });
}

void AppDelegate::subscribeRunTimerAndRecorder()
{
    PrompterModel& m = m_model;
    // Voice follow keeps a run alive as scrolling does: either one times and records it.
    auto update = [&m, this](bool) { m_runActive = m.isRunning() || m_isListening(); };
    m_subscriptions += m.isRunning.observe(update);
    m_subscriptions += m_isListening.observe(update);
    m_subscriptions += dropFirst(removeDuplicates(m_runActive.source())).subscribe([this](bool running) {
        if (running) {
            m_timer.start();
            m_stats.begin();
        } else {
            m_timer.pause();
        }
    });

    m_subscriptions += dropFirst(m.resetToken.source()).subscribe([this, &m](const Uuid&) {
        m_stats.finish(RunEnd::stoppedEarly);
        m_timer.reset();
        // A reset while running keeps the text scrolling and the timer ticking from zero, so
        // the rest of that run is a recording of its own.
        if (m.isRunning() || m_isListening())
            m_stats.begin();
    });
    m_subscriptions += dropFirst(removeDuplicates(m.didReachEndInStopMode.source())).subscribe([this](bool reached) {
        if (reached)
            m_stats.finish(RunEnd::reachedEnd);
    });
}

void AppDelegate::registerHotkeys()
{
    if (!m_hotkeyBackend)
        return;
    m_hotkeys = std::make_unique<GlobalHotkeyManager>(
        m_loop, *m_hotkeyBackend, [this](ShortcutCommand command) { m_router.route(command); },
        [this](int64_t index) { m_router.jumpToIndex(index); }, [this](int64_t step) { m_router.cueScroll(step); });
    m_hotkeys->registerAll();
    PrompterModel& m = m_model;
    HotkeyGroupSources sources;
    sources.handsFreeKeysEnabled = m.handsFreeKeysEnabled.source();
    sources.isRunning = m.isRunning.source();
    sources.cueMode = map(m.readingMode.source(), [](ReadingMode mode) { return mode == ReadingMode::cue; });
    sources.spacePauseEnabled = m.spacePauseEnabled.source();
    sources.scrollSessionActive = m.scrollSessionActive.source();
    sources.isListening = m_isListening.source();
    sources.applicationActive = m_applicationActive.source();
    m_hotkeyGroups = std::make_unique<HotkeyGroupWiring>(*m_hotkeys, sources);
}

void AppDelegate::applicationWillTerminate()
{
    if (!m_launched || m_terminated)
        return;
    m_terminated = true;
    m_stats.finish(RunEnd::stoppedEarly);
    saveSettings();
    if (m_hotkeyGroups)
        m_hotkeyGroups->cancel();
    if (m_hotkeys)
        m_hotkeys->unregisterAll();
    m_subscriptions.cancelAll();
    m_observers.cancelAll();
    m_store.flush();
    // Closing the log writes what is queued and ends its writer thread.
    if (m_voiceFollow)
        m_voiceFollow->stop();
    m_voiceFollow.reset();
    m_followDiagnostics.reset();
}

void AppDelegate::toggleVoiceFollow()
{
    if (!m_voiceFollow)
        return;
    if (m_voiceFollow->isListening()()) {
        m_voiceFollow->stop();
        return;
    }
    const std::string& spoken = m_model.cueScript().spokenOnly;
    const auto choice = VoiceFollowController::recognitionChoice(
        m_model.voiceEngine(), tokenize(VoiceFollowController::prepareScript(spoken)));
    m_voiceFollow->start(spoken, choice.localeID, choice.recognizer);
}

void AppDelegate::sessionWillEnd()
{
    if (!m_launched || m_terminated)
        return;
    m_stats.finish(RunEnd::stoppedEarly);
    // If the logout is cancelled the run goes on, and so does its recording.
    if (m_runActive())
        m_stats.begin();
    saveSettings();
    m_store.flush();
}

PrompterCommands AppDelegate::prompterCommands()
{
    PrompterModel& m = m_model;
    PrompterCommands c;
    c.toggleRunning = [&m] { m.toggleRunning(); };
    c.reset = [&m] { m.reset(); };
    c.jumpBack = [&m] { m.jumpBack(); };
    c.togglePrivacy = [&m] { m.privacyModeEnabled = !m.privacyModeEnabled(); };
    c.toggleOverlay = [&m] { m.isOverlayVisible = !m.isOverlayVisible(); };
    c.adjustSpeed = [&m](double delta) { m.adjustSpeed(delta); };
    c.isNormalReadingMode = [&m] { return m.readingMode() == ReadingMode::normal; };
    c.stopVoiceFollow = [this] {
        if (m_voiceFollow)
            m_voiceFollow->stop();
    };
    c.toggleCue = [&m] { m.toggleCue(); };
    c.nextCuePoint = [&m] { m.nextCuePoint(); };
    c.previousCuePoint = [&m] { m.previousCuePoint(); };
    c.toggleCueOverview = [&m] { m.toggleCueOverview(); };
    c.switchScript = [&m](ScriptDirection direction) { m.switchScript(direction); };
    c.jumpToCuePoint = [&m](int64_t index) { m.jumpToCuePoint(index); };
    c.scrollCue = [&m](int64_t step) { m.scrollCue(step); };
    return c;
}

void AppDelegate::saveSettings()
{
    m_model.saveSettings();
    ++m_settingsSaveCount;
}

} // namespace tavilo
