#pragma once

#include <memory>

class QSocketNotifier;

namespace tavilo {

class X11HotkeyBackend;

// Runs the hotkey backend's X connection inside the Qt event loop: events are handled when the
// connection becomes readable, and also just before the loop sleeps, because registering a
// hotkey syncs with the server, which can leave events in Xlib's queue without the connection
// becoming readable again. Make it after the QCoreApplication and drop it before the backend.
// With a disconnected backend it watches nothing.
class X11EventPump final {
public:
    explicit X11EventPump(X11HotkeyBackend& backend);
    ~X11EventPump();
    X11EventPump(const X11EventPump&) = delete;
    X11EventPump& operator=(const X11EventPump&) = delete;

    bool isWatching() const { return m_notifier != nullptr; }

    // Handles every event the server has already written to the connection, so what is
    // reported next reflects every key press delivered before now.
    void drain();

private:
    X11HotkeyBackend& m_backend;
    // Also the context of both connections, which end with it.
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace tavilo
