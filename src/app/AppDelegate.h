#pragma once

#include "app/StorageHealth.h"
#include "base/AppPaths.h"
#include "base/MainLoop.h"
#include "base/NotificationCenter.h"
#include "base/PreferencesStore.h"
#include "base/Subscription.h"
#include "core/PrompterModel.h"
#include "core/TimerEngine.h"
#include "desktop/GlobalHotkeyManager.h"
#include "documents/DocumentJobs.h"
#include "desktop/HotkeyGroupWiring.h"
#include "desktop/ShortcutCommandRouter.h"
#include "follow/FollowDiagnostics.h"
#include "follow/SpeechPermissions.h"
#include "follow/PocketSphinxEngines.h"
#include "follow/UnavailableRecognizers.h"
#include "follow/VoiceFollowController.h"
#include "scripts/ScriptLibrary.h"
#include "stats/SessionSummaryController.h"
#include "stats/StatsManager.h"
#include "stats/StatsStore.h"
#include "strings/LocalizationManager.h"

#include <functional>
#include <memory>
#include <string>

namespace tavilo {

// Owns the long-lived services and runs the launch and termination sequences, with the
// wiring that keeps the run timer, the statistics recorder and the hotkey groups in step with
// the model. Plain C++: the desktop shell builds its windows around it and forwards the
// platform's lifecycle to it.
// What the desktop shell adds to the launch, each run at its place in the sequence. A step
// left empty is skipped (tests, or a part of the desktop that does not exist).
struct LaunchSteps {
    std::function<void()> createWindows; // the two prompter panels
    std::function<void()> applyVisibility; // the panels' visibility rule
    std::function<void()> createStatusItem; // the tray item and its menu
    std::function<void()> createUpdater;
};

// Where the application's notifications lead; each runs on the main thread.
struct NotificationHandlers {
    std::function<void()> languageChanged; // rebuild the tray menu
    std::function<void()> openScriptEditor;
    std::function<void()> openScriptStudio;
    // What launch found in the stores, and saves that start failing or succeed again.
    std::function<void(const StorageNotice&)> storageNotice;
};

class AppDelegate {
public:
    static constexpr const char* kOpenScriptEditorNotification = "TaviloOpenScriptEditor";
    static constexpr const char* kOpenScriptStudioNotification = "TaviloOpenScriptStudio";

    static constexpr Duration kSettingsSaveDelay = std::chrono::milliseconds(250);
    // Sizes that change continuously (a slider being dragged) re-place the notch panel at most
    // this often.
    static constexpr Duration kPlacementThrottle = std::chrono::milliseconds(16);

    AppDelegate(MainLoop& loop, PreferencesStore& store, NotificationCenter& notifications, const AppPaths& paths);
    ~AppDelegate();
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // The window system's hotkeys; set before launch. Without one there are no hotkeys and
    // the command channel is the only way in from outside.
    void setHotkeyBackend(HotkeyBackend* backend) { m_hotkeyBackend = backend; }
    // Whether one of Tavilo's own windows has the keyboard focus; every activation and
    // deactivation is forwarded here.
    void setApplicationActive(bool active) { m_applicationActive = active; }
    // Keeps the voice-follow diagnostics log for this launch (the --follow-diagnostics switch);
    // set before launch. The log file is created at launch and closed at termination.
    void setFollowDiagnosticsEnabled(bool enabled) { m_followDiagnosticsEnabled = enabled; }
    // The microphone voice follow listens to; set before launch. With one, both recognisers
    // run on PocketSphinx; without one, voice follow reports that no recogniser is available.
    void setMicrophone(AudioSourceFactory* microphone) { m_microphone = microphone; }

    // The launch sequence: load the settings (and the first-run script), create the windows and
    // apply their visibility, subscribe to the model, register the hotkeys, create the tray item
    // and the updater, then observe the application's notifications. Runs once.
    void applicationDidFinishLaunching(const LaunchSteps& steps = {}, NotificationHandlers handlers = {});
    // Safe to call more than once: only the first call runs the sequence.
    void applicationWillTerminate();
    // The desktop session is ending and the process may be killed without quitting: the run
    // being recorded and the settings are written now.
    void sessionWillEnd();

    // Called after applicationWillTerminate(): tries once more to save what is unsaved, writes
    // what still cannot be saved to recovery files, and returns one line per problem for the
    // terminal (nothing when everything is saved).
    std::vector<std::string> saveUnsavedBeforeExit();
    // How each store is, for the state report.
    std::vector<NamedStoreHealth> storageHealth() const;

