/*
 * Puts the tray item on the session bus as a virtual object at /StatusNotifierItem, beside the
 * menu exporter at /MenuBar, and keeps it registered with whichever StatusNotifierWatcher owns
 * that name. start() registers both objects and the bus name, then follows the watcher's ownership
 * and its host signals. registerWithWatcher() and checkHost() are asynchronous; their answers are
 * dropped once m_attempt has moved on, and their outcome reaches the owner through setShown().
 * handleMessage() answers property reads from properties() and turns activation calls into the
 * openMenu handler.
 */
#include "StatusNotifierItem.h"

#include "DBusMenuExporter.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTimer>
#include <QtEndian>

#include <array>
#include <cstdio>

namespace tavilo {

namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString kItemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString kItemPath = QStringLiteral("/StatusNotifierItem");
const QString kMenuPath = QStringLiteral("/MenuBar");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// Hosts that do not read icon themes pick the image nearest their panel's size.
constexpr std::array<int, 6> kPixmapSizes { 16, 22, 24, 32, 48, 64 };

// Returned unchanged by introspect(). Its sixteen properties are the sixteen keys properties()
// returns, with matching signatures.
const char* const kIntrospection = R"xml(  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewMenu"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
)xml";

} // namespace

// Renders the bundled SVG once for each size in kPixmapSizes into a transparent square and packs
// it as the protocol's byte array: 16*16*4 = 1024 bytes at 16, and 16384 at 64.
SniPixmaps StatusNotifierItem::iconPixmaps()
{
    QSvgRenderer svg(QStringLiteral(":/icons/tavilo.svg"));
    SniPixmaps pixmaps;
    for (int size : kPixmapSizes) {
        // Drawn in premultiplied form and then converted to plain ARGB32, so that no pixel's
        // colour values are left scaled by its alpha.
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            svg.render(&painter, QRectF(0, 0, size, size));
        }
        image = image.convertToFormat(QImage::Format_ARGB32);
        // The protocol's pixels are ARGB32 in network byte order, whatever the machine's.
        QByteArray bytes(static_cast<qsizetype>(size) * size * 4, Qt::Uninitialized);
        auto* out = reinterpret_cast<uchar*>(bytes.data());
        for (int y = 0; y < size; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < size; ++x, out += 4)
                qToBigEndian<quint32>(line[x], out);
        }
        pixmaps.push_back({ size, size, bytes });
    }
    return pixmaps;
}

// The types are registered before anything can be marshalled. The pixmaps are rendered once here
// and reused for every property read.
StatusNotifierItem::StatusNotifierItem(QMenu* menu, Handlers handlers)
    : m_handlers(std::move(handlers))
    , m_menu(std::make_unique<DBusMenuExporter>(menu))
{
    registerTrayDBusTypes();
    m_pixmaps = iconPixmaps();
    m_toolTip.iconName = QStringLiteral("tavilo");
}

StatusNotifierItem::~StatusNotifierItem()
{
    if (!m_connection.isConnected())
        return;
    m_connection.unregisterObject(kItemPath);
    m_connection.unregisterObject(kMenuPath);
    if (!m_serviceName.isEmpty())
        m_connection.unregisterService(m_serviceName);
}

bool StatusNotifierItem::start()
{
    m_connection = QDBusConnection::sessionBus();
    // interface() is needed further down to ask whether the watcher's name has an owner.
    if (!m_connection.isConnected() || !m_connection.interface())
        return false;
    // One name per item, as the protocol asks; a second Tavilo never runs beside the first. It is
    // also the name Qt's own D-Bus tray icon would take, so that one could never register
    // beside ours.
    m_serviceName = QStringLiteral("org.kde.StatusNotifierItem-%1-1").arg(QCoreApplication::applicationPid());
    // The objects are registered before the name is taken, so anyone who reads the name finds both
    // paths already served.
    if (!m_connection.registerVirtualObject(kItemPath, this, QDBusConnection::SingleNode)
        || !m_menu->publish(m_connection, kMenuPath) || !m_connection.registerService(m_serviceName)) {
        std::fprintf(stderr, "tavilo: could not put the tray item on the session bus: %s\n",
            qPrintable(m_connection.lastError().message()));
        return false;
    }

    // A watcher that starts later (the panel comes up after autostart) or restarts (the panel
    // crashed) is followed, so the item always lands in whatever panel there is.
    m_watcher = new QDBusServiceWatcher(kWatcherService, m_connection, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
        [this](const QString&, const QString&, const QString& newOwner) {
            // An empty new owner means the watcher is gone. The attempt count moves on so that
            // answers still pending from it are dropped, and the owner hears the item is not
            // shown. A new owner gets a fresh registration.
            if (newOwner.isEmpty()) {
                ++m_attempt;
                m_registered = false;
                setShown(false);
            } else {
                registerWithWatcher();
            }
        });
    // A watcher with no panel behind it shows nothing (the panel has not started, or has quit
    // while the watcher runs on): the item waits there and the XEmbed icon stands in until a
    // host comes. The signals only trigger a fresh look at the watcher.
    m_hostCheck = new QTimer(this);
    // Single-shot with no delay: host signals arriving together keep restarting the timer and lead
    // to one check.
    m_hostCheck->setSingleShot(true);
    m_hostCheck->setInterval(0);
    connect(m_hostCheck, &QTimer::timeout, this, [this] {
        // Host signals before registration are ignored; a successful registration runs checkHost()
        // itself.
        if (m_registered)
            checkHost();
    });
    for (const char* name : { "StatusNotifierHostRegistered", "StatusNotifierHostUnregistered" }) {
        // The watcher's interface name equals its service name, which is why kWatcherService
        // appears twice.
        m_connection.connect(kWatcherService, kWatcherPath, kWatcherService, QString::fromUtf8(name), m_hostCheck,
            SLOT(start()));
    }
    // Read once, synchronously; later changes come through the service watcher. With no watcher
    // now, the item stays unregistered until one takes the name.
    m_watcherPresent = m_connection.interface()->isServiceRegistered(kWatcherService).value();
    if (m_watcherPresent)
        registerWithWatcher();
    return true;
}

