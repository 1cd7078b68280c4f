// A small StatusNotifier watcher and host for the tests, on the session bus that
// DBUS_SESSION_BUS_ADDRESS names:
//
//   tray_host_tool watch                  be org.kde.StatusNotifierWatcher; print "ready", then
//                                         "registered SERVICE" for every item that registers and
//                                         "signal NAME" for each change the item announces
//   tray_host_tool watch notifications   the same, and the desktop's notification service too,
//                                         printing "notification SUMMARY" for each one shown
//   tray_host_tool watch nohost          a watcher whose panel has not come yet: no host until
//                                         SIGUSR1, which registers one
//   tray_host_tool read SERVICE           print the item's properties and its menu as JSON
//   tray_host_tool call SERVICE METHOD    call Activate, ContextMenu or SecondaryActivate
//   tray_host_tool click SERVICE LABEL    send "clicked" for the menu item LABEL
//
// It reads what a host reads, the way Plasma's and GNOME's hosts read it, with its own
// marshalling so that it checks the item's rather than sharing it.

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <optional>

using nlohmann::json;

namespace {

// Used both as the watcher's bus name and as its interface name.
const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kItemPath = QStringLiteral("/StatusNotifierItem");
const QString kItemInterface = QStringLiteral("org.kde.StatusNotifierItem");
// The dbusmenu interface the item's menu is read through.
const QString kMenuInterface = QStringLiteral("com.canonical.dbusmenu");

// Prints the announcements a host listens to.
class SignalPrinter final : public QObject {
    Q_OBJECT
public:
    // Subscribes the print slot to three item signals at kItemPath and two menu signals. The menu
    // signals are watched at /MenuBar only.
    void follow(const QString& service)
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        for (const char* name : { "NewToolTip", "NewIcon", "NewStatus" })
            bus.connect(service, kItemPath, kItemInterface, QString::fromUtf8(name), this, SLOT(print(QDBusMessage)));
        for (const char* name : { "LayoutUpdated", "ItemsPropertiesUpdated" }) {
            bus.connect(service, QStringLiteral("/MenuBar"), kMenuInterface, QString::fromUtf8(name), this,
                SLOT(print(QDBusMessage)));
        }
    }

public Q_SLOTS:
    // Flushed at once so a test reading the pipe sees each line as it happens.
    void print(const QDBusMessage& message)
    {
        std::printf("signal %s\n", qPrintable(message.member()));
        std::fflush(stdout);
    }
};

// Written only by the SIGUSR1 handler and polled by a timer in main, so the D-Bus signal is sent
// from the event loop rather than from the handler.
volatile std::sig_atomic_t hostArrived = 0;

// Answers the watcher interface as a virtual object, so every call on its path reaches
// handleMessage.
class Watcher final : public QDBusVirtualObject {
public:
    explicit Watcher(bool hosted)
        : m_hosted(hosted)
    {
    }

    // A host registers with the watcher, which tells the items.
    void hostRegistered()
    {
        // Sets the flag that the properties report, then broadcasts StatusNotifierHostRegistered.
        m_hosted = true;
        QDBusConnection::sessionBus().send(QDBusMessage::createSignal(
            QStringLiteral("/StatusNotifierWatcher"), kWatcher, QStringLiteral("StatusNotifierHostRegistered")));
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        const QString member = message.member();
        // Any Properties member other than GetAll is answered as Get, reading the property name
        // from argument 1; the interface in argument 0 is not checked.
        if (message.interface() == u"org.freedesktop.DBus.Properties") {
            const QVariantMap properties {
                { QStringLiteral("RegisteredStatusNotifierItems"), m_items },
                { QStringLiteral("IsStatusNotifierHostRegistered"), m_hosted },
                { QStringLiteral("ProtocolVersion"), 0 },
            };
            if (member == u"GetAll")
                connection.send(message.createReply(QVariantList { properties }));
            else
                connection.send(message.createReply(
                    QVariantList { QVariant::fromValue(QDBusVariant(properties.value(message.arguments().value(1).toString()))) }));
            return true;
        }
        if (member == u"RegisterStatusNotifierItem") {
            QString service = message.arguments().value(0).toString();
            // An item may name itself by its path alone; it is then on the caller's connection.
            if (service.startsWith(u'/'))
                service = message.service() + service;
            // Nothing is deduplicated: registering twice lists the service twice.
            m_items.push_back(service);
            // The caller gets its reply before the registration signal is broadcast and the line
            // is printed.
            connection.send(message.createReply());
            QDBusMessage signal = QDBusMessage::createSignal(
                QStringLiteral("/StatusNotifierWatcher"), kWatcher, QStringLiteral("StatusNotifierItemRegistered"));
            signal << service;
            connection.send(signal);
            std::printf("registered %s\n", qPrintable(service));
            std::fflush(stdout);
            m_signals.follow(service);
            return true;
        }
        // Acknowledged only; only SIGUSR1, through hostRegistered, changes the reported host flag.
        if (member == u"RegisterStatusNotifierHost") {
            connection.send(message.createReply());
            return true;
        }
        return false;
    }
    QString introspect(const QString&) const override { return {}; }

private:
    // The constructor always overwrites this default.
    bool m_hosted = true;
    QStringList m_items;
    SignalPrinter m_signals;
};

