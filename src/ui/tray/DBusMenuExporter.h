#pragma once

#include "DBusTypes.h"

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QHash>
#include <QMap>
#include <QPointer>

class QAction;
class QMenu;

namespace tavilo {

// Publishes a QMenu over com.canonical.dbusmenu, read from the menu's own actions so that a
// StatusNotifier host shows exactly what the menu shows: labels, enabled and visible states,
// separators, check marks and submenus. Choosing an item in the host triggers its action;
// opening a submenu there fills it the way opening it here does (the menu's aboutToShow).
// Main thread only.
class DBusMenuExporter final : public QDBusVirtualObject {
public:
    explicit DBusMenuExporter(QMenu* menu);

    // Serves the menu at `path` on `connection`; false when the path is taken.
    bool publish(const QDBusConnection& connection, const QString& path);
    // Reads the menu again and tells the hosts what changed: the properties of items that stayed,
    // or a new layout when items came or went. Call it after the menu was changed.
    void menuChanged();

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;
    QString introspect(const QString& path) const override;

private:
    struct Node {
        QVariantMap properties;
        QList<int> children;
        bool operator==(const Node&) const = default;
    };
    using Snapshot = QMap<int, Node>;

    Snapshot read();
    void readMenu(QMenu* menu, int id, Snapshot& into);
    int idOf(QAction* action);
    QMenu* menuOf(int id) const;
    DBusMenuLayout layout(const Snapshot& snapshot, int id, int depth, const QStringList& names) const;
    // Reads the menu and, when it differs from what hosts were last told, tells them.
    void sync();
    // Opens a (sub)menu the way showing it does; true when the host should read it again.
    bool aboutToShow(int id);
    void clicked(int id);
    void emitSignal(const QString& name, const QVariantList& arguments);

    QPointer<QMenu> m_menu;
    QDBusConnection m_connection { QString() };
    QString m_path;
    uint m_revision = 1;
    Snapshot m_published;
    QHash<QAction*, int> m_ids;
    QHash<int, QPointer<QAction>> m_actions;
    int m_nextId = 1;
};

} // namespace tavilo