    bool hasLaunched() const { return m_launched; }
    bool wasFirstLaunch() const { return m_firstLaunch; }
    // How many times the settings were written, for observing the save debounce.
    int settingsSaveCount() const { return m_settingsSaveCount; }

    // Runs a hotkey command, whether it came from a key, the tray or the command channel.
    void routeCommand(ShortcutCommand command) { m_router.route(command); }
    const ShortcutCommandRouter& commandRouter() const { return m_router; }

    PrompterModel& model() { return m_model; }
    ScriptLibrary& library() { return m_library; }
    LocalizationManager& localization() { return m_localization; }
    TimerEngine& runTimer() { return m_timer; }
    StatsStore& statsStore() { return m_statsStore; }
    StatsManager& statsManager() { return m_stats; }
    // Document import and export off the main thread, results on the main loop.
    DocumentJobs& documents() { return m_documents; }
    // The run summary: shown for each recorded run while statistics and the summary are on.
    SessionSummaryController& sessionSummary() { return m_summary; }
    GlobalHotkeyManager* hotkeyManager() { return m_hotkeys.get(); }
    // The session leaves system-wide keys to the desktop's own shortcut settings (Wayland).
    // Where the speech models are: the system's, and the user's under Tavilo's data folder.
    SphinxModelPaths speechModelPaths() const { return SphinxModelPaths::forDataDir(m_paths.dataDir); }
    bool hotkeysBoundByDesktop() const { return m_hotkeyBackend && m_hotkeyBackend->keysBelongToTheDesktop(); }
    // The diagnostics log of this launch (enabled only when asked for), between launch and
    // termination.
    FollowDiagnostics* followDiagnostics() { return m_followDiagnostics.get(); }
    // Voice follow, between launch and termination.
    VoiceFollowController* voiceFollow() { return m_voiceFollow.get(); }
    // Stops voice follow while it listens; otherwise starts it on the script's spoken text with
    // the recogniser the voiceEngine setting chooses.
    void toggleVoiceFollow();
    // Fires whenever the notch panel must be placed again, from launch to termination: a size
    // that sets its frame changed (throttled, sizes compared in whole points), the reading
    // mode, the mini prompter, listening started or stopped, or another screen was chosen.
    Source<Unit> notchPlacementRequests() const { return m_notchPlacement.source(); }
    PreferencesStore& store() { return m_store; }
    const AppPaths& paths() const { return m_paths; }
    MainLoop& loop() { return m_loop; }
    NotificationCenter& notifications() { return m_notifications; }

private:
    void saveSettings();
    PrompterCommands prompterCommands();
    void subscribeRunTimerAndRecorder();
    void registerHotkeys();
    void subscribePanelWiring();
    void observeNotifications(NotificationHandlers handlers);
    void observeStorage(std::function<void(const StorageNotice&)> show);
    NamedStoreHealth libraryHealth() const;

    MainLoop& m_loop;
    PreferencesStore& m_store;
    const AppPaths m_paths;
    NotificationCenter& m_notifications;
    LocalizationManager m_localization;
    ScriptLibrary m_library;
    PrompterModel m_model;
    ShortcutCommandRouter m_router;
    TimerEngine m_timer;
    StatsStore m_statsStore;
    StatsManager m_stats;
    SessionSummaryController m_summary { m_loop, m_model };
    DocumentJobs m_documents { m_loop };
    HotkeyBackend* m_hotkeyBackend = nullptr;
    bool m_followDiagnosticsEnabled = false;
    std::unique_ptr<FollowDiagnostics> m_followDiagnostics;
    GrantedSpeechPermissions m_speechPermissions;
    AudioSourceFactory* m_microphone = nullptr;
    // Stand in for the recognisers while there is no microphone.
    UnavailableRecognizers m_recognizers;
    std::unique_ptr<PocketSphinxSpeechEngineFactory> m_systemRecognizers;
    std::unique_ptr<PocketSphinxWordTimedEngineFactory> m_localRecognizers;
    std::unique_ptr<VoiceFollowController> m_voiceFollow;
    std::unique_ptr<GlobalHotkeyManager> m_hotkeys;
    std::unique_ptr<HotkeyGroupWiring> m_hotkeyGroups;
    Published<bool> m_applicationActive { false };
    // The voice-follow controller's isListening, from launch to termination.
    Published<bool> m_isListening { false };
    // isRunning or listening: a run is being timed and recorded.
    Published<bool> m_runActive { false };
    Subject<Unit> m_notchPlacement;
    SubscriptionBag m_subscriptions;
    SubscriptionBag m_observers;
    bool m_launched = false;
    bool m_terminated = false;
    bool m_firstLaunch = false;
    int m_settingsSaveCount = 0;
};

} // namespace tavilo
