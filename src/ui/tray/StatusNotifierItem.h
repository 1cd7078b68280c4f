#pragma once

#include "DBusTypes.h"

#include <QDBusConnection>
#include <QDBusVirtualObject>

#include <functional>
#include <memory>

class QDBusServiceWatcher;
class QTimer;
class QMenu;

namespace tavilo {

class DBusMenuExporter;

// Tavilo's tray item for desktops whose panel shows StatusNotifierItems (KDE Plasma, GNOME with
// its AppIndicator extension, and others): the item and its menu live on the session bus, and
// the item registers with org.kde.StatusNotifierWatcher whenever one is there, including a
// watcher that starts after Tavilo or restarts. The owner is told when the item is shown by
// a watcher and when it is not, so it can show the XEmbed icon instead.
//
// The item says it is a menu (ItemIsMenu), so hosts open the exported menu themselves on a
// click; a host that calls Activate, SecondaryActivate or ContextMenu instead gets the same
// menu opened by Tavilo at the pointer. Main thread only.
class StatusNotifierItem final : public QDBusVirtualObject {
public:
    struct Handlers {
        // A host asked Tavilo to open its menu.
        std::function<void()> openMenu;
        // A watcher took the item and a panel shows what it holds (true), or not (false); told
        // again whenever that is looked at.
        std::function<void(bool)> shownChanged;
    };

    StatusNotifierItem(QMenu* menu, Handlers handlers);
    ~StatusNotifierItem() override;

    // Puts the item and its menu on the session bus and starts following the watcher. False
    // when there is no session bus (the item is then never shown). Afterwards watcherPresent()
    // tells whether a watcher was there at that moment, registration still to come.
    bool start();
    bool watcherPresent() const { return m_watcherPresent; }
    bool shown() const { return m_shown; }

    void setToolTip(const QString& title, const QString& text);
    // A desktop notification, which is what tray messages are on these desktops; `failed` runs
    // when the desktop has no notification service that takes it.
    void notify(const QString& title, const QString& message, bool warning, int timeoutMs,
        std::function<void()> failed);
    // The menu changed: hosts are told.
    void menuChanged();

    // The icon images sent with the item, at the sizes hosts commonly draw.
    static SniPixmaps iconPixmaps();

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;
    QString introspect(const QString& path) const override;

private:
    void registerWithWatcher();
    // Asks the watcher whether a panel shows its items, and says the item is shown if so.
    void checkHost();
    void setShown(bool shown);
    QVariantMap properties() const;
    void emitSignal(const QString& name, const QVariantList& arguments = {});

    Handlers m_handlers;
    std::unique_ptr<DBusMenuExporter> m_menu;
    QDBusConnection m_connection { QString() };
    QString m_serviceName;
    QDBusServiceWatcher* m_watcher = nullptr;
    QTimer* m_hostCheck = nullptr;
    SniPixmaps m_pixmaps;
    SniToolTip m_toolTip;
    bool m_watcherPresent = false;
    bool m_registered = false;
    bool m_shown = false;
    // Counts registration attempts, so that answers about an older one are ignored.
    int m_attempt = 0;
};

} // namespace tavilo
