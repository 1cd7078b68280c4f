// The real app with a tray host on the test server (trayer, an XEmbed system tray): the tray
// item and its menu, the run summary and the statistics a run leaves behind.

#include "RunningApp.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>

// After gtest: Xlib defines macros (None, Bool) that collide with its templates.
#include "XTestClient.h"

extern char** environ;

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// trayer holding the display's system tray selection for the length of a test.
class TrayHost {
public:
    TrayHost()
    {
        const char* argv[] = { "trayer", "--edge", "top", "--align", "right", "--widthtype", "request", "--height",
            "28", "--SetDockType", "true", nullptr };
        if (posix_spawnp(&m_pid, "trayer", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
            m_pid = -1;
        Display* display = XOpenDisplay(nullptr);
        if (!display)
            return;
        const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(display));
        const Atom atom = XInternAtom(display, selection.c_str(), False);
        for (int i = 0; i < 100 && !m_ready; ++i) {
            m_ready = XGetSelectionOwner(display, atom) != 0;
            if (!m_ready)
                std::this_thread::sleep_for(50ms);
        }
        XCloseDisplay(display);
    }
    ~TrayHost()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    bool ready() const { return m_ready; }

private:
    pid_t m_pid = -1;
    bool m_ready = false;
};

bool contains(const json& list, const std::string& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

const char* const kEnglish = R"({"hasSavedSession": true, "appLanguage": "en", "countdownBehavior": "never",
    "script": "One two three four five six seven eight nine ten eleven twelve."})";

} // namespace

TEST(TrayInTheApp, TheItemShowsInTheTrayAndItsMenuOpensOnAClick)
{
    TrayHost tray;
    ASSERT_TRUE(tray.ready()) << "trayer did not take the system tray";
    for (const auto& [preferences, first, last] :
        { std::tuple { std::string(kEnglish), "Start", "Quit Tavilo" },
            std::tuple { std::string(R"({"hasSavedSession": true, "appLanguage": "zhHans"})"), "开始", "退出 澜屿" } }) {
        RunningApp app(preferences);
        const json state = app.waitFor([](const json& s) { return s["tray"]["available"] == true; }, "tray item shown");
        ASSERT_FALSE(state["tray"]["menu"].empty());
        EXPECT_EQ(state["tray"]["menu"].front(), first);
        EXPECT_EQ(state["tray"]["menu"].back(), last);
        // Ten items, the scripts, the script editor, voice follow, statistics, settings and
        // updates, Quit, and three separators: only the windows that do not exist yet are left out.
        EXPECT_EQ(state["tray"]["menu"].size(), 20u) << state["tray"]["menu"].dump();

        // The icon is the only one in the tray, at its right end.
        tavilo::XTestClient pointer;
        ASSERT_TRUE(pointer);
        const int width = DisplayWidth(pointer.display(), DefaultScreen(pointer.display()));
        pointer.click(width - 10, 14);
        app.waitFor([](const json& s) { return contains(s["windows"], "trayMenu"); }, "menu open after a click");
    }
}

TEST(TrayInTheApp, TwoChordsHeldElsewhereHeadTheMenuWithTwoWarningLines)
{
    tavilo::XTestClient holder;
    ASSERT_TRUE(holder);
    ASSERT_TRUE(holder.grab(holder.code(XK_p), holder.ctrlAlt(), true));
    ASSERT_TRUE(holder.grab(holder.code(XK_r), holder.ctrlAlt(), true));
    RunningApp app(kEnglish);
    const json state = app.waitFor([](const json& s) { return s["tray"]["menu"].size() > 3; }, "menu built");
    const json& menu = state["tray"]["menu"];
    EXPECT_EQ(menu[0], "Shortcuts unavailable (2)");
    EXPECT_EQ(menu[1], "In use by another app: Ctrl+Alt+P, Ctrl+Alt+R");
    EXPECT_EQ(menu[2], "-");
    EXPECT_EQ(menu[3], "Start");
}

TEST(TrayInTheApp, AResetAfterARunShowsTheSummaryAndRecordsTheRun)
{
    RunningApp app(kEnglish);
    app.command("startPause");
    app.waitFor([](const json& s) { return s["isRunning"] == true; }, "running");
    std::this_thread::sleep_for(4s);
    app.command("reset");
    app.waitFor([](const json& s) { return contains(s["windows"], "summary"); }, "summary shown");
    const json sessions = app.readJson(fs::path("data") / "Tavilo" / "rehearsal_stats.json");
    ASSERT_TRUE(sessions.is_array()) << sessions.dump();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_GE(sessions[0]["duration"].get<double>(), 3.5);
    EXPECT_EQ(sessions[0]["reachedEnd"], false);
    // The statistics window opens from the command line too, and lists the run.
    app.command("stats");
    app.waitFor([](const json& s) { return contains(s["windows"], "stats"); }, "statistics open");
    app.command("editor");
    app.waitFor([](const json& s) { return contains(s["windows"], "editor"); }, "script editor open");
}

TEST(TrayInTheApp, SigtermDuringARunRecordsTheRunAndSavesTheSettings)
{
    RunningApp app(kEnglish);
    app.command("speedUp");
    app.command("startPause");
    app.waitFor([](const json& s) { return s["isRunning"] == true; }, "running");
    std::this_thread::sleep_for(3s);
    const double speed = app.process->lastState()["speedPointsPerSecond"].get<double>();
    app.process->sendSignal(SIGTERM);
    EXPECT_EQ(app.process->waitForExit(20s), 0) << app.process->err();
    const json sessions = app.readJson(fs::path("data") / "Tavilo" / "rehearsal_stats.json");
    ASSERT_TRUE(sessions.is_array() && sessions.size() == 1) << sessions.dump();
    EXPECT_GE(sessions[0]["duration"].get<double>(), 2.5);
    const json preferences = app.readJson(fs::path("config") / "Tavilo" / "preferences.json");
    EXPECT_EQ(preferences["speedPointsPerSecond"].get<double>(), speed);
    EXPECT_EQ(preferences["isRunning"], true);
}
