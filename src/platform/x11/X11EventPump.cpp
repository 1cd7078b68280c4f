/*
 * Feeds the hotkey backend's X events into the Qt loop through one socket notifier. The notifier
 * is the context of both connections, so destroying it ends both handlers.
 */
#include "X11EventPump.h"

#include "X11HotkeyBackend.h"

#include <QAbstractEventDispatcher>
#include <QSocketNotifier>

namespace tavilo {

X11EventPump::X11EventPump(X11HotkeyBackend& backend)
    : m_backend(backend)
{
    const int fd = m_backend.connectionFd();
    // With -1 no notifier is made, so isWatching() is false and drain() still calls the backend
    // but does nothing.
    if (fd < 0)
        return;
    m_notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] {
        m_backend.processPendingEvents();
    });
    if (auto* dispatcher = QAbstractEventDispatcher::instance()) {
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, m_notifier.get(), [this] {
            if (m_backend.hasQueuedEvents())
                m_backend.processPendingEvents();
        });
    }
}

X11EventPump::~X11EventPump() = default;

void X11EventPump::drain()
{
    m_backend.processPendingEvents();
}

} // namespace tavilo
