// The real app on a private session bus with a StatusNotifier watcher of the tests' own
// (tray_host_tool): the item registers whenever a watcher is there, its menu and icon read
// over D-Bus as a host reads them, clicks that reach it open the menu, and the hover text
// follows a run.

#include "RunningApp.h"

#include "base/Base64.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

// After gtest: Xlib defines macros (None, Bool) that collide with its templates.
#include "XTestClient.h"

using namespace std::chrono_literals;
using nlohmann::json;

namespace {

// A child process whose standard output is read line by line.
class Child {
public:
    explicit Child(std::vector<std::string> argv)
    {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0)
            std::abort();
        std::vector<char*> args;
        for (auto& a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::execvp(args[0], args.data());
            ::_exit(127);
        }
        ::close(out[1]);
        m_fd = out[0];
    }
    ~Child() { stop(); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // The next line, or nothing when none comes within `timeout`.
    std::optional<std::string> readLine(std::chrono::milliseconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            if (const auto end = m_buffer.find('\n'); end != std::string::npos) {
                std::string line = m_buffer.substr(0, end);
                m_buffer.erase(0, end + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || m_fd < 0)
                return std::nullopt;
            pollfd fd { m_fd, POLLIN, 0 };
            if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0)
                continue;
            char chunk[512];
            const ssize_t got = ::read(m_fd, chunk, sizeof chunk);
            if (got <= 0) {
                ::close(m_fd);
                m_fd = -1;
            } else {
                m_buffer.append(chunk, static_cast<size_t>(got));
            }
        }
    }

    void signal(int number)
    {
        if (m_pid > 0)
            ::kill(m_pid, number);
    }

    void stop()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }

private:
    pid_t m_pid = -1;
    int m_fd = -1;
    std::string m_buffer;
};

// A session bus of the test's own, named in DBUS_SESSION_BUS_ADDRESS for everything the test
// starts afterwards (the app, `tavilo --command`, the watcher).
class SessionBus {
public:
    SessionBus()
        // Its complaint that it may not raise its file limit (as root in a container) is noise here.
        : m_daemon({ "sh", "-c", "exec dbus-daemon --session --nofork --print-address=1 2>/dev/null" })
    {
        const auto address = m_daemon.readLine(10s);
        if (address && !address->empty()) {
            m_address = *address;
            ::setenv("DBUS_SESSION_BUS_ADDRESS", m_address.c_str(), 1);
        }
    }
    ~SessionBus() { ::unsetenv("DBUS_SESSION_BUS_ADDRESS"); }
    bool ready() const { return !m_address.empty(); }

private:
    Child m_daemon;
    std::string m_address;
};

// org.kde.StatusNotifierWatcher with a host, as a panel provides it.
class Watcher {
public:
    // `options`: "notifications" makes it the desktop's notification service too, "nohost" a
    // watcher whose panel has not come yet (see hostArrives()).
    explicit Watcher(std::vector<std::string> options = {})
        : m_tool([&] {
            std::vector<std::string> argv { TAVILO_TRAY_HOST_TOOL, "watch" };
            argv.insert(argv.end(), options.begin(), options.end());
            return argv;
        }())
    {
        m_ready = m_tool.readLine(10s) == "ready";
        m_startedAt = std::chrono::steady_clock::now();
    }
    bool ready() const { return m_ready; }
    // The service name of the next item that registers.
    std::optional<std::string> nextRegistration(std::chrono::milliseconds timeout)
    {
        return next("registered ", timeout);
    }
    // The summary of the next notification shown.
    std::optional<std::string> nextNotification(std::chrono::milliseconds timeout)
    {
        return next("notification ", timeout);
    }
    // Whether the item announces the change `name` (a signal a host listens to) in time.
    bool announces(const std::string& name, std::chrono::milliseconds timeout)
    {
        for (;;) {
            const auto signal = next("signal ", timeout);
            if (!signal)
                return false;
            if (*signal == name)
                return true;
        }
    }
    std::chrono::steady_clock::time_point startedAt() const { return m_startedAt; }
    // The panel comes up behind the watcher and registers its host.
    void hostArrives() { m_tool.signal(SIGUSR1); }
    void stop() { m_tool.stop(); }

private:
    // What follows `prefix` on the next line that starts with it; lines of other kinds are passed over.
    std::optional<std::string> next(const std::string& prefix, std::chrono::milliseconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            const auto line = m_tool.readLine(std::max(left, std::chrono::milliseconds(0)));
            if (!line)
                return std::nullopt;
            if (line->rfind(prefix, 0) == 0)
                return line->substr(prefix.size());
        }
    }

    Child m_tool;
    bool m_ready = false;
    std::chrono::steady_clock::time_point m_startedAt;
};

