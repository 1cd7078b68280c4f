#pragma once

#include "app/StatusMenuModel.h"

#include <functional>
#include <string_view>

namespace tavilo {

class AppDelegate;

// What the menu cannot do by itself: the windows, the update check and quitting belong to
// the desktop shell. A handler left empty makes its item do nothing.
struct MenuActionHandlers {
    std::function<void(SecondaryWindow)> openWindow;
    std::function<void()> checkForUpdates;
    std::function<void()> quit;
};

// Performs a chosen menu item on the delegate's model. Items that share a hotkey's command
// run that command, so a menu choice and a key press behave the same. Main thread only.
class MenuActionDispatcher {
public:
    MenuActionDispatcher(AppDelegate& app, MenuActionHandlers handlers);

    // `scriptID` is read by selectScript only: a text that is not a UUID does nothing.
    void perform(MenuAction action, std::string_view scriptID = {}) const;
    void perform(const MenuEntry& entry) const;

private:
    AppDelegate& m_app;
    MenuActionHandlers m_handlers;
};

} // namespace tavilo