// A minimal desktop notification service that prints each notification's summary.
class Notifications final : public QDBusVirtualObject {
public:
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        // Notify takes eight arguments, and the summary is at index 3. Each reply carries a fresh
        // id, counting from 1.
        if (message.member() == u"Notify" && message.arguments().size() == 8) {
            std::printf("notification %s\n", qPrintable(message.arguments()[3].toString()));
            std::fflush(stdout);
            connection.send(message.createReply(QVariantList { QVariant::fromValue(uint(++m_count)) }));
            return true;
        }
        // Only "body" is offered as a capability.
        if (message.member() == u"GetCapabilities") {
            connection.send(message.createReply(QVariantList { QStringList { QStringLiteral("body") } }));
            return true;
        }
        return false;
    }
    QString introspect(const QString&) const override { return {}; }

private:
    uint m_count = 0;
};

// One (iiay) entry of an item's icon: ARGB32 bytes in network order, so byte 0 of each pixel is
// alpha.
struct Pixmap {
    int width = 0;
    int height = 0;
    QByteArray bytes;
};

// A blocking call with a 5000 ms timeout. Callers tell a failure apart by the reply's type, since
// an error message is returned rather than thrown.
QDBusMessage call(const QString& service, const QString& path, const QString& interface, const QString& method,
    const QVariantList& arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    return QDBusConnection::sessionBus().call(message, QDBus::Block, 5000);
}

// Gets one property of the item interface at kItemPath; an error or empty reply gives an invalid
// QVariant.
QVariant property(const QString& service, const QString& name)
{
    const QDBusMessage reply = call(service, kItemPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"), { kItemInterface, name });
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().front().value<QDBusVariant>().variant();
}

// Reads an a(iiay) array from the current position of `arg`.
std::vector<Pixmap> readPixmaps(const QDBusArgument& arg)
{
    std::vector<Pixmap> pixmaps;
    arg.beginArray();
    while (!arg.atEnd()) {
        Pixmap p;
        arg.beginStructure();
        arg >> p.width >> p.height >> p.bytes;
        arg.endStructure();
        pixmaps.push_back(p);
    }
    arg.endArray();
    return pixmaps;
}

// A 22×22 pixmap is complete at exactly 1936 bytes. It is drawn if any pixel's alpha byte is 255.
json pixmapsJson(const std::vector<Pixmap>& pixmaps)
{
    json list = json::array();
    for (const Pixmap& p : pixmaps) {
        // Whether the bytes fill the image, and whether any pixel is opaque (a drawn icon).
        bool anyOpaque = false;
        // Steps one pixel (4 bytes) at a time and skips any trailing bytes short of a whole pixel.
        for (qsizetype i = 0; i + 3 < p.bytes.size(); i += 4)
            anyOpaque = anyOpaque || static_cast<unsigned char>(p.bytes[i]) == 255;
        list.push_back({ { "width", p.width }, { "height", p.height },
            { "complete", p.bytes.size() == qsizetype(p.width) * p.height * 4 }, { "drawn", anyOpaque } });
    }
    return list;
}

// A dbusmenu label as a person reads it: "__" is an underscore, a single "_" marks the access key.
std::string plainLabel(const QString& label)
{
    QString plain;
    for (qsizetype i = 0; i < label.size(); ++i) {
        if (label[i] == u'_') {
            if (i + 1 < label.size() && label[i + 1] == u'_') {
                plain += u'_';
                ++i;
            }
            continue;
        }
        plain += label[i];
    }
    return plain.toStdString();
}

// One dbusmenu layout node, (ia{sv}av), with its children already parsed.
struct Item {
    int id = 0;
    QVariantMap properties;
    std::vector<Item> children;
};

// Recursive: each child is a variant wrapping another node structure.
Item readItem(const QDBusArgument& arg)
{
    Item item;
    arg.beginStructure();
    arg >> item.id >> item.properties;
    arg.beginArray();
    while (!arg.atEnd()) {
        QDBusVariant child;
        arg >> child;
        item.children.push_back(readItem(child.variant().value<QDBusArgument>()));
    }
    arg.endArray();
    arg.endStructure();
    return item;
}

// GetLayout with depth -1 returns every level, and an empty property list asks for all properties.
// The reply is (revision, layout), so the layout is the second argument.
std::optional<Item> layout(const QString& service, const QString& menuPath, int parent)
{
    const QDBusMessage reply = call(service, menuPath, kMenuInterface, QStringLiteral("GetLayout"),
        { parent, -1, QStringList() });
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2)
        return std::nullopt;
    return readItem(reply.arguments()[1].value<QDBusArgument>());
}

