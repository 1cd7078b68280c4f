/*
 * Turns one run of the prompter into a RehearsalSession. begin() takes the start date, the active
 * script's id, title and word count, and the timer's elapsed time. finish() measures how far the
 * timer advanced since then, derives completion, words and pace, stores the session and posts it.
 * The calls pair up: begin() during a recording is ignored, and finish() without one records
 * nothing.
 */
#include "stats/StatsManager.h"

#include "base/MainLoop.h"
#include "base/NotificationCenter.h"
#include "core/ClockFormat.h"
#include "core/PrompterModel.h"
#include "core/ReadingEstimate.h"
#include "core/TimerEngine.h"
#include "cue/CueScript.h"
#include "scripts/ScriptLibrary.h"
#include "base/WordCount.h"
#include "stats/StatsStore.h"
#include "strings/LocalizationManager.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tavilo {

StatsManager::StatsManager(const PrompterModel& model, const TimerEngine& timer, StatsStore& store,
    NotificationCenter& notifications, const ScriptLibrary& library, const LocalizationManager& localization,
    const MainLoop& loop)
    : m_model(model)
    , m_timer(timer)
    , m_store(store)
    , m_notifications(notifications)
    , m_library(library)
    , m_localization(localization)
    , m_loop(loop)
{
}

void StatsManager::begin()
{
    if (m_sessionActive)
        return;
    m_sessionActive = true;
    // The run timer only returns to zero on a reset; a run that ended without one (stop at
    // the end, jump back, start again) must not count the time before it.
    m_elapsedAtBegin = m_timer.currentElapsed();
    m_startedAt = m_loop.currentDate();
    m_scriptID = m_model.activeScriptID();
    std::optional<std::string> title;
    if (m_scriptID)
        title = m_library.title(*m_scriptID);
    // No script, no title, or a title of only whitespace takes the localized untitled name.
    if (title && !cue::trimWhitespaceAndNewlines(*title).empty())
        m_scriptTitle = *title; // kept untrimmed
    else
        m_scriptTitle = m_localization.text(LK::libUntitled);
    m_snapshotWords = wordCount(m_model.script());
}

void StatsManager::finish(RunEnd end)
{
    const bool reachedEnd = end == RunEnd::reachedEnd;
    const bool recording = m_sessionActive;
    // The recording and its start date end here whatever follows, so a run dropped below still
    // lets the next begin() start fresh.
    m_sessionActive = false;
    const std::optional<Date> startedAt = std::exchange(m_startedAt, std::nullopt);
    if (!recording || !m_model.statsEnabled())
        return;

    const int64_t d = roundedSeconds(m_timer.currentElapsed() - m_elapsedAtBegin);
    if (d <= 2)
        return;
    const double seconds = static_cast<double>(d);
    const double estimate = estimatedDurationSeconds(m_model);
    // An early stop counts the share of the estimated reading time it lasted, capped at 1: 90 s of
    // a 180 s estimate gives 0.5. With no estimate it stays 0.
    double completion = 0;
    if (reachedEnd)
        completion = 1;
    else if (estimate > 0)
        completion = std::min(seconds / estimate, 1.0);

    RehearsalSession session;
    session.id = Uuid::create();
    session.scriptID = m_scriptID;
    session.scriptTitle = m_scriptTitle.empty() ? m_localization.text(LK::libUntitled) : m_scriptTitle;
    session.startedAt = startedAt.value_or(m_loop.currentDate());
    session.duration = seconds;
    // Words are that share of the word count taken at begin(): 0.5 of 1000 gives 500, and over 90
    // s the pace is 500 / 1.5 = 333.3 a minute. seconds is at least 3 here, so the division is
    // defined.
    session.words = static_cast<int64_t>(std::llround(completion * static_cast<double>(m_snapshotWords)));
    session.avgWordsPerMin = static_cast<double>(session.words) / (seconds / 60.0);
    session.completion = completion;
    session.reachedEnd = reachedEnd;

    // Stored before the post, so observers of the notification already find the session in the
    // store.
    m_store.record(session);
    m_notifications.post(kDidRecordSessionNotification, session);
}

} // namespace tavilo