// What the host reads from the item (see tray_host_tool read).
json readItem(const std::string& service)
{
    Child tool({ TAVILO_TRAY_HOST_TOOL, "read", service });
    const auto line = tool.readLine(10s);
    return line ? json::parse(*line, nullptr, false) : json();
}

int hostTool(const std::vector<std::string>& arguments)
{
    std::string command = TAVILO_TRAY_HOST_TOOL;
    for (const auto& a : arguments)
        command += " '" + a + "'";
    return std::system(command.c_str());
}

// The menu's top-level lines the way the state report lists them.
json lines(const json& menu)
{
    json list = json::array();
    for (const json& item : menu)
        list.push_back(item["type"] == "separator" ? std::string("-") : item["label"].get<std::string>());
    return list;
}

bool contains(const json& list, const std::string& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

// A screenshot of the whole screen for a person to look at, when TAVILO_SHOTS_DIR names a folder.
void screenshot(const std::string& name)
{
    const char* dir = std::getenv("TAVILO_SHOTS_DIR");
    if (!dir)
        return;
    const std::string command = "import -window root '" + std::string(dir) + "/" + name + ".png'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

const char* const kEnglish = R"({"hasSavedSession": true, "appLanguage": "en", "countdownBehavior": "never", "privacyModeEnabled": false,
    "script": "Quarterly review\nOne two three four five six seven eight nine ten."})";
const char* const kChinese = R"({"hasSavedSession": true, "appLanguage": "zhHans", "countdownBehavior": "never", "privacyModeEnabled": false,
    "script": "季度回顾\n一二三四五六七八九十。"})";

// Asks the shown top-level window titled `title` to close, as a window manager's close button
// does (WM_DELETE_WINDOW); false when there is no such window.
bool closeLikeAWindowManager(const std::string& title)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    Window root = DefaultRootWindow(display);
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    bool sent = false;
    if (XQueryTree(display, root, &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count && !sent; ++i) {
            XWindowAttributes attributes;
            char* name = nullptr;
            if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable)
                continue;
            if (XFetchName(display, children[i], &name) && name) {
                if (title == name) {
                    XEvent event {};
                    event.xclient.type = ClientMessage;
                    event.xclient.window = children[i];
                    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
                    event.xclient.format = 32;
                    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
                    event.xclient.data.l[1] = CurrentTime;
                    sent = XSendEvent(display, children[i], False, NoEventMask, &event) != 0;
                }
                XFree(name);
            }
        }
        if (children)
            XFree(children);
    }
    XCloseDisplay(display);
    return sent;
}

// The tray icons embedded in an XEmbed system tray: windows that carry _XEMBED_INFO inside
// another client's window. (Qt puts the property on each of its windows, so the top-level ones,
// the panels and menus, are not counted; there is no window manager to reparent them.)
int xembedIcons(Display* display, Window window, Atom info, int depth = 0)
{
    int found = 0;
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, info, 0, 2, False, AnyPropertyType, &type, &format, &items, &after, &data)
            == Success
        && type != 0 && depth >= 2)
        ++found;
    if (data)
        XFree(data);
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count; ++i)
            found += xembedIcons(display, children[i], info, depth + 1);
        if (children)
            XFree(children);
    }
    return found;
}

int xembedIcons()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return -1;
    const int found = xembedIcons(display, DefaultRootWindow(display), XInternAtom(display, "_XEMBED_INFO", False));
    XCloseDisplay(display);
    return found;
}

