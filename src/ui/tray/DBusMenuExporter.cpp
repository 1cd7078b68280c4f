/*
 * Exports a QMenu on D-Bus under the com.canonical.dbusmenu interface as a virtual object whose
 * calls all arrive through handleMessage. Each action gets an integer id when it is first seen,
 * and 0 stands for the root menu. read walks the menu into a Snapshot of nodes keyed by id, and
 * m_published holds the last snapshot that hosts were told about. sync compares a fresh snapshot
 * with it: if the tree's shape changed it sends LayoutUpdated with a new revision, and if only
 * properties changed it sends ItemsPropertiesUpdated with the differences for each item. Layout
 * and property queries sync first; clicks trigger actions on a later turn of the event loop.
 */
#include "DBusMenuExporter.h"

#include <QAction>
#include <QDBusMessage>
#include <QMenu>
#include <QKeySequence>
#include <QTimer>

namespace tavilo {

namespace {

const QString kInterface = QStringLiteral("com.canonical.dbusmenu");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// In dbusmenu labels an underscore marks the access key, so a literal one is doubled; Qt's
// ampersand marker becomes the underscore.
QString dbusLabel(const QString& text)
{
    // Example: "&Open my_file && more" becomes "_Open my__file & more".
    QString label;
    label.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'_') {
            label += QStringLiteral("__");
        } else if (c == u'&') {
            // A doubled ampersand is Qt's escaped literal, so it becomes one "&" and the second
            // character is skipped. A lone "&" at the very end still becomes "_".
            if (i + 1 < text.size() && text[i + 1] == u'&') {
                label += u'&';
                ++i;
            } else {
                label += u'_';
            }
        } else {
            label += c;
        }
    }
    return label;
}

// The chord shown beside an item, as dbusmenu names keys: ["Control", "Alt", "P"].
QStringList shortcutKeys(const QKeySequence& sequence)
{
    if (sequence.isEmpty())
        return {};
    // Only the first chord of a multi-chord sequence is shown. PortableText names keys in English
    // whatever the locale, for example "Ctrl+Alt+P".
    const QString text = QKeySequence(sequence[0]).toString(QKeySequence::PortableText);
    QStringList keys = text.split(u'+');
    // "Ctrl+Alt++" ends in two empty parts: they are the plus key.
    if (text.endsWith(u"++")) {
        // Splitting "Ctrl++" gives ["Ctrl", "", ""]. Dropping the last part and turning the new
        // last one into "+" leaves ["Ctrl", "+"].
        keys.removeLast();
        keys.last() = QStringLiteral("+");
    }
    // Only Ctrl and Meta are renamed; names such as Alt and Shift already match dbusmenu's.
    for (QString& key : keys) {
        if (key == u"Ctrl")
            key = QStringLiteral("Control");
        else if (key == u"Meta")
            key = QStringLiteral("Super");
    }
    return keys;
}

// The properties of one item, leaving out those at the protocol's defaults (a standard item,
// enabled, visible, no toggle, no children).
QVariantMap propertiesOf(const QAction* action)
{
    QVariantMap properties;
    // Separators carry no label, toggle or shortcut, but they can still be reported as disabled or
    // hidden below.
    if (action->isSeparator()) {
        properties.insert(QStringLiteral("type"), QStringLiteral("separator"));
    } else {
        properties.insert(QStringLiteral("label"), dbusLabel(action->text()));
        if (action->isCheckable()) {
            properties.insert(QStringLiteral("toggle-type"), QStringLiteral("checkmark"));
            // toggle-state is 1 when checked and 0 when not.
            properties.insert(QStringLiteral("toggle-state"), action->isChecked() ? 1 : 0);
        }
        if (action->menu())
            properties.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
        if (const QStringList keys = shortcutKeys(action->shortcut()); !keys.isEmpty())
            properties.insert(QStringLiteral("shortcut"), QVariant::fromValue(QList<QStringList> { keys }));
    }
    if (!action->isEnabled())
        properties.insert(QStringLiteral("enabled"), false);
    if (!action->isVisible())
        properties.insert(QStringLiteral("visible"), false);
    return properties;
}

// An empty list of names, as a host sends to ask for everything, returns every property; requested
// names the item lacks are skipped.
QVariantMap only(const QVariantMap& properties, const QStringList& names)
{
    if (names.isEmpty())
        return properties;
    QVariantMap chosen;
    for (const QString& name : names) {
        if (properties.contains(name))
            chosen.insert(name, properties.value(name));
    }
    return chosen;
}

