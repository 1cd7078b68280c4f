#include "DesktopShell.h"

#include "FloatingPanel.h"
#include "NotchPanel.h"
#include "UiText.h"
#include "UpdateCheckController.h"
#include "ui/editor/ScriptEditorWindow.h"
#include "ui/settings/SettingsWindow.h"
#include "ui/stats/SessionSummaryWindow.h"
#include "ui/stats/StatsWindow.h"
#include "ui/tray/StatusNotifierItem.h"

#include "desktop/TrayStatus.h"
#include "scripts/ScriptLibrary.h"
#include "ui/follow/VoiceFollowWindow.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QIcon>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <utility>

namespace tavilo {

namespace {

// The XEmbed tray shows the pixels as they are: the full-colour icon, whose light rim keeps it
// legible on light and dark panels alike.
QIcon xembedTrayIcon()
{
    return QIcon::fromTheme(QStringLiteral("tavilo"), QIcon(QStringLiteral(":/icons/tavilo.svg")));
}

QString trayToolTipTitle()
{
    return qt(std::string(kTrayToolTipTitle));
}

} // namespace

DesktopShell::DesktopShell(AppDelegate& delegate, std::function<void()> quitChosen)
    : m_delegate(delegate)
    , m_quitChosen(std::move(quitChosen))
    , m_editorFiles(editorFileOperations(delegate.documents()))
{
}

DesktopShell::~DesktopShell() = default;

LaunchSteps DesktopShell::launchSteps()
{
    return {
        .createWindows = [this] { createWindows(); },
        .applyVisibility = [this] { applyVisibilityRule(); },
        .createStatusItem = [this] { createStatusItem(); },
        // Checks only when asked to, from the menu.
        .createUpdater = [this] {
            m_updates = std::make_unique<UpdateCheckController>(m_delegate.loop(), m_delegate.store(),
                m_delegate.localization(), QCoreApplication::applicationVersion().toStdString());
        },
    };
}

NotificationHandlers DesktopShell::notificationHandlers()
{
    return {
        .languageChanged = [this] { rebuildMenu(); },
        // The editor and the studio open from here once those windows exist.
        .openScriptEditor = [this] { openWindow(SecondaryWindow::scriptEditor); },
        .openScriptStudio = [this] { openWindow(SecondaryWindow::scriptStudio); },
        .storageNotice = [this](const StorageNotice& notice) { showStorageNotice(notice); },
    };
}

void DesktopShell::createWindows()
{
    m_notch = std::make_unique<NotchPanel>(m_delegate, [this] { quitFromPanel(); });
    m_floating = std::make_unique<FloatingPanel>(m_delegate, [this] { quitFromPanel(); });
    m_summary = std::make_unique<SessionSummaryWindow>(m_delegate);
    auto& model = m_delegate.model();
    m_subscriptions += model.isOverlayVisible.observeChanges([this](bool) { applyVisibilityRule(); });
    m_subscriptions += dropFirst(removeDuplicates(model.displayMode.source())).subscribe([this](DisplayMode) {
        applyVisibilityRule();
    });
}

void DesktopShell::setEditorFileOperations(EditorFileOperations files)
{
    m_editorFiles = files;
    if (m_editor)
        m_editor->setFileOperations(std::move(files));
}

bool DesktopShell::openWindow(SecondaryWindow window)
{
    if (!kWindowsBuiltSoFar.contains(window))
        return false;
    switch (window) {
    case SecondaryWindow::stats:
        if (!m_stats)
            m_stats = std::make_unique<StatsWindow>(m_delegate);
        m_stats->open();
        return true;
    case SecondaryWindow::scriptEditor:
        if (!m_editor)
            m_editor = std::make_unique<ScriptEditorWindow>(m_delegate, m_editorFiles);
        m_editor->open();
        return true;
    case SecondaryWindow::settings:
        if (!m_settings) {
            m_settings = std::make_unique<SettingsWindow>(
                m_delegate, AutostartEntry::fileFor(m_delegate.paths()));
        }
        m_settings->open();
        return true;
    case SecondaryWindow::voiceFollowTest:
        if (!m_voiceFollowWindow)
            m_voiceFollowWindow = std::make_unique<VoiceFollowWindow>(m_delegate);
        m_voiceFollowWindow->open();
        return true;
    case SecondaryWindow::scriptStudio:
        break;
    }
    return false;
}

void DesktopShell::createStatusItem()
{
    m_menuModel = std::make_unique<StatusMenuModel>(m_delegate);
    m_dispatcher = std::make_unique<MenuActionDispatcher>(m_delegate,
        MenuActionHandlers {
            .openWindow = [this](SecondaryWindow window) { openWindow(window); },
            .checkForUpdates = [this] {
                if (m_updates)
                    m_updates->checkForUpdates();
            },
            .quit = [this] { quitFromPanel(); },
        });
    m_menu = std::make_unique<QMenu>();
    connect(m_menu.get(), &QMenu::aboutToShow, this, [this] { refreshMenu(); });
    rebuildMenu();

    // What the tray shows follows the model: titles and check marks for hosts that keep the
    // menu, and the run in the hover text.
    auto& model = m_delegate.model();
    const auto changed = [this](const auto&) { trayStateChanged(); };
    m_subscriptions += model.isRunning.observeChanges(changed);
    m_subscriptions += model.isCountingDown.observeChanges(changed);
    m_subscriptions += model.countdownRemaining.observeChanges(changed);
    m_subscriptions += model.activeScriptID.observeChanges(changed);
    m_subscriptions += model.script.observeChanges(changed);
    m_subscriptions += model.privacyModeEnabled.observeChanges(changed);
    m_subscriptions += model.isOverlayVisible.observeChanges(changed);
    m_subscriptions += model.displayMode.observeChanges(changed);
    m_subscriptions += model.readingMode.observeChanges(changed);
    m_subscriptions += model.miniPrompterEnabled.observeChanges(changed);
    m_subscriptions += m_delegate.library().items.observeChanges(changed);
    m_subscriptions += m_delegate.runTimer().elapsed.observeChanges([this](double) { trayStateChanged(false); });

    // Plasma and GNOME show tray items only as StatusNotifierItems on the session bus; the
    // XEmbed icon is for the docks that remain, and shows only while no watcher holds the item.
    m_statusNotifier = std::make_unique<StatusNotifierItem>(m_menu.get(),
        StatusNotifierItem::Handlers {
            .openMenu = [this] { popUpTrayMenu(); },
            .shownChanged = [this](bool shown) {
                if (shown)
                    hideXEmbedTray();
                else
                    showXEmbedTray();
            },
        });
    if (!m_statusNotifier->start())
        m_statusNotifier.reset();
    syncTray();
    // With a watcher there, its answer decides; the XEmbed icon waits for a refusal.
    if (!m_statusNotifier || !m_statusNotifier->watcherPresent())
        showXEmbedTray();
}

void DesktopShell::showXEmbedTray()
{
    if (!m_tray) {
        // Made only once no watcher holds the item: Qt decides at the first tray icon of the
        // process whether its icons go to a watcher, and that must not be while ours is there.
        m_tray = new QSystemTrayIcon(xembedTrayIcon(), this);
        m_tray->setContextMenu(m_menu.get());
        // A click on the icon opens the menu too, as on most desktops' tray items.
        connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                popUpTrayMenu();
        });
        if (!QSystemTrayIcon::isSystemTrayAvailable()) {
            std::fprintf(stderr,
                "tavilo: this desktop shows no tray icons; the hotkeys and `tavilo --command` still drive "
                "Tavilo (`tavilo --command settings` opens the settings, `tavilo --command stats` the statistics)\n");
        }
    }
    m_tray->setToolTip(trayToolTipTitle() + u'\n' + m_trayStatusLine);
    m_tray->show();
}

