/*
 * Holds the summary card's state: show() stores the session, raises visible and restarts a
 * main-loop timer that later calls dismiss(); dismiss() cancels that timer and lowers visible.
 * observeRecordedSessions() feeds each recorded session into show().
 */
#include "stats/SessionSummaryController.h"

#include "core/PrompterModel.h"
#include "stats/StatsManager.h"

namespace tavilo {

SessionSummaryController::SessionSummaryController(MainLoop& loop, const PrompterModel& model)
    : m_loop(loop)
    , m_model(model)
{
}

void SessionSummaryController::show(const RehearsalSession& session)
{
    if (!m_model.statsEnabled() || !m_model.showSessionSummary())
        return;
    m_session = session;
    // Written only on a change, so a second show() while the card is up leaves the flag untouched.
    if (!m_visible())
        m_visible = true;
    // Reassigning the handle cancels the countdown of the session shown before.
    m_dismissTask = m_loop.schedule(autoDismissDelay, [this] { dismiss(); });
}

void SessionSummaryController::dismiss()
{
    m_dismissTask.cancel();
    if (m_visible())
        m_visible = false;
}

Subscription SessionSummaryController::observeRecordedSessions(NotificationCenter& notifications)
{
    return notifications.addObserver(StatsManager::kDidRecordSessionNotification, [this](const Notification& n) {
        // The pointer form of any_cast yields null for any other object type, so such a
        // notification is skipped.
        if (const auto* session = std::any_cast<RehearsalSession>(&n.object))
            show(*session);
    });
}

} // namespace tavilo
