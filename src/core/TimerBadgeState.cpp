/*
 * Computes what the run timer badge shows from the model's timer settings and the timer's elapsed
 * time, recomputing whenever either changes. Elapsed ticks also decide the target haptic before
 * refreshing. The script's word count is cached and cleared on each script change, and counted
 * again only when the remaining-time mode needs it.
 */
#include "core/TimerBadgeState.h"

#include "core/PrompterModel.h"
#include "core/ReadingEstimate.h"
#include "core/RunTimerDisplay.h"
#include "core/TimerEngine.h"

namespace tavilo {

TimerBadgeState::TimerBadgeState(const PrompterModel& model, const TimerEngine& timer, Haptic haptic)
    : m_model(model)
    , m_timer(timer)
    , m_haptic(std::move(haptic))
{
    // Counting the script's words on every 4 Hz tick would scale with its length; count once
    // per change instead, and only in the mode that shows the estimate.
    m_subscriptions += m_model.script.observe([this](const std::string&) {
        // Clearing the count before refresh lets a remaining-mode badge recount straight away;
        // other modes leave it empty.
        m_scriptWords.reset();
        refresh();
    });
    // Elapsed ticks go through the haptic check before refreshing.
    m_subscriptions += m_timer.elapsed.observe([this](double) { elapsedChanged(); });
    auto refreshOn = [this](const auto&) { refresh(); };
    m_subscriptions += m_model.timerMode.observeChanges(refreshOn);
    m_subscriptions += m_model.timerTargetSeconds.observeChanges(refreshOn);
    m_subscriptions += m_model.hasStartedSession.observeChanges(refreshOn);
    m_subscriptions += m_model.isCountingDown.observeChanges(refreshOn);
    m_subscriptions += m_model.speedPointsPerSecond.observeChanges(refreshOn);
}

void TimerBadgeState::elapsedChanged()
{
    // The haptic fires once on each change from not passed to passed; any tick where the target is
    // not passed re-arms it.
    const bool passed = timerTargetPassed(m_model.timerMode(), m_timer.currentElapsed(), m_model.timerTargetSeconds());
    if (!passed) {
        m_firedTargetHaptic = false;
    } else if (!m_firedTargetHaptic) {
        m_firedTargetHaptic = true;
        if (m_haptic)
            m_haptic();
    }
    refresh();
}

void TimerBadgeState::refresh()
{
    const TimerMode mode = m_model.timerMode();
    const double elapsed = m_timer.currentElapsed();
    // Outside remaining mode the word count is left empty, so the estimate below is zero seconds.
    if (mode == TimerMode::remaining && !m_scriptWords)
        m_scriptWords = estimateWordCount(m_model.script());
    const double estimate = estimatedDurationForWords(m_scriptWords.value_or(0), m_model.speedPointsPerSecond());
    TimerBadgeContent next {
        timerBadgeVisible(mode, m_model.hasStartedSession(), m_model.isCountingDown()),
        mode,
        timerText(mode, elapsed, m_model.timerTargetSeconds(), estimate),
        timerTargetPassed(mode, elapsed, m_model.timerTargetSeconds()),
    };
    // Only a content that differs is published, so ticks that leave the text unchanged notify no
    // one.
    if (next != m_content.get())
        m_content = std::move(next);
}

} // namespace tavilo
