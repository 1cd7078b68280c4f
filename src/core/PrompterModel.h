#pragma once

#include "base/MainLoop.h"
#include "base/OwnedPublished.h"
#include "base/PreferencesStore.h"
#include "base/Published.h"
#include "base/Uuid.h"
#include "core/PrompterTypes.h"
#include "scripts/ScriptLibrary.h"
#include "cue/CueScript.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>

namespace tavilo {

class LocalizationManager;

// What became of text offered as the script.
enum class ScriptEntry { taken, blank, tooLong };

// The one observable object at the centre of the prompter: the script and its outline, every
// setting, and the live state of a run. Every command ends as a call on it; every view redraws
// from its published properties. Main thread only.
class PrompterModel {
public:
    static constexpr const char* kInitialScript
        = "Paste your script here.\n\nTip: Use the menu bar icon to start/pause or reset the scroll.";
    static constexpr double edgeFadeFraction = 0.2;

    // The library that selectScript() and switchScript() read, and whose membership test
    // loadSettings() uses to keep a stored activeScriptID only while the library still holds
    // that script; the localization gives the texts the model itself shows (the untitled
    // script's banner title). Both outlive the model.
    PrompterModel(MainLoop& loop, PreferencesStore& store, ScriptLibrary& library,
        const LocalizationManager& localization);
    // A model without a library (tests of the settings alone): `libraryContains` answers the
    // membership test, and no script can be selected.
    PrompterModel(MainLoop& loop, PreferencesStore& store, std::function<bool(const Uuid&)> libraryContains = {});
    PrompterModel(const PrompterModel&) = delete;
    PrompterModel& operator=(const PrompterModel&) = delete;

    // Reads and writes every setting of the settings table (PrompterSettings.h).
    void loadSettings();
    void saveSettings();

    // 5 × round(c / 5) with c = 10 for v ≤ 10 and min(v, 300) above: a multiple of 5 in [10, 300].
    static double snapSpeed(double v);

    // ---- Properties ----
    // Settings are plain published values: the settings window, the panels (their frames) and
    // the model's operations all assign them. Their initial values, stored keys and ranges live
    // in the settings table, which the constructor applies. Run state, the outline, cue
    // navigation and the command tokens change only through the operations below.
    Published<std::string> script;
    OwnedPublished<CueScript, PrompterModel> cueScript;
    OwnedPublished<ReadingMode, PrompterModel> readingMode { ReadingMode::normal };
    OwnedPublished<int64_t, PrompterModel> activeSectionIndex { 0 };
    OwnedPublished<bool, PrompterModel> cueShowingOverview { false };
    OwnedPublished<int64_t, PrompterModel> cueMaterialIndex { 0 };
    Published<double> cueNotchHeight;
    Published<bool> showCueTotalTimer;
    OwnedPublished<std::optional<Date>, PrompterModel> cueSectionStartedAt;
    OwnedPublished<std::optional<Date>, PrompterModel> cueStartedAt;
    Published<std::optional<Uuid>> activeScriptID;
    Published<bool> spacePauseEnabled;
    OwnedPublished<bool, PrompterModel> scrollSessionActive { false };
    OwnedPublished<Uuid, PrompterModel> scriptFlashToken { Uuid::create() };
    OwnedPublished<bool, PrompterModel> isRunning { false };
    OwnedPublished<bool, PrompterModel> manualScrollEnabled { false };
    Published<bool> isOverlayVisible;
    Published<bool> privacyModeEnabled;
    OwnedPublished<bool, PrompterModel> hasStartedSession { false };
    OwnedPublished<bool, PrompterModel> isCountingDown { false };
    Published<int64_t> countdownSeconds;
    Published<CountdownBehavior> countdownBehavior;
    OwnedPublished<int64_t, PrompterModel> countdownRemaining { 0 };
    OwnedPublished<bool, PrompterModel> didReachEndInStopMode { false };
    Published<double> speedPointsPerSecond;
    Published<double> fontSize;
    Published<double> overlayWidth;
    Published<double> overlayHeight;
    Published<DisplayMode> displayMode;
    Published<bool> adaptiveFontSize;
    Published<double> floatingWidth;
    Published<double> floatingHeight;
    // NaN while the floating window has never been placed.
    Published<double> floatingOriginX;
    Published<double> floatingOriginY;
    Published<VoiceEngine> voiceEngine;
    Published<double> voiceFollowNotchHeight;
    // Always 1.0: a retired setting whose stored key the settings load removes.
    Published<double> backgroundOpacity;
    // Assign through setScrollMode(), which also resumes a text stopped at its end.
    Published<ScrollMode> scrollMode;
    Published<MotionStyle> motionStyle;
    Published<TimerMode> timerMode;
    Published<int64_t> timerTargetSeconds;
    Published<bool> statsEnabled;
    Published<bool> showSessionSummary;
    Published<bool> gestureControlEnabled;
    Published<bool> miniPrompterEnabled;
    Published<bool> handsFreeKeysEnabled;
    // 0 chooses the screen automatically.
    Published<uint32_t> selectedScreenID;
    OwnedPublished<Uuid, PrompterModel> resetToken { Uuid::create() };
    OwnedPublished<Uuid, PrompterModel> jumpBackToken { Uuid::create() };
    OwnedPublished<double, PrompterModel> jumpBackDistancePoints { 0 };
    OwnedPublished<Uuid, PrompterModel> manualScrollToken { Uuid::create() };
    OwnedPublished<double, PrompterModel> manualScrollDeltaPoints { 0 };

