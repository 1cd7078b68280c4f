#pragma once

#include "base/Subscription.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace tavilo {

class AppDelegate;
struct RehearsalSession;

// The card that sums up a run just recorded: centred on the primary screen above the
// prompter, without taking the keyboard from the app the speaker is in, gone by itself 7 s
// after the last run shown. A click gives it the keyboard; Return then dismisses it. It
// follows the delegate's summary controller, which decides when it shows and for which run.
class SessionSummaryWindow final : public QWidget {
public:
    explicit SessionSummaryWindow(AppDelegate& delegate);
    ~SessionSummaryWindow() override;

    QPushButton* dismissButton() const { return m_dismiss; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void showSession(const RehearsalSession& session);
    void centreOnPrimaryScreen();

    AppDelegate& m_delegate;
    QLabel* m_title = nullptr;
    QWidget* m_tiles = nullptr;
    QPushButton* m_dismiss = nullptr;
    SubscriptionBag m_subscriptions;
};

} // namespace tavilo
