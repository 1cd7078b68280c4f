/*
 * Drives AppDelegate through launch and termination on a manual loop, with an in-memory
 * preferences store and notification center, and checks what it loads, saves, posts and creates on
 * disk. Each test builds a World, whose Environment base runs an optional callback that fills the
 * store before the delegate is constructed, so a launch sees those values as a previous run's
 * file. Time moves only when a test calls loop.advance, so the 250 ms save delay and its bursts
 * can be measured to the millisecond. Tests that end with applicationWillTerminate check that
 * later posts, changes and timer ticks reach nothing.
 */
#include "app/AppDelegate.h"
#include "base/ManualLoop.h"

#include "TempDir.h"

#include <filesystem>

#include <gtest/gtest.h>

using namespace tavilo;
using namespace std::chrono_literals;

namespace {

using Stored = std::function<void(PreferencesStore&)>;

// What exists before the services: `stored` fills the store as a file on disk would have.
struct Environment {
    ManualLoop loop;
    PreferencesStore store;
    NotificationCenter notifications;

    explicit Environment(const Stored& stored)
    {
        // An empty std::function leaves the store blank, as on a first launch.
        if (stored)
            stored(store);
    }
};

// Base classes are built before members, so the store is already filled when delegate is
// constructed. home is declared before delegate because the delegate's paths come from it, and
// destruction runs in reverse, destroying the delegate before home.
struct World : Environment {
    TempDir home;
    AppDelegate delegate { loop, store, notifications, AppPaths::underRoot(home.path()) };

    explicit World(const Stored& stored = {})
        : Environment(stored)
    {
    }

    // Launches with no launch steps or notification handlers; tests that check those call the
    // delegate's overload directly.
    void launch()
    {
        delegate.applicationDidFinishLaunching();
    }
};

} // namespace

// Nothing is stored, so the script is the localized default. The save is scheduled at launch and
// lands at exactly 250 ms: after 249 ms hasSavedSession is still unset, one more millisecond
// writes it, and the count shows that single save.
TEST(AppDelegate, FirstLaunchStoresTheSessionAbout250msLater)
{
    World w;
    w.launch();
    EXPECT_EQ(w.delegate.model().script(), w.delegate.localization().text(LK::defaultScript));
    w.loop.advance(249ms);
    EXPECT_FALSE(w.store.readBool("hasSavedSession"));
    w.loop.advance(1ms);
    EXPECT_TRUE(w.store.readBool("hasSavedSession"));
    // The stored script is the default text for the language used when no appLanguage is stored.
    EXPECT_EQ(w.store.readText("script"), "在这里粘贴你的稿件。\n\n提示：用菜单栏图标或快捷键开始/暂停、重置滚动。");
    EXPECT_EQ(w.delegate.settingsSaveCount(), 1);
}

TEST(AppDelegate, DiagnosticsLogIsCreatedAtLaunchAndClosedAtTermination)
{
    // Runs once with diagnostics off and once on, each in a fresh World; the diagnostics object
    // exists either way, but only the enabled run creates the logs folder and a file inside it.
    for (const bool asked : { false, true }) {
        World w;
        const auto logs = AppPaths::underRoot(w.home.path()).logsDir();
        // Set before launch, so the launch reads the flag when it creates the diagnostics.
        w.delegate.setFollowDiagnosticsEnabled(asked);
        w.launch();
        ASSERT_NE(w.delegate.followDiagnostics(), nullptr);
        EXPECT_EQ(w.delegate.followDiagnostics()->enabled(), asked);
        EXPECT_EQ(std::filesystem::exists(logs), asked);
        if (asked) {
            const auto file = w.delegate.followDiagnostics()->filePath();
            ASSERT_TRUE(file);
            EXPECT_TRUE(std::filesystem::exists(*file));
            EXPECT_EQ(file->parent_path(), logs);
        }
        // Termination releases the diagnostics object, which the null pointer shows.
        w.delegate.applicationWillTerminate();
        EXPECT_EQ(w.delegate.followDiagnostics(), nullptr);
    }
}

TEST(AppDelegate, VoiceFollowWithoutARecognizerSaysItIsUnavailable)
{
    // The test has no speech recognizer, so toggling voice follow leaves it not listening after a
    // second and puts the localized unavailable text into its status; the status is printed when
    // the check fails.
    World w;
    w.launch();
    ASSERT_NE(w.delegate.voiceFollow(), nullptr);
    w.delegate.model().script = "Hello there, everyone.";
    w.delegate.toggleVoiceFollow();
    w.loop.advance(1s);
    EXPECT_FALSE(w.delegate.voiceFollow()->isListening()());
    EXPECT_NE(w.delegate.voiceFollow()->status()().find(w.delegate.localization().text(LK::vfUnavailable)),
        std::string::npos)
        << w.delegate.voiceFollow()->status()();
    w.delegate.applicationWillTerminate();
    EXPECT_EQ(w.delegate.voiceFollow(), nullptr);
}