void DesktopShell::hideXEmbedTray()
{
    if (m_tray)
        m_tray->hide();
}

void DesktopShell::popUpTrayMenu()
{
    if (m_menu && !m_menu->isVisible())
        m_menu->popup(QCursor::pos());
}

void DesktopShell::trayStateChanged(bool menuToo)
{
    m_trayMenuStale = m_trayMenuStale || menuToo;
    if (m_traySyncQueued || !m_menu)
        return;
    m_traySyncQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_traySyncQueued = false;
        syncTray();
    });
}

void DesktopShell::syncTray()
{
    if (!m_menu)
        return;
    if (std::exchange(m_trayMenuStale, false)) {
        refreshMenu();
        if (m_statusNotifier)
            m_statusNotifier->menuChanged();
    }

    const PrompterModel& model = m_delegate.model();
    TrayRunState state {
        .scriptText = model.script(),
        .isRunning = model.isRunning(),
        .isCountingDown = model.isCountingDown(),
        .countdownRemaining = static_cast<int>(model.countdownRemaining()),
        .elapsedSeconds = m_delegate.runTimer().elapsed(),
    };
    if (const auto& id = model.activeScriptID()) {
        for (const ScriptItem& item : m_delegate.library().items()) {
            if (item.id == *id)
                state.libraryTitle = item.title;
        }
    }
    const QString line = qt(trayStatusLine(state, m_delegate.localization()));
    if (line == m_trayStatusLine)
        return;
    m_trayStatusLine = line;
    const QString title = trayToolTipTitle();
    if (m_statusNotifier)
        m_statusNotifier->setToolTip(title, line);
    if (m_tray)
        m_tray->setToolTip(title + u'\n' + line);
}