// trayer, an XEmbed system tray, holding the screen's tray selection.
bool startXEmbedTray(std::optional<Child>& tray)
{
    tray.emplace(std::vector<std::string> { "trayer", "--edge", "top", "--align", "right", "--widthtype", "request",
        "--height", "28", "--SetDockType", "true" });
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const Atom selection = XInternAtom(display, "_NET_SYSTEM_TRAY_S0", False);
    bool owned = false;
    for (int i = 0; i < 100 && !owned; ++i) {
        owned = XGetSelectionOwner(display, selection) != 0;
        if (!owned)
            std::this_thread::sleep_for(50ms);
    }
    XCloseDisplay(display);
    return owned;
}

bool onStatusNotifier(const json& state)
{
    return state["tray"]["protocol"] == "statusNotifier" && state["tray"]["available"] == true;
}

// A session bus with a watcher on it first, then the app, registered with the watcher.
struct TrayOnABus {
    SessionBus bus;
    Watcher watcher;
    std::optional<RunningApp> app;
    std::string service; // the item's, once registered

    testing::AssertionResult start(const std::string& preferences)
    {
        if (!bus.ready())
            return testing::AssertionFailure() << "no session bus";
        if (!watcher.ready())
            return testing::AssertionFailure() << "no watcher";
        app.emplace(preferences);
        const auto registered = watcher.nextRegistration(10s);
        if (!registered)
            return testing::AssertionFailure() << "the item did not register: " << app->process->err();
        service = *registered;
        return testing::AssertionSuccess();
    }
};

} // namespace

TEST(StatusNotifierTray, TheItemWithItsIconAndMenuReachesAWatcherThatWasThereFirstInBothLanguages)
{
    for (const auto& [preferences, tipText] :
        { std::pair { kEnglish, "Quarterly review · Ready" }, std::pair { kChinese, "季度回顾 · 就绪" } }) {
        TrayOnABus tray;
        ASSERT_TRUE(tray.start(preferences));
        RunningApp& app = *tray.app;
        const std::string& service = tray.service;
        const json state = app.waitFor(onStatusNotifier, "on the StatusNotifier tray");

        const json item = readItem(service);
        ASSERT_TRUE(item.is_object()) << item.dump();
        EXPECT_EQ(item["IconName"], "tavilo");
        EXPECT_EQ(item["Id"], "tavilo");
        EXPECT_EQ(item["Status"], "Active");
        EXPECT_EQ(item["ItemIsMenu"], true);
        json sizes = json::array();
        for (const json& pixmap : item["IconPixmap"]) {
            sizes.push_back(pixmap["width"]);
            EXPECT_EQ(pixmap["width"], pixmap["height"]);
            EXPECT_TRUE(pixmap["complete"]) << pixmap.dump();
            EXPECT_TRUE(pixmap["drawn"]) << pixmap.dump();
        }
        EXPECT_EQ(sizes, json::parse("[16, 22, 24, 32, 48, 64]"));
        EXPECT_EQ(item["ToolTip"]["title"], "澜屿 Tavilo");
        EXPECT_EQ(item["ToolTip"]["text"], tipText);

        // The menu a host shows is the menu of the XEmbed icon, line for line.
        const json& menu = item["menu"];
        EXPECT_EQ(lines(menu), state["tray"]["menu"]);
        ASSERT_GE(menu.size(), 19u);
        // Check marks and the scripts submenu come across as such.
        const json& privacy = menu[3];
        EXPECT_EQ(privacy["toggleType"], "checkmark");
        EXPECT_EQ(privacy["toggleState"], 0);
        const json& overlay = menu[4];
        EXPECT_EQ(overlay["toggleType"], "checkmark");
        EXPECT_EQ(overlay["toggleState"], 1);
        EXPECT_EQ(menu[0]["toggleType"], "");
        // The chord beside an item, in the names hosts read.
        EXPECT_EQ(menu[0]["shortcut"], json::parse(R"([["Control", "Alt", "P"]])"));
        EXPECT_EQ(menu.back()["shortcut"], json::parse(R"([["Control", "Q"]])"));
        EXPECT_EQ(menu[5]["shortcut"], json::array());
        const json& scripts = menu[11];
        EXPECT_EQ(scripts["childrenDisplay"], "submenu");
        ASSERT_TRUE(scripts["children"].is_array() && !scripts["children"].empty()) << scripts.dump();
        // An empty library: one disabled line, then the script editor.
        EXPECT_EQ(scripts["children"][0]["enabled"], false);
        EXPECT_EQ(scripts["children"].back()["type"], "standard");
        // Opening the submenu again, as a host does each time, keeps its items as they were.
        EXPECT_EQ(readItem(service)["menu"][11]["children"], scripts["children"]);
    }
}

