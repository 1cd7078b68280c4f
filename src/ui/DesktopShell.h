#pragma once

#include "app/AppDelegate.h"
#include "app/EditorFileOperations.h"
#include "app/MenuActionDispatcher.h"
#include "app/StateReport.h"
#include "app/StatusMenuModel.h"

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace tavilo {

class FloatingPanel;
class NotchPanel;
class PanelWindow;
class ScriptEditorWindow;
class SessionSummaryWindow;
class SettingsWindow;
class StatsWindow;
class StatusNotifierItem;
class UpdateCheckController;
class VoiceFollowWindow;

// The Qt side of the application that people see: the tray item with its menu, the two
// prompter panels (the display mode and the overlay switch decide which one shows), and the
// windows the menu opens.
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

    // The document import and export the script editor runs; set before the editor first opens
    // (without them an import or export reports that it could not be done).
    void setEditorFileOperations(EditorFileOperations files);

    // Opens a window the menu offers (created on first use, then kept); false for a window
    // that does not exist yet.
    bool openWindow(SecondaryWindow window);
    // Tells the person a file could not be opened or written, with the reason.
    void showFileOperationFailure(const std::string& description);
    // Tells the person how their stored data is: a window for what launch found, the tray's
    // notification for saves that fail or succeed again (a window when there is no tray).
    void showStorageNotice(const StorageNotice& notice);
    // The tray item, its menu as it would show now, and the windows shown besides the panels.
    ShellDescriptor describe();
    // The tray menu as built, for tests and the end-to-end checks.
    QMenu* trayMenu() { return m_menu.get(); }
    StatsWindow* statsWindow() { return m_stats.get(); }
    SettingsWindow* settingsWindow() { return m_settings.get(); }
    ScriptEditorWindow* scriptEditorWindow() { return m_editor.get(); }
    UpdateCheckController* updates() { return m_updates.get(); }

private:
    void createWindows();
    void createStatusItem();
    // The XEmbed icon, shown while no StatusNotifierWatcher holds the item, so that there is
    // never an icon in each.
    void showXEmbedTray();
    void hideXEmbedTray();
    void popUpTrayMenu();
    void showStorageNoticeWindow(const StorageNotice& notice);
    // The model changed in a way the tray shows: the menu and the hover text catch up once the
    // current burst of changes is over. A change of the run's time alone (four times a second
    // during a run) touches only the hover text.
    void trayStateChanged(bool menuToo = true);
    void syncTray();
    void rebuildMenu();
    void refreshMenu();
    void fillScriptsMenu(QMenu* submenu);
    void applyVisibilityRule();
    void quitFromPanel()
    {
        if (m_quitChosen)
            m_quitChosen();
    }

    AppDelegate& m_delegate;
    std::function<void()> m_quitChosen;
    std::unique_ptr<NotchPanel> m_notch;
    std::unique_ptr<FloatingPanel> m_floating;
    std::unique_ptr<SessionSummaryWindow> m_summary;
    std::unique_ptr<StatsWindow> m_stats;
    std::unique_ptr<SettingsWindow> m_settings;
    std::unique_ptr<ScriptEditorWindow> m_editor;
    std::unique_ptr<VoiceFollowWindow> m_voiceFollowWindow;
    EditorFileOperations m_editorFiles;
    std::unique_ptr<UpdateCheckController> m_updates;
    std::unique_ptr<StatusMenuModel> m_menuModel;
    std::unique_ptr<MenuActionDispatcher> m_dispatcher;
    std::unique_ptr<QMenu> m_menu;
    // The entries the menu's actions were built from, index for index.
    std::vector<MenuEntry> m_entries;
    std::vector<QAction*> m_actions;
    // The scripts submenu's entries as last filled in.
    std::vector<MenuEntry> m_scriptEntries;
    QSystemTrayIcon* m_tray = nullptr;
    std::unique_ptr<StatusNotifierItem> m_statusNotifier;
    QString m_trayStatusLine;
    bool m_traySyncQueued = false;
    bool m_trayMenuStale = true;
    QPointer<QMessageBox> m_storageNotice;
    SubscriptionBag m_subscriptions;
};

} // namespace tavilo