    // The title the banner shows when scriptFlashToken changes.
    const std::string& scriptFlashTitle() const { return m_scriptFlashTitle; }
    // Where a paused text resumes when its view is built again.
    const std::optional<double>& savedScrollPhaseForResume() const { return m_savedScrollPhaseForResume; }
    void saveScrollPhaseForResume(double phase) { m_savedScrollPhaseForResume = phase; }
    // Whether the next start counts as a fresh start for CountdownBehavior::freshStartOnly.
    bool shouldUseCountdownOnNextStart() const { return m_shouldUseCountdownOnNextStart; }

    // ---- Session control ----
    void toggleRunning();
    void start();
    void pause();
    void reset();
    void adjustSpeed(double delta);
    void jumpBack();
    void toggleAutoScroll();
    void manualScroll(double delta);
    void swipe(GestureDirection direction);
    void reachedEnd();
    void setScrollMode(ScrollMode mode);
    void selectScript(const Uuid& id);
    void switchScript(ScriptDirection direction);
    // Text from outside (a paste, a document) as the new script. Blank text changes nothing;
    // text longer than a script may be changes nothing either, and the banner says why.
    ScriptEntry pasteScript(const std::string& text);
    void clearScript();
    void flashScriptTitle(const std::optional<std::string>& title);

    // ---- Cue navigation ----
    void enterCue();
    void exitCue();
    void toggleCue();
    void nextCuePoint();
    void previousCuePoint();
    void toggleCueOverview();
    void jumpToCuePoint(int64_t index);
    void scrollCue(int64_t delta);
    void goToCueSection(int64_t index);
    void enterCueIfOutlineOnly();
    // min(count − 1, max(0, activeSectionIndex)), 0 when there are no sections.
    int64_t clampedSectionIndex() const;

    // The settings whose change schedules a save, merged into one signal.
    Source<Unit> watchedSettingsChanged() const;

    MainLoop& loop() const { return m_loop; }

private:
    friend struct PrompterSettings;

    void beginRunning();
    void startCountdown(int64_t seconds);
    void cancelCountdownTask();
    void countdownTick();

    MainLoop& m_loop;
    PreferencesStore& m_store;
    ScriptLibrary* m_library = nullptr;
    const LocalizationManager* m_localization = nullptr;
    std::function<bool(const Uuid&)> m_libraryContains;
    std::string m_scriptFlashTitle;
    std::optional<double> m_savedScrollPhaseForResume;
    TimerHandle m_countdownTask;
    bool m_shouldUseCountdownOnNextStart = true;
    std::string m_parsedScript;
    Subscription m_scriptRule;
};

} // namespace tavilo