TEST(StatusNotifierTray, AWatcherThatStartsLaterOrRestartsGetsTheItemWithinTwoSeconds)
{
    SessionBus bus;
    ASSERT_TRUE(bus.ready());
    std::optional<Child> tray;
    ASSERT_TRUE(startXEmbedTray(tray)) << "trayer did not take the system tray";
    RunningApp app(kEnglish);
    const auto onXEmbed = [](const json& s) { return s["tray"]["protocol"] == "xembed" && s["tray"]["available"] == true; };
    // No watcher yet: the icon is in the XEmbed tray.
    app.waitFor(onXEmbed, "on XEmbed without a watcher");
    EXPECT_EQ(xembedIcons(), 1);

    for (int round = 0; round < 2; ++round) {
        Watcher watcher;
        ASSERT_TRUE(watcher.ready());
        const auto service = watcher.nextRegistration(2s);
        ASSERT_TRUE(service) << "round " << round << ": no registration within two seconds";
        EXPECT_LT(std::chrono::steady_clock::now() - watcher.startedAt(), 2s);
        app.waitFor(onStatusNotifier, "on the StatusNotifier tray");
        // Never an icon in both trays.
        for (int i = 0; i < 20 && xembedIcons() != 0; ++i)
            std::this_thread::sleep_for(50ms);
        EXPECT_EQ(xembedIcons(), 0) << "round " << round;
        // The watcher goes away, as when the panel crashes: back to XEmbed until it is back.
        watcher.stop();
        app.waitFor(onXEmbed, "back on XEmbed");
        for (int i = 0; i < 20 && xembedIcons() != 1; ++i)
            std::this_thread::sleep_for(50ms);
        EXPECT_EQ(xembedIcons(), 1) << "round " << round;
    }
}

TEST(StatusNotifierTray, AWatcherWithNoPanelBehindItLeavesTheIconInTheXEmbedTrayUntilAPanelComes)
{
    SessionBus bus;
    ASSERT_TRUE(bus.ready());
    std::optional<Child> tray;
    ASSERT_TRUE(startXEmbedTray(tray)) << "trayer did not take the system tray";
    Watcher watcher({ "nohost" });
    ASSERT_TRUE(watcher.ready());
    RunningApp app(kEnglish);
    ASSERT_TRUE(watcher.nextRegistration(10s));
    app.waitFor([](const json& s) { return s["tray"]["protocol"] == "xembed" && s["tray"]["available"] == true; },
        "in the XEmbed tray while no panel shows StatusNotifier items");
    EXPECT_EQ(xembedIcons(), 1);

    watcher.hostArrives();
    app.waitFor(onStatusNotifier, "on the StatusNotifier tray once a panel is there");
    for (int i = 0; i < 20 && xembedIcons() != 0; ++i)
        std::this_thread::sleep_for(50ms);
    EXPECT_EQ(xembedIcons(), 0);
}

TEST(StatusNotifierTray, ActivateAndContextMenuOpenTheMenuAndAMenuClickStartsTheRun)
{
    TrayOnABus tray;
    ASSERT_TRUE(tray.start(kEnglish));
    RunningApp& app = *tray.app;
    const std::string& service = tray.service;
    app.waitFor(onStatusNotifier, "on the StatusNotifier tray");

    tavilo::XTestClient keyboard;
    ASSERT_TRUE(keyboard);
    for (const char* method : { "Activate", "ContextMenu" }) {
        ASSERT_EQ(hostTool({ "call", service, method }), 0) << method;
        app.waitFor([](const json& s) { return contains(s["windows"], "trayMenu"); },
            std::string("menu open after ") + method);
        screenshot(std::string("tray-menu-") + method);
        keyboard.tapCode(keyboard.code(XK_Escape), false);
        app.waitFor([](const json& s) { return !contains(s["windows"], "trayMenu"); }, "menu closed");
    }

    // A host's click on an item does what choosing it does.
    ASSERT_EQ(hostTool({ "click", service, "Start" }), 0);
    app.expectRunning(true, "running after a click on Start over D-Bus");
}