void StatusNotifierItem::registerWithWatcher()
{
    // Each call takes a new attempt number that its reply is compared against. For example,
    // attempt 1 is pending when the watcher restarts and attempt 2 begins; when attempt 1's reply
    // arrives, it finds m_attempt == 2 and changes nothing.
    const int attempt = ++m_attempt;
    m_registered = false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        kWatcherService, kWatcherPath, kWatcherService, QStringLiteral("RegisterStatusNotifierItem"));
    call << m_serviceName;
    auto* pending = new QDBusPendingCallWatcher(m_connection.asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, attempt](QDBusPendingCallWatcher* done) {
        // deleteLater, since the watcher is still inside its finished signal.
        done->deleteLater();
        if (attempt != m_attempt)
            return;
        // A refusal reports not shown, so the owner can bring out the XEmbed icon.
        if (done->isError()) {
            std::fprintf(stderr, "tavilo: the panel's StatusNotifierWatcher refused the tray item: %s\n",
                qPrintable(done->error().message()));
            m_registered = false;
            setShown(false);
            return;
        }
        m_registered = true;
        checkHost();
    });
}

void StatusNotifierItem::checkHost()
{
    // This starts no new attempt: a host check belongs to the current registration and is dropped
    // if that registration is superseded.
    const int attempt = m_attempt;
    QDBusMessage get = QDBusMessage::createMethodCall(kWatcherService, kWatcherPath, kProperties, QStringLiteral("Get"));
    // Properties.Get takes the interface name and then the property name.
    get << kWatcherService << QStringLiteral("IsStatusNotifierHostRegistered");
    auto* pending = new QDBusPendingCallWatcher(m_connection.asyncCall(get), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, attempt](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        if (attempt != m_attempt)
            return;
        // A watcher that cannot say is taken at its word that the item shows.
        const QDBusMessage reply = done->reply();
        // Only a readable reply whose value is false gives false. A true value, an error or an
        // empty argument list all count as shown.
        const bool hosted = done->isError() || reply.arguments().isEmpty()
            || reply.arguments().front().value<QDBusVariant>().variant().toBool();
        setShown(hosted);
    });
}

void StatusNotifierItem::setShown(bool shown)
{
    m_shown = shown;
    // Told every time, not only on a change: a refusal at launch must still bring out the XEmbed icon.
    if (m_handlers.shownChanged)
        m_handlers.shownChanged(shown);
}

void StatusNotifierItem::setToolTip(const QString& title, const QString& text)
{
    // Unchanged text sends nothing. Any change sends NewToolTip, so hosts can fetch ToolTip from
    // properties() again.
    if (m_toolTip.title == title && m_toolTip.text == text)
        return;
    m_toolTip.title = title;
    m_toolTip.text = text;
    emitSignal(QStringLiteral("NewToolTip"));
}

