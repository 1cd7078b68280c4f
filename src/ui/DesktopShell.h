#pragma once

#include "app/AppDelegate.h"

#include <QObject>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace tavilo {

class FloatingPanel;
class NotchPanel;
class PanelWindow;

// The Qt side of the application that people see: the tray item with its menu, and the two
// prompter panels, of which the display mode and the overlay switch decide which one shows.
class DesktopShell final : public QObject {
public:
    // `quitChosen` runs when the person picks Quit in the tray menu. Nothing is built until the
    // delegate's launch runs the steps this shell gives it.
    DesktopShell(AppDelegate& delegate, std::function<void()> quitChosen);
    ~DesktopShell() override;

    // The shell's part of the launch sequence.
    LaunchSteps launchSteps();
    NotificationHandlers notificationHandlers();

    NotchPanel& notchPanel() { return *m_notch; }
    FloatingPanel& floatingPanel() { return *m_floating; }
    // The panel the display mode shows.
    PanelWindow& shownPanel();

private:
    void quitFromPanel()
    {
        if (m_quitChosen)
            m_quitChosen();
    }
    AppDelegate& m_delegate;
    std::function<void()> m_quitChosen;
    std::unique_ptr<NotchPanel> m_notch;
    std::unique_ptr<FloatingPanel> m_floating;
    std::unique_ptr<QMenu> m_menu;
    QSystemTrayIcon* m_tray = nullptr;
    QAction* m_startPauseItem = nullptr;
    SubscriptionBag m_subscriptions;

    void createWindows();
    void createStatusItem();
    void buildMenu();
    void applyVisibilityRule();
};

} // namespace tavilo