TEST(StatusNotifierTray, TheHoverTextAndTheMenuFollowARun)
{
    TrayOnABus tray;
    ASSERT_TRUE(tray.start(kEnglish));
    RunningApp& app = *tray.app;
    const std::string& service = tray.service;
    app.waitFor(onStatusNotifier, "on the StatusNotifier tray");

    // Waits until the host reads a hover text for which `predicate` holds; returns it.
    const auto waitForItem = [&](const std::function<bool(const json&)>& predicate, const std::string& what) {
        json item;
        for (int i = 0; i < 100; ++i) {
            item = readItem(service);
            if (item.is_object() && predicate(item))
                return item;
            std::this_thread::sleep_for(100ms);
        }
        ADD_FAILURE() << what << "; last read: " << item.dump();
        return item;
    };
    waitForItem([](const json& i) { return i["ToolTip"]["text"] == "Quarterly review · Ready"; }, "ready");

    app.command("startPause");
    app.expectRunning(true);
    // Hosts are told, so they need not ask again: Start became Pause, and the hover text moved.
    EXPECT_TRUE(tray.watcher.announces("ItemsPropertiesUpdated", 5s));
    EXPECT_TRUE(tray.watcher.announces("NewToolTip", 5s));
    // The run timer moves on in the hover text.
    const json running = waitForItem(
        [](const json& i) {
            const std::string text = i["ToolTip"]["text"];
            return text.rfind("Quarterly review · Running · 0:0", 0) == 0 && text != "Quarterly review · Running · 0:00";
        },
        "a second or more into the run");
    EXPECT_EQ(running["menu"][0]["label"], "Pause");

    app.command("startPause");
    app.expectRunning(false);
    const json paused = waitForItem(
        [](const json& i) {
            const std::string text = i["ToolTip"]["text"];
            return text.rfind("Quarterly review · Paused · 0:0", 0) == 0;
        },
        "paused");
    EXPECT_EQ(paused["menu"][0]["label"], "Start");
}

TEST(StatusNotifierTray, APanelTheWindowManagerClosedComesBackWithOneMenuChoice)
{
    TrayOnABus tray;
    ASSERT_TRUE(tray.start(R"({"hasSavedSession": true, "appLanguage": "en", "displayMode": "floating"})"));
    RunningApp& app = *tray.app;
    const std::string& service = tray.service;
    app.waitFor([](const json& s) { return onStatusNotifier(s) && s["panels"]["floating"]["visible"] == true; },
        "the floating panel shown");

    ASSERT_TRUE(closeLikeAWindowManager("Tavilo"));
    app.waitFor([](const json& s) { return s["isOverlayVisible"] == false && s["panels"]["floating"]["visible"] == false; },
        "the panel switched off by the close");
    const json item = readItem(service);
    ASSERT_TRUE(item.is_object());
    EXPECT_EQ(item["menu"][4]["label"], "Show Overlay");
    EXPECT_EQ(item["menu"][4]["toggleState"], 0);

    ASSERT_EQ(hostTool({ "click", service, "Show Overlay" }), 0);
    app.waitFor([](const json& s) { return s["isOverlayVisible"] == true && s["panels"]["floating"]["visible"] == true; },
        "the panel back after one choice");
}

