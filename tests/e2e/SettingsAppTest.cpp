// The settings window of the real app: `tavilo --command settings` opens it (with or without a
// tray), the state report lists it, and the tray menu offers it. Driven from the keyboard as a
// person would: a change shows on the panel at once, relabels everything, and outlives a restart.

#include "RunningApp.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QImage>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

bool contains(const json& list, const std::string& item)
{
    return list.is_array() && std::find(list.begin(), list.end(), item) != list.end();
}

// The keyboard goes to the settings window (found by its title), then the keys are typed;
// xdotool goes through XTest, so the X server delivers them as from a keyboard.
void typeIntoSettings(const std::string& title, const std::string& keys)
{
    const std::string focus = "xdotool search --sync --limit 1 --name '" + title + "' windowfocus --sync";
    ASSERT_EQ(std::system(focus.c_str()), 0) << title;
    ASSERT_EQ(std::system(("xdotool key --delay 60 " + keys).c_str()), 0) << keys;
}

bool windowTitled(const std::string& title)
{
    return std::system(("xdotool search --name '^" + title + "$' >/dev/null").c_str()) == 0;
}

// The panel as it draws now, through the running app.
QImage panelPicture(const TempDir& home, const std::string& name)
{
    const fs::path file = home.path() / name;
    std::string out, err;
    EXPECT_EQ(AppProcess::run({ "--screenshot", file.string() }, AppProcess::isolatedEnvironment(home.path()), &out, &err), 0)
        << err;
    return QImage(QString::fromStdString(file.string()));
}

// Height in pixels of the first line of lit text below the panel's buttons.
int firstLineHeight(const QImage& panel)
{
    const int top = panel.height() * 50 / 150;
    int first = -1;
    for (int y = top; y < panel.height(); ++y) {
        bool lit = false;
        for (int x = 0; x < panel.width() && !lit; ++x)
            lit = qGray(panel.pixel(x, y)) > 128;
        if (lit && first < 0)
            first = y;
        if (!lit && first >= 0)
            return y - first;
    }
    return first < 0 ? 0 : panel.height() - first;
}

json launchAndWait(std::optional<AppProcess>& app, const TempDir& home)
{
    app.emplace(std::vector<std::string> {}, AppProcess::isolatedEnvironment(home.path()));
    const auto state = app->waitForState([](const json& s) { return s["panels"]["notch"]["visible"] == true; });
    EXPECT_TRUE(state) << app->err();
    return state.value_or(json::object());
}

void quit(std::optional<AppProcess>& app)
{
    app->sendSignal(SIGTERM);
    EXPECT_EQ(app->waitForExit(20s), 0) << app->err();
    app.reset();
}

void writePreferences(const TempDir& home, const std::string& preferences)
{
    const fs::path file = home.path() / "config" / "Tavilo" / "preferences.json";
    fs::create_directories(file.parent_path());
    std::ofstream(file) << preferences;
}

} // namespace

TEST(SettingsAppTest, TheCommandOpensTheSettingsWindow)
{
    RunningApp app(R"({"hasSavedSession": true, "appLanguage": "en"})");
    const json before = app.waitFor([](const json& s) { return s.contains("windows"); }, "a state report");
    EXPECT_FALSE(contains(before["windows"], "settings"));
    EXPECT_TRUE(contains(before["tray"]["menu"], "Settings…")) << before["tray"].dump();

    app.command("settings");
    app.waitFor([](const json& s) { return contains(s["windows"], "settings"); }, "settings open");
    // Asked again, the kept window comes to the front: still one, still open.
    app.command("settings");
    const json again = app.waitFor([](const json& s) { return contains(s["windows"], "settings"); }, "settings open");
    EXPECT_EQ(std::count(again["windows"].begin(), again["windows"].end(), "settings"), 1);
}

TEST(SettingsAppTest, TheFontSliderGrowsThePanelTextAndTheValueOutlivesARestart)
{
    TempDir home;
    writePreferences(home, R"({"hasSavedSession": true, "appLanguage": "en", "countdownBehavior": "never",
        "fontSize": 20.0, "script": "Good morning, everyone. Thank you for coming today."})");
    std::optional<AppProcess> app;
    launchAndWait(app, home);
    const QImage before = panelPicture(home, "before.png");

    ASSERT_EQ(AppProcess::run({ "--command", "settings" }, AppProcess::isolatedEnvironment(home.path())), 0);
    ASSERT_TRUE(app->waitForState([](const json& s) { return contains(s["windows"], "settings"); }));
    // The sidebar has the keyboard: Down to Appearance, Tab to the font size, eight steps right.
    typeIntoSettings("Tavilo Settings", "Down Tab Right Right Right Right Right Right Right Right");
    ASSERT_TRUE(app->waitForState([](const json& s) { return s["fontSize"] == 28.0; })) << app->lastState().dump();
    const QImage after = panelPicture(home, "after.png");

    ASSERT_FALSE(before.isNull());
    ASSERT_FALSE(after.isNull());
    const int small = firstLineHeight(before), large = firstLineHeight(after);
    std::printf("first line of the panel's text: %d px at 20 pt, %d px at 28 pt\n", small, large);
    EXPECT_GT(small, 0);
    EXPECT_GE(large, small * 1.25);

    quit(app);
    launchAndWait(app, home);
    EXPECT_EQ(app->lastState()["fontSize"], 28.0);
    EXPECT_EQ(firstLineHeight(panelPicture(home, "restarted.png")), large);
    quit(app);
}

TEST(SettingsAppTest, SwitchingTheLanguageRelabelsTheWindowTheTrayAndThePanel)
{
    TempDir home;
    // No script: the panel shows its hint, in the interface's language.
    writePreferences(home, R"({"hasSavedSession": true, "appLanguage": "zhHans", "script": ""})");
    std::optional<AppProcess> app;
    json state = launchAndWait(app, home);
    EXPECT_TRUE(contains(state["tray"]["menu"], "设置…")) << state["tray"].dump();
    const QImage chinesePanel = panelPicture(home, "zh.png");

    ASSERT_EQ(AppProcess::run({ "--command", "settings" }, AppProcess::isolatedEnvironment(home.path())), 0);
    ASSERT_TRUE(app->waitForState([](const json& s) { return contains(s["windows"], "settings"); }));
    EXPECT_TRUE(windowTitled("澜屿 · 设置"));
    // Tab from the sidebar to the language's first segment (简体中文), Right to English.
    typeIntoSettings("澜屿 · 设置", "Tab Right");
    const auto english = app->waitForState([](const json& s) { return contains(s["tray"]["menu"], "Settings…"); });
    ASSERT_TRUE(english) << app->lastState().dump();
    EXPECT_TRUE(windowTitled("Tavilo Settings"));
    EXPECT_FALSE(windowTitled("澜屿 · 设置"));
    const QImage englishPanel = panelPicture(home, "en.png");
    ASSERT_EQ(chinesePanel.size(), englishPanel.size());
    EXPECT_NE(chinesePanel, englishPanel) << "the panel's hint did not change";

    quit(app);
    state = launchAndWait(app, home);
    EXPECT_TRUE(contains(state["tray"]["menu"], "Settings…")) << state["tray"].dump();
    EXPECT_EQ(panelPicture(home, "restarted.png"), englishPanel);
    quit(app);
}
