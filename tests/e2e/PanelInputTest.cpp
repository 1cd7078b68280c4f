// The real panel under the pointer while another application has the keyboard: its buttons
// never take the focus, and a right click pastes the clipboard.

#include "AppProcess.h"
#include "TempDir.h"

#include "desktop/PanelControls.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <X11/Xlib.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// An ordinary window of another application, holding the keyboard focus.
class FocusedWindow {
public:
    FocusedWindow()
    {
        m_display = XOpenDisplay(nullptr);
        if (!m_display)
            return;
        m_window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 300, 300, 400, 200, 0, 0, 0xFFFFFF);
        XMapWindow(m_display, m_window);
        XSync(m_display, False);
        XSetInputFocus(m_display, m_window, RevertToParent, CurrentTime);
        XSync(m_display, False);
    }
    ~FocusedWindow()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    FocusedWindow(const FocusedWindow&) = delete;
    FocusedWindow& operator=(const FocusedWindow&) = delete;

    bool hasFocus() const
    {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(m_display, &focus, &revert);
        return focus == m_window;
    }
    bool ok() const { return m_display && m_window; }

private:
    Display* m_display = nullptr;
    Window m_window = 0;
};

int run(const std::string& command)
{
    return std::system(command.c_str());
}

} // namespace

TEST(PanelInput, AButtonLeavesTheFocusWhereItWasAndARightClickPastes)
{
    TempDir home;
    fs::create_directories(home.path() / "config" / "Tavilo");
    std::ofstream(home.path() / "config" / "Tavilo" / "preferences.json")
        << R"({"hasSavedSession": true, "script": "old", "appLanguage": "en", "countdownBehavior": "never"})";
    const auto env = AppProcess::isolatedEnvironment(home.path());
    FocusedWindow other;
    ASSERT_TRUE(other.ok());
    AppProcess app({}, env);
    const auto shown = app.waitForState([](const json& s) { return s["panels"]["notch"]["visible"] == true; });
    ASSERT_TRUE(shown) << app.err() << app.lastState().dump();
    ASSERT_TRUE(other.hasFocus());

    // The speed-down button: third of the right group, at the right end of the bar.
    const json frame = (*shown)["panels"]["notch"]["frame"];
    using M = tavilo::PanelControlsMetrics;
    const int barRight = frame["x"].get<int>() + frame["width"].get<int>() - static_cast<int>(M::barInsetX);
    const int x = barRight - static_cast<int>(M::groupWidth(6) - M::buttonX(2) - M::button / 2);
    const int y = static_cast<int>(M::barInsetTop + M::groupPaddingY + M::button / 2);
    ASSERT_EQ(run("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1"), 0);
    ASSERT_TRUE(app.waitForState([](const json& s) { return s["speedPointsPerSecond"] == 75.0; }))
        << app.lastState().dump();
    EXPECT_TRUE(other.hasFocus());

    // xclip serves the clipboard in the background, with its output closed so that it does not
    // hold the test's; it ends when the test does.
    ASSERT_EQ(run("printf 'A brand new pasted script' | xclip -selection clipboard >/dev/null 2>&1"), 0);
    const int middleX = frame["x"].get<int>() + frame["width"].get<int>() / 2;
    const int textY = frame["y"].get<int>() + frame["height"].get<int>() - 30;
    ASSERT_EQ(run("xdotool mousemove " + std::to_string(middleX) + " " + std::to_string(textY) + " click 3"), 0);
    // The menu's first item is Paste.
    ASSERT_TRUE(app.waitForState([](const json&) { return true; }));
    ASSERT_EQ(run("xdotool sleep 0.3 key Down key Return"), 0);
    EXPECT_TRUE(app.waitForState([](const json& s) { return s["scriptCharacters"] == 25; })) << app.lastState().dump();
    run("pkill -f 'xclip -selection clipboard'");
}

TEST(PanelInput, TheFloatingPanelKeepsAMovedAndResizedFrameAcrossARestart)
{
    TempDir home;
    fs::create_directories(home.path() / "config" / "Tavilo");
    std::ofstream(home.path() / "config" / "Tavilo" / "preferences.json")
        << R"({"hasSavedSession": true, "script": "Words to read.", "displayMode": "floating"})";
    const auto env = AppProcess::isolatedEnvironment(home.path());
    auto floatingShown = [](const json& s) { return s["panels"]["floating"]["visible"] == true; };
    const json moved = json::parse(R"({"x": 100, "y": 120, "width": 800, "height": 400})");
    {
        AppProcess app({}, env);
        ASSERT_TRUE(app.waitForState(floatingShown)) << app.err() << app.lastState().dump();
        // As a window manager would when the user drags and resizes it.
        ASSERT_EQ(run("xdotool search --onlyvisible --name '^Tavilo$' windowmove 100 120 windowsize 800 400"), 0);
        ASSERT_TRUE(app.waitForState([&](const json& s) { return s["panels"]["floating"]["frame"] == moved; }))
            << app.lastState().dump();
        app.sendSignal(SIGTERM);
        ASSERT_EQ(app.waitForExit(20s), 0) << app.err();
    }
    AppProcess again({}, env);
    const auto state = again.waitForState(floatingShown);
    ASSERT_TRUE(state) << again.err() << again.lastState().dump();
    EXPECT_EQ((*state)["panels"]["floating"]["frame"], moved);
}