// Absent properties take the dbusmenu defaults: a standard type, enabled and visible. An absent
// toggle state becomes -1. The shortcut is an aas list of key chords.
json itemJson(const QString& service, const QString& menuPath, const Item& item)
{
    const QVariantMap& p = item.properties;
    json entry;
    entry["id"] = item.id;
    entry["type"] = p.value(QStringLiteral("type"), QStringLiteral("standard")).toString().toStdString();
    entry["label"] = plainLabel(p.value(QStringLiteral("label")).toString());
    entry["enabled"] = p.value(QStringLiteral("enabled"), true).toBool();
    entry["visible"] = p.value(QStringLiteral("visible"), true).toBool();
    entry["toggleType"] = p.value(QStringLiteral("toggle-type")).toString().toStdString();
    entry["toggleState"] = p.value(QStringLiteral("toggle-state"), -1).toInt();
    entry["childrenDisplay"] = p.value(QStringLiteral("children-display")).toString().toStdString();
    json shortcut = json::array();
    if (p.contains(QStringLiteral("shortcut"))) {
        const QDBusArgument arg = p.value(QStringLiteral("shortcut")).value<QDBusArgument>();
        arg.beginArray();
        while (!arg.atEnd()) {
            QStringList keys;
            arg >> keys;
            json chord = json::array();
            for (const QString& key : keys)
                chord.push_back(key.toStdString());
            shortcut.push_back(chord);
        }
        arg.endArray();
    }
    entry["shortcut"] = shortcut;
    // The submenu is read again after AboutToShow rather than taken from the children already
    // parsed, so items the app fills in on demand appear.
    if (entry["childrenDisplay"] == "submenu") {
        // As a host does when the submenu opens: ask for it to be prepared, then read it.
        call(service, menuPath, kMenuInterface, QStringLiteral("AboutToShow"), { item.id });
        json children = json::array();
        if (const auto sub = layout(service, menuPath, item.id)) {
            for (const Item& child : sub->children)
                children.push_back(itemJson(service, menuPath, child));
        }
        entry["children"] = children;
    }
    return entry;
}

// Prints one JSON object. Bool properties stay booleans and all others become strings.
int read(const QString& service)
{
    json out;
    for (const char* name : { "Category", "Id", "Title", "Status", "IconName", "ItemIsMenu" }) {
        const QVariant value = property(service, QString::fromUtf8(name));
        if (value.typeId() == QMetaType::Bool)
            out[name] = value.toBool();
        else
            out[name] = value.toString().toStdString();
    }
    out["IconPixmap"] = pixmapsJson(readPixmaps(property(service, QStringLiteral("IconPixmap")).value<QDBusArgument>()));
    {
        // ToolTip is (sa(iiay)ss). The pixmaps must be read to reach the title and text, though
        // they are not printed.
        const QDBusArgument arg = property(service, QStringLiteral("ToolTip")).value<QDBusArgument>();
        QString icon;
        QString title;
        QString text;
        arg.beginStructure();
        arg >> icon;
        const auto pixmaps = readPixmaps(arg);
        arg >> title >> text;
        arg.endStructure();
        out["ToolTip"] = { { "iconName", icon.toStdString() }, { "title", title.toStdString() },
            { "text", text.toStdString() } };
    }
    const QString menuPath = property(service, QStringLiteral("Menu")).value<QDBusObjectPath>().path();
    out["Menu"] = menuPath.toStdString();
    json menu = json::array();
    // The root is prepared with AboutToShow(0) before its layout is read, as a host does before
    // showing the menu.
    call(service, menuPath, kMenuInterface, QStringLiteral("AboutToShow"), { 0 });
    if (const auto root = layout(service, menuPath, 0)) {
        for (const Item& item : root->children)
            menu.push_back(itemJson(service, menuPath, item));
    }
    out["menu"] = menu;
    std::cout << out.dump() << std::endl;
    return 0;
}

