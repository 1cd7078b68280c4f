#pragma once

#include <functional>
#include <optional>
#include <string>

namespace tavilo {

// The Qt platform to run on, or none to let Qt choose. A Wayland client cannot place its own
// windows, so the notch panel could not sit flush with the top of the screen; when the session
// also offers an X server (Xwayland), Tavilo runs on that instead. A platform the user chose
// (QT_QPA_PLATFORM) is always kept. `variable` reads the environment.
std::optional<std::string> qtPlatformForSession(const std::function<std::optional<std::string>(const char*)>& variable);

} // namespace tavilo