// Returned as it stands by introspect for every path.
const char* const kIntrospection = R"xml(  <interface name="com.canonical.dbusmenu">
    <property name="Version" type="u" access="read"/>
    <property name="TextDirection" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconThemePath" type="as" access="read"/>
    <method name="GetLayout">
      <arg type="i" name="parentId" direction="in"/>
      <arg type="i" name="recursionDepth" direction="in"/>
      <arg type="as" name="propertyNames" direction="in"/>
      <arg type="u" name="revision" direction="out"/>
      <arg type="(ia{sv}av)" name="layout" direction="out"/>
    </method>
    <method name="GetGroupProperties">
      <arg type="ai" name="ids" direction="in"/>
      <arg type="as" name="propertyNames" direction="in"/>
      <arg type="a(ia{sv})" name="properties" direction="out"/>
    </method>
    <method name="GetProperty">
      <arg type="i" name="id" direction="in"/>
      <arg type="s" name="name" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <method name="Event">
      <arg type="i" name="id" direction="in"/>
      <arg type="s" name="eventId" direction="in"/>
      <arg type="v" name="data" direction="in"/>
      <arg type="u" name="timestamp" direction="in"/>
    </method>
    <method name="EventGroup">
      <arg type="a(isvu)" name="events" direction="in"/>
      <arg type="ai" name="idErrors" direction="out"/>
    </method>
    <method name="AboutToShow">
      <arg type="i" name="id" direction="in"/>
      <arg type="b" name="needUpdate" direction="out"/>
    </method>
    <method name="AboutToShowGroup">
      <arg type="ai" name="ids" direction="in"/>
      <arg type="ai" name="updatesNeeded" direction="out"/>
      <arg type="ai" name="idErrors" direction="out"/>
    </method>
    <signal name="ItemsPropertiesUpdated">
      <arg type="a(ia{sv})" name="updatedProps" direction="out"/>
      <arg type="a(ias)" name="removedProps" direction="out"/>
    </signal>
    <signal name="LayoutUpdated">
      <arg type="u" name="revision" direction="out"/>
      <arg type="i" name="parent" direction="out"/>
    </signal>
    <signal name="ItemActivationRequested">
      <arg type="i" name="id" direction="out"/>
      <arg type="u" name="timestamp" direction="out"/>
    </signal>
  </interface>
)xml";

} // namespace

DBusMenuExporter::DBusMenuExporter(QMenu* menu)
    : m_menu(menu)
{
    registerTrayDBusTypes();
}

bool DBusMenuExporter::publish(const QDBusConnection& connection, const QString& path)
{
    m_connection = connection;
    m_path = path;
    // The first snapshot is taken before registering, which assigns ids and lets the first calls
    // find them. m_published is set even when registration fails.
    m_published = read();
    // SingleNode makes this object handle the path itself and nothing below it; the result reports
    // whether registration succeeded.
    return m_connection.registerVirtualObject(path, this, QDBusConnection::SingleNode);
}

int DBusMenuExporter::idOf(QAction* action)
{
    const auto found = m_ids.constFind(action);
    if (found != m_ids.constEnd())
        return *found;
    // While an action lives it keeps one id across all reads, so hosts can refer to it between
    // calls.
    const int id = m_nextId++;
    m_ids.insert(action, id);
    m_actions.insert(id, action);
    // A rebuilt menu makes new actions; ids are never reused, so a host holding an old id
    // cannot reach a new item by mistake.
    connect(action, &QObject::destroyed, this, [this, action, id] {
        // The captured pointer is used only as a map key here and is not dereferenced after
        // destruction.
        m_ids.remove(action);
        m_actions.remove(id);
    });
    return id;
}

QMenu* DBusMenuExporter::menuOf(int id) const
{
    // Id 0 is the root menu. Any other id resolves to its action's submenu, which is null for a
    // plain item or an action that has been destroyed.
    if (id == 0)
        return m_menu;
    const QPointer<QAction> action = m_actions.value(id);
    return action ? action->menu() : nullptr;
}

void DBusMenuExporter::readMenu(QMenu* menu, int id, Snapshot& into)
{
    Node node;
    // The root has no action, so it carries only children-display.
    if (id == 0)
        node.properties.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
    else
        node.properties = propertiesOf(m_actions.value(id));
    if (menu) {
        for (QAction* action : menu->actions()) {
            const int child = idOf(action);
            node.children.push_back(child);
            // A plain item passes a null menu and becomes a leaf node with no children.
            readMenu(action->menu(), child, into);
        }
    }
    into.insert(id, node);
}

DBusMenuExporter::Snapshot DBusMenuExporter::read()
{
    Snapshot snapshot;
    // Without a menu the snapshot is empty, so even id 0 is unknown to GetLayout.
    if (m_menu)
        readMenu(m_menu, 0, snapshot);
    return snapshot;
}

