#pragma once

#include "app/AppDelegate.h"
#include "app/InstanceRequest.h"
#include "app/StateReport.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tavilo {

// Answers what a second `tavilo` asks of the running one. The model and the commands are
// reached here; what needs the windows comes through hooks that the shell fills in.
class InstanceRequestHandler {
public:
    struct Hooks {
        // Saves a PNG of the panel the display mode shows; false when it could not be saved.
        std::function<bool(const std::string& path)> saveScreenshot;
        // The panels as the window system has them now.
        std::function<std::vector<PanelDescriptor>()> describePanels;
        // Hands every key press the window system has already delivered to the hotkeys, which
        // post their commands to the main loop.
        std::function<void()> catchUpWithInput;
        // The tray item and the other windows.
        std::function<ShellDescriptor()> describeShell;
        // Tells the person a document could not be opened (its error's description).
        std::function<void(const std::string& description)> documentFailed;
        // Opens a window that exists; false for one that is not built.
        std::function<bool(SecondaryWindow)> openWindow;
    };
    using Reply = std::function<void(InstanceReply)>;

    InstanceRequestHandler(AppDelegate& delegate, Hooks hooks);

    // Calls `reply` once with the answer: at once, except for the state report, which is made
    // after catching up with input and after the tasks already posted to the main loop, so it
    // shows the effect of every key press and command that came before the request.
    void answer(const InstanceRequest& request, Reply reply);

private:
    AppDelegate& m_delegate;
    Hooks m_hooks;
    // Posted state reports run only while the handler they were posted by still exists.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);

    std::string stateReport();
};

} // namespace tavilo
