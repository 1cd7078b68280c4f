#include "app/MenuActionDispatcher.h"

#include "app/AppDelegate.h"

namespace tavilo {

MenuActionDispatcher::MenuActionDispatcher(AppDelegate& app, MenuActionHandlers handlers)
    : m_app(app)
    , m_handlers(std::move(handlers))
{
}

void MenuActionDispatcher::perform(const MenuEntry& entry) const
{
    if (entry.action)
        perform(*entry.action, entry.scriptID);
}

void MenuActionDispatcher::perform(MenuAction action, std::string_view scriptID) const
{
    // Entering cue mode stops listening first; the cue command of the router does that.
    if (const auto command = hotkeyCommand(action)) {
        m_app.routeCommand(*command);
        return;
    }
    if (const auto window = windowOpenedBy(action)) {
        // Opened on a later turn of the loop, once the menu that was chosen from has closed.
        if (m_handlers.openWindow)
            m_app.loop().post([open = m_handlers.openWindow, w = *window] { open(w); });
        return;
    }
    PrompterModel& m = m_app.model();
    switch (action) {
    case MenuAction::toggleWindowMode:
        m.displayMode = m.displayMode() == DisplayMode::floating ? DisplayMode::notch : DisplayMode::floating;
        return;
    case MenuAction::toggleMiniPrompter:
        m.miniPrompterEnabled = !m.miniPrompterEnabled();
        return;
    case MenuAction::selectScript:
        if (const auto id = Uuid::fromString(scriptID))
            m.selectScript(*id);
        return;
    case MenuAction::checkForUpdates:
        if (m_handlers.checkForUpdates)
            m_handlers.checkForUpdates();
        return;
    case MenuAction::quitApp:
        if (m_handlers.quit)
            m_handlers.quit();
        return;
    default:
        // The rest share a hotkey command or open a window, both handled above.
        return;
    }
}

} // namespace tavilo