// The id of the item labelled `label` in the menu below `parent`, opening submenus on the way
// as a host does.
std::optional<int> findItem(const QString& service, const QString& menuPath, int parent, const std::string& label)
{
    // The search is depth first, so the first item in menu order whose plain label matches wins.
    const auto node = layout(service, menuPath, parent);
    if (!node)
        return std::nullopt;
    for (const Item& item : node->children) {
        if (plainLabel(item.properties.value(QStringLiteral("label")).toString()) == label)
            return item.id;
        if (item.properties.value(QStringLiteral("children-display")).toString() == u"submenu") {
            call(service, menuPath, kMenuInterface, QStringLiteral("AboutToShow"), { item.id });
            if (const auto found = findItem(service, menuPath, item.id, label))
                return found;
        }
    }
    return std::nullopt;
}

// Sends Event(id, "clicked", variant 0, timestamp 0). Returns 0 only when a method reply comes
// back, and 1 if no item has that label.
int click(const QString& service, const QString& label)
{
    const QString menuPath = property(service, QStringLiteral("Menu")).value<QDBusObjectPath>().path();
    const auto id = findItem(service, menuPath, 0, label.toStdString());
    if (!id) {
        std::fprintf(stderr, "no item %s\n", qPrintable(label));
        return 1;
    }
    const QDBusMessage reply = call(service, menuPath, kMenuInterface, QStringLiteral("Event"),
        { *id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u });
    return reply.type() == QDBusMessage::ReplyMessage ? 0 : 1;
}

} // namespace

// Exit status 2 means there is no session bus or the usage was wrong; 1 means a failure.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "tray_host_tool: no session bus\n");
        return 2;
    }
    if (args.size() >= 2 && args[1] == u"watch") {
        Watcher watcher(!args.contains(QStringLiteral("nohost")));
        // A lambda with no captures converts to the plain function pointer that std::signal needs.
        std::signal(SIGUSR1, [](int) { hostArrived = 1; });
        QTimer hostPoll;
        // Checked every 20 ms, which is the longest delay between SIGUSR1 and the host signal.
        QObject::connect(&hostPoll, &QTimer::timeout, &app, [&watcher] {
            if (hostArrived) {
                hostArrived = 0;
                watcher.hostRegistered();
            }
        });
        hostPoll.start(20);
        // The object is registered before the name, so calls that arrive once the name is owned
        // find a handler.
        if (!bus.registerVirtualObject(QStringLiteral("/StatusNotifierWatcher"), &watcher)
            || !bus.registerService(kWatcher)) {
            std::fprintf(stderr, "tray_host_tool: cannot be the watcher\n");
            return 1;
        }
        // Declared in every watch mode but registered only when asked; it lives until exec
        // returns.
        Notifications notifications;
        if (args.contains(QStringLiteral("notifications"))
            && (!bus.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), &notifications)
                || !bus.registerService(QStringLiteral("org.freedesktop.Notifications")))) {
            std::fprintf(stderr, "tray_host_tool: cannot be the notification service\n");
            return 1;
        }
        // Printed only after every registration succeeded, so a test can wait for this line before
        // starting the app.
        std::printf("ready\n");
        std::fflush(stdout);
        return app.exec();
    }
    if (args.size() == 3 && args[1] == u"read")
        return read(args[2]);
    if (args.size() == 4 && args[1] == u"call") {
        // Activate, ContextMenu and SecondaryActivate all take x and y, sent here as 0, 0.
        const QDBusMessage reply = call(args[2], kItemPath, kItemInterface, args[3], { 0, 0 });
        return reply.type() == QDBusMessage::ReplyMessage ? 0 : 1;
    }
    if (args.size() == 4 && args[1] == u"click")
        return click(args[2], args[3]);
    std::fprintf(stderr, "usage: tray_host_tool watch [notifications] [nohost] | read SERVICE | call SERVICE METHOD | click SERVICE LABEL\n");
    return 2;
}

#include "TrayHostTool.moc"
