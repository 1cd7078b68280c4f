#include "DesktopShell.h"

#include "FloatingPanel.h"
#include "NotchPanel.h"

#include "app/ShortcutWarnings.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

namespace tavilo {

DesktopShell::DesktopShell(AppDelegate& delegate, std::function<void()> quitChosen)
    : m_delegate(delegate)
    , m_quitChosen(std::move(quitChosen))
{
}

DesktopShell::~DesktopShell() = default;

LaunchSteps DesktopShell::launchSteps()
{
    return {
        .createWindows = [this] { createWindows(); },
        .applyVisibility = [this] { applyVisibilityRule(); },
        .createStatusItem = [this] { createStatusItem(); },
        .createUpdater = {},
    };
}

NotificationHandlers DesktopShell::notificationHandlers()
{
    return {};
}

void DesktopShell::createWindows()
{
    m_notch = std::make_unique<NotchPanel>(m_delegate, [this] { quitFromPanel(); });
    m_floating = std::make_unique<FloatingPanel>(m_delegate, [this] { quitFromPanel(); });
    auto& model = m_delegate.model();
    m_subscriptions += model.isOverlayVisible.observeChanges([this](bool) { applyVisibilityRule(); });
    m_subscriptions += dropFirst(removeDuplicates(model.displayMode.source())).subscribe([this](DisplayMode) {
        applyVisibilityRule();
    });
}

void DesktopShell::createStatusItem()
{
    m_menu = std::make_unique<QMenu>();
    buildMenu();
    m_tray = new QSystemTrayIcon(QIcon(QStringLiteral(":/icons/tavilo.svg")), this);
    m_tray->setToolTip(QStringLiteral("澜屿 Tavilo"));
    m_tray->setContextMenu(m_menu.get());
    m_tray->show();
}

void DesktopShell::buildMenu()
{
    auto& texts = m_delegate.localization();
    auto& model = m_delegate.model();
    auto text = [&texts](LK key) { return QString::fromStdString(texts.text(key)); };

    // Chords another program holds are named at the very top, as disabled lines.
    if (auto* hotkeys = m_delegate.hotkeyManager()) {
        const auto lines = shortcutWarningLines(hotkeys->failedRegistrations(), texts);
        for (const auto& line : lines)
            m_menu->addAction(QString::fromStdString(line))->setEnabled(false);
        if (!lines.empty())
            m_menu->addSeparator();
    }
    m_startPauseItem = m_menu->addAction(text(LK::menuStart));
    connect(m_startPauseItem, &QAction::triggered, this, [this] { m_delegate.routeCommand(ShortcutCommand::startPause); });
    QAction* reset = m_menu->addAction(text(LK::menuResetScroll));
    connect(reset, &QAction::triggered, this, [this] { m_delegate.routeCommand(ShortcutCommand::reset); });
    m_menu->addSeparator();
    QAction* quit = m_menu->addAction(text(LK::menuQuit));
    quit->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    connect(quit, &QAction::triggered, this, [this] {
        if (m_quitChosen)
            m_quitChosen();
    });

    // The start item reads "pause" while a run or its countdown is under way.
    auto refresh = [this, &model, text](bool) {
        const bool active = model.isRunning() || model.isCountingDown();
        m_startPauseItem->setText(text(active ? LK::menuPause : LK::menuStart));
    };
    m_subscriptions += model.isRunning.observe(refresh);
    m_subscriptions += model.isCountingDown.observe(refresh);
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
