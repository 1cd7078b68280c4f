#pragma once

#include "base/MainLoop.h"
#include "base/NotificationCenter.h"
#include "base/Published.h"
#include "stats/RehearsalSession.h"

#include <optional>

namespace tavilo {

class PrompterModel;

// Decides when the run summary card shows and for which session; the card itself observes
// visible() and session(). A new session replaces the one shown and starts the countdown to
// the automatic dismissal again. Main thread only.
class SessionSummaryController {
public:
    static constexpr Duration autoDismissDelay = std::chrono::seconds(7);

    // The model's statsEnabled and showSessionSummary are read at each show().
    SessionSummaryController(MainLoop& loop, const PrompterModel& model);
    SessionSummaryController(const SessionSummaryController&) = delete;
    SessionSummaryController& operator=(const SessionSummaryController&) = delete;

    // Shows the session when statistics and the summary are both switched on; otherwise
    // nothing happens.
    void show(const RehearsalSession& session);
    // Hides the card at once; the last session stays in session() for the next show.
    void dismiss();

    // Calls show() with the session of every "TaviloDidRecordSession" notification, ignoring
    // one whose object is not a session.
    [[nodiscard]] Subscription observeRecordedSessions(NotificationCenter& notifications);

    const Published<bool>& visible() const { return m_visible; }
    const Published<std::optional<RehearsalSession>>& session() const { return m_session; }

private:
    MainLoop& m_loop;
    const PrompterModel& m_model;
    TimerHandle m_dismissTask;
    Published<bool> m_visible { false };
    Published<std::optional<RehearsalSession>> m_session;
};

} // namespace tavilo