void DBusMenuExporter::menuChanged()
{
    sync();
}

void DBusMenuExporter::sync()
{
    Snapshot now = read();
    // When nothing changed, no signal is sent.
    if (now == m_published)
        return;
    // The shape is the same only if both snapshots have the same ids and each node has the same
    // children in the same order. A submenu refilled with new actions gets new ids, so that counts
    // as a layout change.
    bool sameShape = now.keys() == m_published.keys();
    for (auto it = now.cbegin(); sameShape && it != now.cend(); ++it)
        sameShape = it->children == m_published.value(it.key()).children;

    if (!sameShape) {
        ++m_revision;
        m_published = std::move(now);
        // Parent 0 tells the host to fetch the whole tree again under the new revision.
        emitSignal(QStringLiteral("LayoutUpdated"), { QVariant::fromValue(m_revision), QVariant::fromValue(0) });
        return;
    }
    QList<DBusMenuItemProperties> updated;
    QList<DBusMenuItemKeys> removed;
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        // Once the shapes match, every id in now is also in m_published, so before holds the
        // item's real previous properties.
        const QVariantMap& before = m_published.value(it.key()).properties;
        const QVariantMap& after = it->properties;
        if (before == after)
            continue;
        QVariantMap changed;
        for (auto p = after.cbegin(); p != after.cend(); ++p) {
            // value on a missing key gives an invalid QVariant, so a newly added property counts
            // as changed.
            if (before.value(p.key()) != p.value())
                changed.insert(p.key(), p.value());
        }
        QStringList gone;
        for (auto p = before.cbegin(); p != before.cend(); ++p) {
            // Because defaults are left out, an action that becomes enabled again loses its
            // "enabled" key. The key is reported as removed so the host falls back to the default.
            if (!after.contains(p.key()))
                gone.push_back(p.key());
        }
        if (!changed.isEmpty())
            updated.push_back({ it.key(), changed });
        if (!gone.isEmpty())
            removed.push_back({ it.key(), gone });
    }
    m_published = std::move(now);
    emitSignal(QStringLiteral("ItemsPropertiesUpdated"), { QVariant::fromValue(updated), QVariant::fromValue(removed) });
}

void DBusMenuExporter::emitSignal(const QString& name, const QVariantList& arguments)
{
    // Before publish the path is empty, so sync still updates m_published but sends nothing.
    if (m_path.isEmpty() || !m_connection.isConnected())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(m_path, kInterface, name);
    signal.setArguments(arguments);
    m_connection.send(signal);
}

DBusMenuLayout DBusMenuExporter::layout(const Snapshot& snapshot, int id, int depth, const QStringList& names) const
{
    const Node node = snapshot.value(id);
    DBusMenuLayout item { id, only(node.properties, names), {} };
    // A depth of −1 means no limit and stays −1. A depth of 0 stops here with no children, and a
    // positive depth counts down: depth 1 from the root returns the root and its direct items,
    // each with an empty children list.
    if (depth == 0)
        return item;
    for (int child : node.children)
        item.children.push_back(layout(snapshot, child, depth < 0 ? -1 : depth - 1, names));
    return item;
}

// Returns true only when the preparation changed the layout revision, meaning the host has to
// fetch the layout again. Changes to properties alone are signalled but give false.
bool DBusMenuExporter::aboutToShow(int id)
{
    QMenu* menu = menuOf(id);
    if (!menu)
        return false;
    const uint before = m_revision;
    // The same preparation as opening it on screen: titles and check marks brought up to date,
    // the scripts listed afresh.
    Q_EMIT menu->aboutToShow();
    sync();
    return m_revision != before;
}

void DBusMenuExporter::clicked(int id)
{
    const QPointer<QAction> action = m_actions.value(id);
    // Only enabled leaf items are triggered; submenus, separators and unknown ids are ignored.
    if (!action || action->menu() || action->isSeparator() || !action->isEnabled())
        return;
    // After the reply has gone: the action may open a window or quit.
    QTimer::singleShot(0, action, [action] {
        if (action)
            action->trigger();
    });
}

