/*
 * Chooses xcb when the session is Wayland and also offers an X display, unless the user set a
 * platform; otherwise Qt chooses.
 */
#include "SessionPlatform.h"

namespace tavilo {

std::optional<std::string> qtPlatformForSession(const std::function<std::optional<std::string>(const char*)>& variable)
{
    // A variable counts as set only when it is present and not empty.
    auto set = [&](const char* name) {
        const auto value = variable(name);
        return value && !value->empty();
    };
    if (set("QT_QPA_PLATFORM"))
        return std::nullopt;
    const bool wayland = set("WAYLAND_DISPLAY") || variable("XDG_SESSION_TYPE") == std::optional<std::string>("wayland");
    if (wayland && set("DISPLAY"))
        return "xcb";
    return std::nullopt;
}

} // namespace tavilo
