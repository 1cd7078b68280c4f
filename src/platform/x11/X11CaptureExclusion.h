#pragma once

namespace tavilo {

// Asks the window system to leave a window out of screenshots and screen sharing (privacy
// mode). X11 has no such request: any client can read any window's pixels, so this returns
// false and changes nothing; the settings say privacy mode is best effort. It stays one call,
// so a platform that can honour it (a Wayland protocol, a compositor's extension) has one
// place to do so.
bool setExcludedFromScreenCapture(unsigned long window, bool excluded);

} // namespace tavilo