// Returning true means a reply or an error has been sent; false leaves the message unhandled.
bool DBusMenuExporter::handleMessage(const QDBusMessage& message, const QDBusConnection& connection)
{
    const QString member = message.member();
    const QVariantList args = message.arguments();
    auto reply = [&](const QVariantList& values) {
        QDBusMessage answer = message.createReply(values);
        connection.send(answer);
        return true;
    };
    auto fail = [&](const QString& name, const QString& text) {
        connection.send(message.createErrorReply(name, text));
        return true;
    };
    auto unknownId = [&](int id) {
        return fail(QStringLiteral("com.canonical.dbusmenu.UnknownId"), QStringLiteral("no menu item %1").arg(id));
    };

    // All four properties are fixed and read-only, so Set and any other member get
    // PropertyReadOnly.
    if (message.interface() == kProperties) {
        const QVariantMap properties {
            { QStringLiteral("Version"), QVariant::fromValue(uint(3)) },
            { QStringLiteral("TextDirection"), QStringLiteral("ltr") },
            { QStringLiteral("Status"), QStringLiteral("normal") },
            { QStringLiteral("IconThemePath"), QStringList() },
        };
        if (member == u"GetAll")
            return reply({ properties });
        // Get's arguments are the interface name and the property name; only the property name is
        // checked.
        if (member == u"Get" && args.size() == 2) {
            const QString name = args[1].toString();
            if (!properties.contains(name))
                return fail(QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"), name);
            return reply({ QVariant::fromValue(QDBusVariant(properties.value(name))) });
        }
        return fail(QStringLiteral("org.freedesktop.DBus.Error.PropertyReadOnly"), member);
    }
    // Calls with no interface are treated as dbusmenu calls.
    if (!message.interface().isEmpty() && message.interface() != kInterface)
        return false;

    if (member == u"GetLayout" && args.size() == 3) {
        sync();
        const int parent = args[0].toInt();
        if (!m_published.contains(parent))
            return unknownId(parent);
        return reply({ QVariant::fromValue(m_revision),
            QVariant::fromValue(layout(m_published, parent, args[1].toInt(), args[2].toStringList())) });
    }
    if (member == u"GetGroupProperties" && args.size() == 2) {
        sync();
        QList<int> ids = qdbus_cast<QList<int>>(args[0]);
        // An empty id list asks for every published item.
        if (ids.isEmpty())
            ids = m_published.keys();
        const QStringList names = args[1].toStringList();
        QList<DBusMenuItemProperties> result;
        for (int id : ids) {
            // Unknown ids are left out of the result without an error.
            if (m_published.contains(id))
                result.push_back({ id, only(m_published.value(id).properties, names) });
        }
        return reply({ QVariant::fromValue(result) });
    }
    if (member == u"GetProperty" && args.size() == 2) {
        sync();
        const int id = args[0].toInt();
        if (!m_published.contains(id))
            return unknownId(id);
        return reply({ QVariant::fromValue(QDBusVariant(m_published.value(id).properties.value(args[1].toString()))) });
    }
    // Event does not sync, so it checks the id against the last published snapshot. Event names
    // other than clicked and opened are acknowledged and do nothing.
    if (member == u"Event" && args.size() == 4) {
        const int id = args[0].toInt();
        if (!m_published.contains(id))
            return unknownId(id);
        const QString event = args[1].toString();
        if (event == u"clicked")
            clicked(id);
        else if (event == u"opened")
            aboutToShow(id);
        return reply({});
    }
    if (member == u"EventGroup" && args.size() == 1) {
        const auto events = qdbus_cast<QList<DBusMenuEvent>>(args[0]);
        QList<int> errors;
        for (const DBusMenuEvent& event : events) {
            if (!m_published.contains(event.id)) {
                errors.push_back(event.id);
                continue;
            }
            if (event.eventId == u"clicked")
                clicked(event.id);
            else if (event.eventId == u"opened")
                aboutToShow(event.id);
        }
        // An error comes back only when every event named an unknown id; a partial failure replies
        // with the list of bad ids.
        if (!events.isEmpty() && errors.size() == events.size())
            return fail(QStringLiteral("com.canonical.dbusmenu.UnknownId"), QStringLiteral("no such menu items"));
        return reply({ QVariant::fromValue(errors) });
    }
    if (member == u"AboutToShow" && args.size() == 1) {
        const int id = args[0].toInt();
        if (!m_published.contains(id))
            return unknownId(id);
        return reply({ aboutToShow(id) });
    }
    if (member == u"AboutToShowGroup" && args.size() == 1) {
        QList<int> updates;
        QList<int> errors;
        // Each aboutToShow can sync and send a signal, and only ids whose layout changed are
        // reported as needing an update.
        for (int id : qdbus_cast<QList<int>>(args[0])) {
            if (!m_published.contains(id))
                errors.push_back(id);
            else if (aboutToShow(id))
                updates.push_back(id);
        }
        return reply({ QVariant::fromValue(updates), QVariant::fromValue(errors) });
    }
    // Unknown members, and known members called with the wrong number of arguments, end up here
    // unhandled.
    return false;
}

QString DBusMenuExporter::introspect(const QString&) const
{
    return QString::fromUtf8(kIntrospection);
}

} // namespace tavilo
