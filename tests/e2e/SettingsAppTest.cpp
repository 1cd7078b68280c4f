// The settings window of the real app: `tavilo --command settings` opens it (with or without a
// tray), the state report lists it, and the tray menu offers it.

#include "RunningApp.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>

using nlohmann::json;

namespace {

bool contains(const json& list, const std::string& item)
{
    return list.is_array() && std::find(list.begin(), list.end(), item) != list.end();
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
