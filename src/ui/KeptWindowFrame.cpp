/*
 * Restores a window to the frame kept in the preferences and writes the frame back after each move
 * or resize. The event filter watches the window itself. `restore` raises a flag around its own
 * setGeometry, so placing the window is not written back as if the person had moved it. Frames of
 * a hidden window are not written either.
 */
#include "KeptWindowFrame.h"

#include "base/PreferencesStore.h"
#include "desktop/WindowFrame.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace tavilo {

KeptWindowFrame::KeptWindowFrame(QWidget* window, PreferencesStore& store, std::string key, PanelSize defaultSize)
    : QObject(window)
    , m_window(window)
    , m_store(store)
    , m_key(std::move(key))
    , m_defaultSize(defaultSize)
{
    window->installEventFilter(this);
}

void KeptWindowFrame::restore()
{
    std::vector<PanelRect> areas;
    // The primary screen first: a window without a kept frame opens centred there.
    QList<QScreen*> screens = QGuiApplication::screens();
    if (QScreen* primary = QGuiApplication::primaryScreen()) {
        // Removing the primary screen and putting it back at the front makes it index 0, wherever
        // Qt listed it.
        screens.removeAll(primary);
        screens.prepend(primary);
    }
    for (const QScreen* screen : screens) {
        const QRect area = screen->availableGeometry();
        areas.push_back({ area.x(), area.y(), area.width(), area.height() });
    }
    std::optional<PanelRect> kept;
    // A missing key, or text that does not parse, leaves `kept` empty, and restoredWindowFrame
    // then works from the default size.
    if (const auto text = m_store.readText(m_key))
        kept = parseWindowFrame(*text);
    const QSize minimum = m_window->minimumSize();
    const QSize maximum = m_window->maximumSize();
    const PanelRect frame = restoredWindowFrame(kept, areas, m_defaultSize, { minimum.width(), minimum.height() },
        { maximum.width(), maximum.height() });
    m_restoring = true;
    m_window->setGeometry(frame.x, frame.y, frame.width, frame.height);
    m_restoring = false;
}

bool KeptWindowFrame::eventFilter(QObject* watched, QEvent* event)
{
    const bool moved = event->type() == QEvent::Move || event->type() == QEvent::Resize;
    // A Move and a Resize each write, so a drag writes the frame at every step.
    if (watched == m_window && moved && !m_restoring && m_window->isVisible()) {
        const QRect frame = m_window->geometry();
        m_store.writeText(m_key, formatWindowFrame({ frame.x(), frame.y(), frame.width(), frame.height() }));
    }
    // The event is never consumed, so the window still handles it.
    return QObject::eventFilter(watched, event);
}

} // namespace tavilo