TEST(StatusNotifierTray, ASaveThatFailsIsADesktopNotificationOrElseAWindow)
{
    // A full disk under the settings: mounting a small one needs root.
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    for (const bool withService : { true, false }) {
        SessionBus bus;
        ASSERT_TRUE(bus.ready());
        Watcher watcher(withService ? std::vector<std::string> { "notifications" } : std::vector<std::string> {});
        ASSERT_TRUE(watcher.ready());
        TempDir home;
        const std::filesystem::path config = home.path() / "config";
        std::filesystem::create_directories(config);
        if (::mount("tmpfs", config.c_str(), "tmpfs", 0, "size=256k") != 0)
            GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
        struct Unmount {
            std::filesystem::path path;
            ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
        } unmount { config };
        std::filesystem::create_directories(config / "Tavilo");
        std::ofstream(config / "Tavilo" / "preferences.json") << R"({"hasSavedSession": true, "appLanguage": "en"})";
        const auto env = AppProcess::isolatedEnvironment(home.path());
        AppProcess app({}, env);
        ASSERT_TRUE(app.waitForStderr("first panel frame", 20s)) << app.err();
        ASSERT_TRUE(watcher.nextRegistration(10s));
        ASSERT_TRUE(app.waitForState(onStatusNotifier)) << app.lastState().dump();
        {
            std::ofstream filler(config / "filler", std::ios::binary);
            const std::string block(4096, 'x');
            while (filler.write(block.data(), static_cast<std::streamsize>(block.size())))
                ;
        }
        ASSERT_EQ(AppProcess::run({ "--command", "speedUp" }, env), 0);
        if (withService) {
            EXPECT_EQ(watcher.nextNotification(10s), "Cannot Save");
            const auto state = app.waitForState([](const json& s) { return s["storage"]["preferences"]["condition"] == "saveFailing"; });
            ASSERT_TRUE(state);
            EXPECT_FALSE(contains((*state)["windows"], "storageNotice"));
        } else {
            EXPECT_TRUE(app.waitForState([](const json& s) { return contains(s["windows"], "storageNotice"); }))
                << app.lastState().dump();
        }
        app.sendSignal(SIGTERM);
        app.waitForExit(20s);
    }
}

TEST(StatusNotifierTray, TheScriptsSubmenuListsTheLibraryWithTheActiveScriptCheckedAndTitlesAsWritten)
{
    const char* const ids[] = { "0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0", "1B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0" };
    const char* const titles[] = { "Q&A", "snake_case notes" };
    json library = json::array();
    for (int i = 0; i < 2; ++i)
        library.push_back({ { "id", ids[i] }, { "title", titles[i] }, { "content", std::string(titles[i]) + " text" },
            { "updatedAt", 800000000.0 + i } });
    const json preferences { { "hasSavedSession", true }, { "appLanguage", "en" }, { "script", "snake_case notes text" },
        { "activeScriptID", ids[1] },
        { "scriptLibraryV1", { { "data", tavilo::base64Encode(tavilo::bytesFromString(library.dump())) } } } };

    TrayOnABus tray;
    ASSERT_TRUE(tray.start(preferences.dump()));
    RunningApp& app = *tray.app;
    const std::string& service = tray.service;
    app.waitFor(onStatusNotifier, "on the StatusNotifier tray");

    const json item = readItem(service);
    ASSERT_TRUE(item.is_object());
    // The hover text names the library's title of the active script.
    EXPECT_EQ(item["ToolTip"]["text"], "snake_case notes · Ready");
    const json& scripts = item["menu"][11]["children"];
    ASSERT_EQ(scripts.size(), 4u) << scripts.dump();
    EXPECT_EQ(scripts[0]["label"], "Q&A");
    EXPECT_EQ(scripts[0]["toggleState"], 0);
    EXPECT_EQ(scripts[1]["label"], "snake_case notes");
    EXPECT_EQ(scripts[1]["toggleState"], 1);
    EXPECT_EQ(scripts[2]["type"], "separator");
    EXPECT_EQ(scripts[3]["label"], "Script Editor…");

    // Choosing the other script in the host's submenu makes it the active one.
    ASSERT_EQ(hostTool({ "click", service, "Q&A" }), 0);
    for (int i = 0; i < 50; ++i) {
        const json now = readItem(service);
        if (now.is_object() && now["ToolTip"]["text"] == "Q&A · Ready") {
            EXPECT_EQ(now["menu"][11]["children"][0]["toggleState"], 1);
            EXPECT_EQ(now["menu"][11]["children"][1]["toggleState"], 0);
            return;
        }
        std::this_thread::sleep_for(100ms);
    }
    ADD_FAILURE() << "Q&A did not become the active script: " << readItem(service).dump();
}