void DesktopShell::rebuildMenu()
{
    if (!m_menu)
        return;
    m_menu->clear();
    m_scriptEntries.clear();
    m_actions.clear();
    m_entries = m_menuModel->build();
    for (const MenuEntry& entry : m_entries) {
        QAction* action = nullptr;
        switch (entry.kind) {
        case MenuEntryKind::separator:
            action = m_menu->addSeparator();
            break;
        case MenuEntryKind::disabledLine:
            action = m_menu->addAction(qt(entry.title));
            action->setEnabled(false);
            break;
        case MenuEntryKind::submenu: {
            QMenu* submenu = m_menu->addMenu(qt(entry.title));
            connect(submenu, &QMenu::aboutToShow, this, [this, submenu] { fillScriptsMenu(submenu); });
            action = submenu->menuAction();
            break;
        }
        case MenuEntryKind::action:
            action = m_menu->addAction(qt(entry.title));
            action->setCheckable(entry.checkable);
            action->setChecked(entry.checked);
            // The chord is a hint: the system-wide hotkey does the work, not the menu.
            if (!entry.chordHint.empty())
                action->setShortcut(QKeySequence(qt(entry.chordHint)));
            connect(action, &QAction::triggered, this, [this, entry] { m_dispatcher->perform(entry); });
            break;
        }
        m_actions.push_back(action);
    }
    trayStateChanged();
}

void DesktopShell::refreshMenu()
{
    m_menuModel->refresh(m_entries);
    for (size_t i = 0; i < m_entries.size() && i < m_actions.size(); ++i) {
        const MenuEntry& entry = m_entries[i];
        if (entry.kind != MenuEntryKind::action)
            continue;
        m_actions[i]->setText(qt(entry.title));
        m_actions[i]->setChecked(entry.checked);
    }
}

void DesktopShell::fillScriptsMenu(QMenu* submenu)
{
    std::vector<MenuEntry> entries = m_menuModel->scriptsSubmenu();
    // Unchanged since it was last filled: the items stay, so a StatusNotifier host that shows
    // them keeps its hold on them instead of being told of a new layout at every opening.
    if (entries == m_scriptEntries && !submenu->isEmpty())
        return;
    m_scriptEntries = std::move(entries);
    submenu->clear();
    for (const MenuEntry& entry : m_scriptEntries) {
        switch (entry.kind) {
        case MenuEntryKind::separator:
            submenu->addSeparator();
            break;
        case MenuEntryKind::disabledLine:
            submenu->addAction(qt(entry.title))->setEnabled(false);
            break;
        case MenuEntryKind::submenu:
            break;
        case MenuEntryKind::action: {
            // A script's title is shown as written: an ampersand in it marks no access key.
            QAction* action = submenu->addAction(qt(entry.title).replace(u'&', QStringLiteral("&&")));
            action->setCheckable(entry.checkable);
            action->setChecked(entry.checked);
            connect(action, &QAction::triggered, this, [this, entry] { m_dispatcher->perform(entry); });
            break;
        }
        }
    }
}

void DesktopShell::showFileOperationFailure(const std::string& description)
{
    const auto& texts = m_delegate.localization();
    // Not modal: the person may be mid-talk, and the panels must keep running.
    auto* box = new QMessageBox(
        QMessageBox::Warning, qt(texts.text(LK::edFileOpFailed)), qt(texts.text(LK::edFileOpFailedMsg)), QMessageBox::NoButton);
    // Our own OK, so it reads in the interface's language; closing the box is the same.
    QPushButton* ok = box->addButton(qt(texts.text(LK::updateOK)), QMessageBox::AcceptRole);
    box->setDefaultButton(ok);
    box->setEscapeButton(ok);
    box->setInformativeText(qt(description));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
    box->raise();
    box->activateWindow();
}