TEST(AppDelegate, FirstRunScriptFollowsTheStoredLanguage)
{
    // Only appLanguage is stored and hasSavedSession is not, so this is still a first run, and the
    // default script comes out in English.
    World w([](PreferencesStore& s) { s.writeText("appLanguage", "en"); });
    w.launch();
    EXPECT_EQ(w.delegate.model().script(),
        "Paste your script here.\n\nTip: Use the menu bar icon to start/pause or reset the scroll.");
}

TEST(AppDelegate, StoredActiveScriptSurvivesOnlyWhileTheLibraryHoldsIt)
{
    // A stored activeScriptID is kept at launch only if the library in the same store holds that
    // ID. The callback adds a script through a ScriptLibrary with its own throwaway loop, so the
    // ID exists before the delegate starts.
    Uuid kept;
    World w([&](PreferencesStore& s) {
        ManualLoop loop;
        kept = ScriptLibrary(s, loop).add("Keynote", "Hello");
        s.writeBool("hasSavedSession", true);
        s.writeText("activeScriptID", kept.toString());
    });
    w.launch();
    EXPECT_EQ(w.delegate.model().activeScriptID(), kept);

    // This world points at a freshly created Uuid that no library holds, so the model ends with no
    // active script.
    World other;
    other.store.writeBool("hasSavedSession", true);
    other.store.writeText("activeScriptID", Uuid::create().toString());
    other.launch();
    EXPECT_FALSE(other.delegate.model().activeScriptID());
    // The save at 250 ms then removes the key from the store instead of writing an empty value.
    other.loop.advance(250ms);
    EXPECT_FALSE(other.store.contains("activeScriptID"));
}

TEST(AppDelegate, LaterLaunchKeepsTheSavedScript)
{
    // With hasSavedSession set, launch loads script and fontSize from the store instead of the
    // defaults, and wasFirstLaunch is false.
    World w;
    w.store.writeBool("hasSavedSession", true);
    w.store.writeText("script", "mine");
    w.store.writeDouble("fontSize", 33);
    w.launch();
    EXPECT_EQ(w.delegate.model().script(), "mine");
    EXPECT_EQ(w.delegate.model().fontSize(), 33);
    EXPECT_FALSE(w.delegate.wasFirstLaunch());
}

TEST(AppDelegate, OneSavePerBurst250msAfterTheLastChange)
{
    World w;
    w.launch();
    // Lets the launch save happen, so the count starts at 1.
    w.loop.advance(1s);
    ASSERT_EQ(w.delegate.settingsSaveCount(), 1);
    auto& model = w.delegate.model();
    // A slider drag: many changes 50 ms apart, then quiet.
    for (int i = 0; i < 10; ++i) {
        // The ten changes come 0, 50, …, 450 ms into the loop, and the loop ends at 500 ms, so 50
        // ms have passed since the last change. 199 ms more makes 249 and nothing is saved; the
        // next millisecond reaches 250 and writes once. The saved values are the last ones: 80 + 5
        // × 10 = 130 and 20 + 9 = 29.
        model.speedPointsPerSecond = 80 + 5 * (i + 1);
        model.fontSize = 20 + i;
        w.loop.advance(50ms);
    }
    EXPECT_EQ(w.delegate.settingsSaveCount(), 1);
    w.loop.advance(199ms);
    EXPECT_EQ(w.delegate.settingsSaveCount(), 1);
    w.loop.advance(1ms);
    EXPECT_EQ(w.delegate.settingsSaveCount(), 2);
    EXPECT_EQ(w.store.readNumber("speedPointsPerSecond"), 130);
    EXPECT_EQ(w.store.readNumber("fontSize"), 29);
}

TEST(AppDelegate, UnwatchedOrRepeatedValuesScheduleNoSave)
{
    World w;
    w.launch();
    w.loop.advance(1s);
    auto& model = w.delegate.model();
    model.isOverlayVisible = false;                // saved with the settings, but not watched
    model.speedPointsPerSecond = model.speedPointsPerSecond(); // same value again
    // NaN compares unequal to itself under ==, so this checks that setting NaN over NaN still
    // counts as no change.
    model.floatingOriginX = std::numeric_limits<double>::quiet_NaN(); // NaN again
    w.loop.advance(1s);
    // None of the three scheduled a save, and the store still holds the launch value of
    // isOverlayVisible.
    EXPECT_EQ(w.delegate.settingsSaveCount(), 1);
    EXPECT_TRUE(w.store.readBool("isOverlayVisible"));
    // A watched change triggers the save, and the save writes every saved setting, the unwatched
    // one included.
    model.fontSize = 30;
    w.loop.advance(250ms);
    EXPECT_EQ(w.delegate.settingsSaveCount(), 2);
    EXPECT_FALSE(w.store.readBool("isOverlayVisible")); // written by the next save
}

