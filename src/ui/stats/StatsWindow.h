#pragma once

#include "base/Subscription.h"
#include "stats/StatsViewContent.h"

#include <QWidget>

#include <functional>

class QVBoxLayout;
class QScrollArea;

namespace tavilo {

class AppDelegate;
class KeptWindowFrame;
class StatsChart;

// The rehearsal statistics: the latest run, the totals, a chart of the last runs' pace and
// completion, and the most recent runs, with a button that clears every record after asking.
// Follows the store while open, so a run recorded meanwhile shows at once.
class StatsWindow final : public QWidget {
public:
    static constexpr const char* kFrameKey = "TaviloStatsWindow";

    explicit StatsWindow(AppDelegate& delegate, QWidget* parent = nullptr);
    ~StatsWindow() override;

    // Shows the window in front, with the keyboard focus.
    void open();

    // Asks whether to clear every record; the window's own dialog unless replaced (for tests).
    void setClearConfirmation(std::function<ClearConfirmation()> ask) { m_askToClear = std::move(ask); }
    // What the clear button does.
    void clearAfterConfirmation();

    // What the window shows, for tests.
    const StatsViewContent& content() const { return m_content; }
    bool chartShown() const;

private:
    void rebuild();
    void retitle();
    ClearConfirmation askWithDialog();

    AppDelegate& m_delegate;
    QScrollArea* m_scroll = nullptr;
    StatsChart* m_chart = nullptr;
    KeptWindowFrame* m_frame = nullptr;
    StatsViewContent m_content;
    std::function<ClearConfirmation()> m_askToClear;
    SubscriptionBag m_subscriptions;
};

} // namespace tavilo
