/*
 * Builds the tray's hover line from the run state as a title, a phase word and, once time is on
 * the clock, the clock itself.
 */
#include "desktop/TrayStatus.h"

#include "core/ClockFormat.h"
#include "scripts/DerivedTitle.h"
#include "strings/LocalizationManager.h"
#include "strings/TextFormat.h"

namespace tavilo {

std::string trayStatusLine(const TrayRunState& state, const LocalizationManager& texts)
{
    const std::string untitled = texts.text(LK::libUntitled);
    std::string title;
    // A library script with an empty title shows the untitled text; text outside the library gets
    // a title from derivedTitle, with the same fallback.
    if (state.libraryTitle)
        title = state.libraryTitle->empty() ? untitled : *state.libraryTitle;
    else
        title = derivedTitle(state.scriptText, untitled);

    const int64_t elapsed = roundedSeconds(state.elapsedSeconds);
    std::string phase;
    bool showClock = true;
    // The countdown outranks running. A stopped run reads as paused only when whole seconds are on
    // the clock; otherwise it reads as ready, with no clock.
    if (state.isCountingDown) {
        phase = formatText(texts.text(LK::trayStateCountingDown), { static_cast<int64_t>(state.countdownRemaining) });
    } else if (state.isRunning) {
        phase = texts.text(LK::trayStateRunning);
    } else if (elapsed > 0) {
        phase = texts.text(LK::trayStatePaused);
    } else {
        phase = texts.text(LK::trayStateReady);
        showClock = false;
    }
    // A countdown before the first run has nothing on the clock yet.
    if (state.isCountingDown && elapsed == 0)
        showClock = false;

    std::string line = title + " · " + phase;
    if (showClock)
        line += " · " + formatClock(elapsed);
    return line;
}

} // namespace tavilo
