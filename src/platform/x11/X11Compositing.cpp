#include "X11Compositing.h"

#include <X11/Xlib.h>

#include <string>

namespace tavilo {

bool x11CompositorRunning()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    // A compositing manager owns the selection _NET_WM_CM_S<screen> while it runs.
    const std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display));
    const Atom selection = XInternAtom(display, name.c_str(), False);
    const bool running = XGetSelectionOwner(display, selection) != None;
    XCloseDisplay(display);
    return running;
}

} // namespace tavilo