TEST(AppDelegate, TerminationSavesOnceAndEndsTheSubscriptions)
{
    World w;
    w.launch();
    w.delegate.model().fontSize = 25;
    // Termination saves at once, without waiting for the delay. That single save is all: the
    // launch save still pending never fires.
    w.delegate.applicationWillTerminate();
    EXPECT_EQ(w.store.readNumber("fontSize"), 25);
    EXPECT_EQ(w.delegate.settingsSaveCount(), 1);
    // A second terminate saves nothing more, and a change after it schedules nothing even a second
    // later.
    w.delegate.applicationWillTerminate();
    w.delegate.model().fontSize = 26;
    w.loop.advance(1s);
    EXPECT_EQ(w.delegate.settingsSaveCount(), 1);
}

TEST(AppDelegate, LaunchBuildsTheWindowsFromTheLoadedSettingsAndTheMenuAfterTheHotkeys)
{
    World w([](PreferencesStore& store) {
        store.writeBool("hasSavedSession", true);
        store.writeDouble("fontSize", 40);
    });
    // The launch steps record their order, and createWindows also checks that the stored fontSize
    // is already in the model.
    std::vector<std::string> order;
    LaunchSteps steps;
    steps.createWindows = [&] {
        // The settings are loaded before any window exists.
        EXPECT_EQ(w.delegate.model().fontSize(), 40);
        order.push_back("windows");
    };
    steps.applyVisibility = [&] { order.push_back("visibility"); };
    steps.createStatusItem = [&] { order.push_back("status item"); };
    steps.createUpdater = [&] { order.push_back("updater"); };
    w.delegate.applicationDidFinishLaunching(steps);
    EXPECT_EQ(order, (std::vector<std::string> { "windows", "visibility", "status item", "updater" }));
    // Launching again does nothing.
    w.delegate.applicationDidFinishLaunching(steps);
    EXPECT_EQ(order.size(), 4u);
}

TEST(AppDelegate, NotificationsReachTheirHandlersUntilTermination)
{
    World w;
    int languages = 0, editors = 0, studios = 0;
    NotificationHandlers handlers;
    handlers.languageChanged = [&] { ++languages; };
    handlers.openScriptEditor = [&] { ++editors; };
    handlers.openScriptStudio = [&] { ++studios; };
    // Handlers are passed to launch; a language change and the two open notifications each reach
    // their handler once.
    w.delegate.applicationDidFinishLaunching({}, handlers);
    PrompterModel& model = w.delegate.model();

    w.delegate.localization().setLanguage(AppLanguage::en);
    w.notifications.post(AppDelegate::kOpenScriptEditorNotification);
    w.notifications.post(AppDelegate::kOpenScriptStudioNotification);
    EXPECT_EQ(languages, 1);
    EXPECT_EQ(editors, 1);
    EXPECT_EQ(studios, 1);

    // A recorded run reaches the summary, whose own rules decide whether it shows.
    RehearsalSession session;
    session.scriptTitle = "Keynote";
    // Both model switches are on, so the summary's own rules let it show.
    model.statsEnabled = true;
    model.showSessionSummary = true;
    w.notifications.post(StatsManager::kDidRecordSessionNotification, session);
    EXPECT_TRUE(w.delegate.sessionSummary().visible()());
    w.delegate.sessionSummary().dismiss();

    // After termination the same posts reach neither the handlers nor the session summary.
    w.delegate.applicationWillTerminate();
    w.notifications.post(AppDelegate::kOpenScriptEditorNotification);
    w.notifications.post(StatsManager::kDidRecordSessionNotification, session);
    EXPECT_EQ(editors, 1);
    EXPECT_FALSE(w.delegate.sessionSummary().visible()());
}

TEST(AppDelegate, ADamagedSessionMarkerKeepsTheStoredScript)
{
    // The hasSavedSession marker is written as a string and as an integer instead of a bool.
    // Either way launch treats it as a saved session and loads the stored script, and the save a
    // second later writes the same script back.
    for (const auto& marker : { PreferenceValue(std::string("yes")), PreferenceValue(int64_t { 1 }) }) {
        World w([&marker](PreferencesStore& store) {
            store.writeObject("hasSavedSession", marker);
            store.writeText("script", "Twenty thousand characters of a talk");
        });
        w.launch();
        EXPECT_FALSE(w.delegate.wasFirstLaunch());
        EXPECT_EQ(w.delegate.model().script(), "Twenty thousand characters of a talk");
        w.loop.advance(1s);
        EXPECT_EQ(w.store.readText("script"), "Twenty thousand characters of a talk");
    }
}