void StatusNotifierItem::notify(
    const QString& title, const QString& message, bool warning, int timeoutMs, std::function<void()> failed)
{
    const QString service = QStringLiteral("org.freedesktop.Notifications");
    QDBusMessage call = QDBusMessage::createMethodCall(
        service, QStringLiteral("/org/freedesktop/Notifications"), service, QStringLiteral("Notify"));
    // In the notification spec's urgency levels, 1 is normal and 2 is critical; the hint must
    // travel as a byte (y).
    const QVariantMap hints { { QStringLiteral("urgency"), QVariant::fromValue(uchar(warning ? 2 : 1)) } };
    // Notify's arguments in order: app name, replaces-id 0 for a new notification, icon, summary,
    // body, no actions, hints and the timeout.
    call << QStringLiteral("Tavilo") << uint(0) << QStringLiteral("tavilo") << title << message << QStringList() << hints
         << timeoutMs;
    auto* pending = new QDBusPendingCallWatcher(m_connection.asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [failed = std::move(failed)](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        // failed runs only on an error reply; the id a successful reply carries is not kept.
        if (done->isError() && failed)
            failed();
    });
}

void StatusNotifierItem::menuChanged()
{
    m_menu->menuChanged();
}

void StatusNotifierItem::emitSignal(const QString& name, const QVariantList& arguments)
{
    // Until start() has chosen a bus name, nothing is sent.
    if (!m_connection.isConnected() || m_serviceName.isEmpty())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(kItemPath, kItemInterface, name);
    signal.setArguments(arguments);
    m_connection.send(signal);
}

// Built again on each read, so ToolTip and IconPixmap are current; every other value is fixed. The
// empty overlay and attention entries are still sent, with the types the introspection declares.
QVariantMap StatusNotifierItem::properties() const
{
    return {
        { QStringLiteral("Category"), QStringLiteral("ApplicationStatus") },
        { QStringLiteral("Id"), QStringLiteral("tavilo") },
        { QStringLiteral("Title"), QStringLiteral("Tavilo") },
        { QStringLiteral("Status"), QStringLiteral("Active") },
        { QStringLiteral("WindowId"), 0 },
        { QStringLiteral("IconThemePath"), QString() },
        { QStringLiteral("IconName"), QStringLiteral("tavilo") },
        { QStringLiteral("IconPixmap"), QVariant::fromValue(m_pixmaps) },
        { QStringLiteral("OverlayIconName"), QString() },
        { QStringLiteral("OverlayIconPixmap"), QVariant::fromValue(SniPixmaps()) },
        { QStringLiteral("AttentionIconName"), QString() },
        { QStringLiteral("AttentionIconPixmap"), QVariant::fromValue(SniPixmaps()) },
        { QStringLiteral("AttentionMovieName"), QString() },
        { QStringLiteral("ToolTip"), QVariant::fromValue(m_toolTip) },
        { QStringLiteral("ItemIsMenu"), true },
        { QStringLiteral("Menu"), QVariant::fromValue(QDBusObjectPath(kMenuPath)) },
    };
}

// Properties calls are answered here in full, and args[0], the interface they name, is not
// checked. Calls on any other interface than the item's are left unhandled.
bool StatusNotifierItem::handleMessage(const QDBusMessage& message, const QDBusConnection& connection)
{
    const QString member = message.member();
    const QVariantList args = message.arguments();
    if (message.interface() == kProperties) {
        const QVariantMap all = properties();
        if (member == u"GetAll") {
            // GetAll replies with the whole map as one a{sv}.
            connection.send(message.createReply(QVariantList { all }));
            return true;
        }
        if (member == u"Get" && args.size() == 2 && all.contains(args[1].toString())) {
            // Wrapped in QDBusVariant so the value goes out as the v that Get returns.
            connection.send(message.createReply(QVariantList { QVariant::fromValue(QDBusVariant(all.value(args[1].toString()))) }));
            return true;
        }
        // Set, and Get with an unknown name or the wrong argument count, all get UnknownProperty.
        connection.send(message.createErrorReply(
            QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"), QStringLiteral("no such property")));
        return true;
    }
    // Calls that name no interface are treated as the item's.
    if (!message.interface().isEmpty() && message.interface() != kItemInterface)
        return false;
    // All three open the same menu, and their coordinates are ignored.
    if (member == u"Activate" || member == u"SecondaryActivate" || member == u"ContextMenu") {
        connection.send(message.createReply());
        // After the reply, so the host is not kept waiting while the menu takes the pointer.
        QTimer::singleShot(0, this, [this] {
            if (m_handlers.openMenu)
                m_handlers.openMenu();
        });
        return true;
    }
    // Accepted with an empty reply and otherwise ignored, so hosts that call them get no error.
    if (member == u"Scroll" || member == u"ProvideXdgActivationToken") {
        connection.send(message.createReply());
        return true;
    }
    return false;
}

// The same XML for every path, since the item is registered as a single node.
QString StatusNotifierItem::introspect(const QString&) const
{
    return QString::fromUtf8(kIntrospection);
}

} // namespace tavilo
