// The operations that drive a prompting run: start and pause with the countdown, reset,
// speed, jump back, manual scrolling, the end of the text, and the switching of scripts.

#include "PrompterModel.h"

#include "base/ScriptLimit.h"
#include "scripts/ScriptLibrary.h"
#include "strings/LocalizationManager.h"

namespace tavilo {

void PrompterModel::toggleRunning()
{
    // A running countdown counts as running, so toggling during it pauses and cancels the
    // countdown.
    if (isRunning() || isCountingDown())
        pause();
    else
        start();
}

void PrompterModel::start()
{
    // Does nothing while already running or counting down.
    if (isRunning() || isCountingDown())
        return;
    manualScrollEnabled = false;
    if (scrollMode() == ScrollMode::stopAtEnd && didReachEndInStopMode())
        reset(); // a finished text starts again from the top
    scrollSessionActive = true;
    const int64_t n = countdownSeconds();
    bool useCountdown = false;
    // A countdown needs a positive length; freshStartOnly uses it only on the first start after a
    // load or a reset.
    switch (countdownBehavior()) {
    case CountdownBehavior::always:
        useCountdown = n > 0;
        break;
    case CountdownBehavior::freshStartOnly:
        useCountdown = n > 0 && m_shouldUseCountdownOnNextStart;
        break;
    case CountdownBehavior::never:
        break;
    }
    if (useCountdown)
        startCountdown(n);
    else
        beginRunning();
}

void PrompterModel::beginRunning()
{
    isCountingDown = false;
    countdownRemaining = 0;
    hasStartedSession = true;
    m_shouldUseCountdownOnNextStart = false;
    isRunning = true; // last, so its observers see the rest already settled
}

void PrompterModel::cancelCountdownTask()
{
    m_countdownTask.cancel();
}

void PrompterModel::startCountdown(int64_t seconds)
{
    cancelCountdownTask();
    isCountingDown = true;
    countdownRemaining = seconds;
    // Each tick schedules the next, one second apart.
    m_countdownTask = m_loop.schedule(std::chrono::seconds(1), [this] { countdownTick(); });
}

void PrompterModel::countdownTick()
{
    // A countdown cancelled before its tick never gets here: cancelling the handle drops the
    // task. One cancelled by an observer of this very tick (a pause when it shows 1) is
    // caught by the check after the assignment.
    const int64_t remaining = countdownRemaining() - 1;
    countdownRemaining = remaining;
    if (!isCountingDown())
        return;
    if (remaining <= 0) {
        // The finished task's handle is replaced by an empty one before the run begins.
        m_countdownTask = TimerHandle();
        beginRunning();
        return;
    }
    m_countdownTask = m_loop.schedule(std::chrono::seconds(1), [this] { countdownTick(); });
}

void PrompterModel::pause()
{
    // The countdown is cancelled first, so no pending tick can fire after the pause.
    cancelCountdownTask();
    isCountingDown = false;
    countdownRemaining = 0;
    isRunning = false;
}

void PrompterModel::reset()
{
    didReachEndInStopMode = false;
    m_shouldUseCountdownOnNextStart = true;
    m_savedScrollPhaseForResume.reset();
    scrollSessionActive = false;
    // Resets only model state and issues a new token; the scroller observing the token resets the
    // engine. isRunning is left as it is.
    resetToken = Uuid::create();
}

void PrompterModel::adjustSpeed(double delta)
{
    // Example: 42 + 5 = 47, and 5 × round(9.4) gives 45.
    speedPointsPerSecond = snapSpeed(speedPointsPerSecond() + delta);
}

void PrompterModel::jumpBack()
{
    didReachEndInStopMode = false;
    // Five seconds of travel at the current speed, set before the token so observers read it.
    jumpBackDistancePoints = speedPointsPerSecond() * 5;
    jumpBackToken = Uuid::create();
}

void PrompterModel::toggleAutoScroll()
{
    // Only the mode changes: exitCue() is deliberately not run, so the cue times stay.
    if (readingMode() == ReadingMode::cue)
        readingMode = ReadingMode::normal;
    // When stopped, this leaves manual mode and starts; otherwise it pauses into manual mode and
    // marks the session as started, so a later start skips a freshStartOnly countdown.
    if (!isRunning() && !isCountingDown()) {
        manualScrollEnabled = false;
        start();
        return;
    }
    pause();
    manualScrollEnabled = true;
    didReachEndInStopMode = false;
    hasStartedSession = true;
    m_shouldUseCountdownOnNextStart = false;
}

void PrompterModel::manualScroll(double delta)
{
    // Deltas of 0.01 points or less are ignored.
    if (std::abs(delta) <= 0.01)
        return;
    if (!manualScrollEnabled())
        manualScrollEnabled = true;
    if (isRunning() || isCountingDown())
        pause();
    didReachEndInStopMode = false;
    hasStartedSession = true;
    m_shouldUseCountdownOnNextStart = false;
    // The delta is set before the token, whose change is what the scroller acts on.
    manualScrollDeltaPoints = delta;
    manualScrollToken = Uuid::create();
}

void PrompterModel::swipe(GestureDirection direction)
{
    if (!gestureControlEnabled())
        return;
    if (readingMode() == ReadingMode::normal) {
        // In normal reading, a right swipe adds 5 to the speed and a left swipe takes 5 away; in
        // any other reading mode, swipes step between cue points.
        adjustSpeed(direction == GestureDirection::right ? 5 : -5);
        return;
    }
    if (direction == GestureDirection::right)
        nextCuePoint();
    else
        previousCuePoint();
}

void PrompterModel::reachedEnd()
{
    // Other scroll modes ignore the end.
    if (scrollMode() != ScrollMode::stopAtEnd)
        return;
    didReachEndInStopMode = true;
    pause();
}

void PrompterModel::setScrollMode(ScrollMode mode)
{
    if (mode == scrollMode())
        return;
    // Captured before the mode changes, since the check depends on the old mode.
    const bool wasStoppedAtEnd = scrollMode() == ScrollMode::stopAtEnd && didReachEndInStopMode();
    scrollMode = mode;
    // Switching into stopAtEnd keeps the current run state.
    if (mode == ScrollMode::stopAtEnd)
        return;
    didReachEndInStopMode = false;
    // A text stopped at its end resumes by setting isRunning directly, bypassing start() and its
    // countdown.
    if (wasStoppedAtEnd) {
        // Resume at once, without a countdown.
        hasStartedSession = true;
        isCountingDown = false;
        countdownRemaining = 0;
        cancelCountdownTask();
        m_shouldUseCountdownOnNextStart = false;
        isRunning = true;
    }
}

void PrompterModel::selectScript(const Uuid& id)
{
    if (!m_library)
        return;
    // An unknown id changes nothing.
    const auto content = m_library->content(id);
    if (!content)
        return;
    const auto title = m_library->title(id);
    script = *content;
    activeScriptID = id;
    activeSectionIndex = 0;
    cueMaterialIndex = 0;
    // In cue mode, the section timer restarts for the new script.
    if (readingMode() == ReadingMode::cue)
        cueSectionStartedAt = m_loop.currentDate();
    scrollSessionActive = false;
    hasStartedSession = true;
    flashScriptTitle(title);
    enterCueIfOutlineOnly();
}

void PrompterModel::switchScript(ScriptDirection direction)
{
    if (!m_library)
        return;
    if (const auto neighbour = m_library->neighbour(activeScriptID(), direction))
        selectScript(*neighbour);
}

ScriptEntry PrompterModel::pasteScript(const std::string& text)
{
    // Size is checked before blankness, so oversized text is reported even if it is all
    // whitespace.
    if (!fitsInScript(text)) {
        // Told on the panel, where the paste was made; the script stays as it was.
        flashScriptTitle(m_localization ? m_localization->format(LK::scriptTooLong, { kMaxScriptMegabytes })
                                        : formatText(StringTable::shipped().text(LK::scriptTooLong, AppLanguage::en),
                                              { kMaxScriptMegabytes }));
        return ScriptEntry::tooLong;
    }
    if (cue::trimWhitespaceAndNewlines(text).empty())
        return ScriptEntry::blank;
    script = text;
    activeScriptID = std::nullopt;
    scrollSessionActive = false;
    hasStartedSession = true;
    enterCueIfOutlineOnly();
    return ScriptEntry::taken;
}

void PrompterModel::clearScript()
{
    script = std::string();
    activeScriptID = std::nullopt;
    scrollSessionActive = false;
}

void PrompterModel::flashScriptTitle(const std::optional<std::string>& title)
{
    // A missing or blank title shows the localized "untitled" text, or the literal "Untitled" when
    // there is no localization.
    if (!title || cue::trimWhitespaceAndNewlines(*title).empty())
        m_scriptFlashTitle = m_localization ? m_localization->text(LK::libUntitled) : std::string("Untitled");
    else
        m_scriptFlashTitle = *title;
    // A new token is what makes the banner show this title.
    scriptFlashToken = Uuid::create();
}

} // namespace tavilo