void DesktopShell::showStorageNotice(const StorageNotice& notice)
{
    // On a StatusNotifier panel a tray message is a desktop notification; without a service
    // that shows it, a window.
    if (!notice.atLaunch && m_statusNotifier && m_statusNotifier->shown()) {
        m_statusNotifier->notify(qt(notice.title), qt(notice.message), notice.warning, notice.warning ? 15000 : 5000,
            [this, notice] { showStorageNoticeWindow(notice); });
        return;
    }
    if (!notice.atLaunch && m_tray && m_tray->isVisible() && QSystemTrayIcon::isSystemTrayAvailable()
        && QSystemTrayIcon::supportsMessages()) {
        m_tray->showMessage(qt(notice.title), qt(notice.message),
            notice.warning ? QSystemTrayIcon::Warning : QSystemTrayIcon::Information, notice.warning ? 15000 : 5000);
        return;
    }
    showStorageNoticeWindow(notice);
}

void DesktopShell::showStorageNoticeWindow(const StorageNotice& notice)
{
    // One notice at a time: a newer one replaces what is shown.
    if (m_storageNotice)
        m_storageNotice->close();
    // Not modal: the person may be mid-talk, and the panels must keep running.
    auto* box = new QMessageBox(notice.warning ? QMessageBox::Warning : QMessageBox::Information, qt(notice.title),
        qt(notice.message), QMessageBox::NoButton);
    // Our own OK, so it reads in the interface's language.
    QPushButton* ok = box->addButton(qt(m_delegate.localization().text(LK::updateOK)), QMessageBox::AcceptRole);
    box->setDefaultButton(ok);
    box->setObjectName(QStringLiteral("storageNotice"));
    if (!notice.details.empty())
        box->setInformativeText(qt(notice.details));
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (!notice.folder.empty()) {
        QPushButton* folder = box->addButton(qt(m_delegate.localization().text(LK::storageShowFolder)), QMessageBox::ActionRole);
        const QUrl url = QUrl::fromLocalFile(QString::fromStdString(notice.folder.string()));
        // The button opens the folder without closing the notice.
        folder->disconnect();
        connect(folder, &QPushButton::clicked, box, [url] { QDesktopServices::openUrl(url); });
    }
    // Closing it (Escape, the title bar, quitting Tavilo) is the same as OK.
    box->setEscapeButton(ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    m_storageNotice = box;
    box->show();
    box->raise();
    box->activateWindow();
}

ShellDescriptor DesktopShell::describe()
{
    ShellDescriptor shell;
    if (m_statusNotifier && m_statusNotifier->shown()) {
        shell.trayAvailable = true;
        shell.trayProtocol = "statusNotifier";
    } else if (m_tray && m_tray->isVisible()) {
        shell.trayAvailable = QSystemTrayIcon::isSystemTrayAvailable();
        shell.trayProtocol = "xembed";
    }
    if (m_menu) {
        refreshMenu();
        for (const QAction* action : m_menu->actions())
            shell.trayMenu.push_back(action->isSeparator() ? "-" : action->text().toStdString());
    }
    if (m_menu && m_menu->isVisible())
        shell.openWindows.push_back("trayMenu");
    if (m_summary && m_summary->isVisible())
        shell.openWindows.push_back("summary");
    if (m_stats && m_stats->isVisible())
        shell.openWindows.push_back(std::string(windowName(SecondaryWindow::stats)));
    if (m_editor && m_editor->isVisible())
        shell.openWindows.push_back(std::string(windowName(SecondaryWindow::scriptEditor)));
    if (m_settings && m_settings->isVisible())
        shell.openWindows.push_back(std::string(windowName(SecondaryWindow::settings)));
    if (m_storageNotice && m_storageNotice->isVisible())
        shell.openWindows.push_back("storageNotice");
    if (m_voiceFollowWindow && m_voiceFollowWindow->isVisible())
        shell.openWindows.push_back(std::string(windowName(SecondaryWindow::voiceFollowTest)));
    return shell;
}

void DesktopShell::applyVisibilityRule()
{
    const PrompterModel& model = m_delegate.model();
    const bool notch = model.displayMode() == DisplayMode::notch;
    const bool visible = model.isOverlayVisible();
    if (notch && visible) {
        m_notch->place();
        m_notch->show();
    } else {
        m_notch->hide();
    }
    if (!notch && visible) {
        // A panel the window manager minimised comes back as it was.
        if (m_floating->isMinimized())
            m_floating->setWindowState(m_floating->windowState() & ~Qt::WindowMinimized);
        m_floating->show();
        m_floating->raise();
    } else {
        m_floating->hide();
    }
}

PanelWindow& DesktopShell::shownPanel()
{
    if (m_delegate.model().displayMode() == DisplayMode::floating)
        return *m_floating;
    return *m_notch;
}

} // namespace tavilo
