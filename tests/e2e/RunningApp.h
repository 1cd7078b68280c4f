#pragma once

#include "AppProcess.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

// The real app started in a fresh world of its own (HOME and the XDG folders in a temporary
// folder) with the given preferences, waited for until its panel has drawn.
struct RunningApp {
    TempDir home;
    std::unique_ptr<AppProcess> process;

    explicit RunningApp(const std::string& preferences)
    {
        const std::filesystem::path file = home.path() / "config" / "Tavilo" / "preferences.json";
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << preferences;
        process = std::make_unique<AppProcess>(std::vector<std::string> {}, AppProcess::isolatedEnvironment(home.path()));
        EXPECT_TRUE(process->waitForStderr("first panel frame", std::chrono::seconds(20))) << process->err();
    }

    // The state once `predicate` holds for it; an empty object (and a test failure naming
    // `what`) when it never does.
    nlohmann::json waitFor(const std::function<bool(const nlohmann::json&)>& predicate, const std::string& what)
    {
        auto state = process->waitForState(predicate);
        EXPECT_TRUE(state) << what << "; last state: " << process->lastState().dump();
        return state.value_or(nlohmann::json::object());
    }

    // Waits until the app reports a run under way, or reports that none is.
    void expectRunning(bool running, const std::string& context = {})
    {
        waitFor([running](const nlohmann::json& s) { return s["isRunning"] == running; },
            context.empty() ? "isRunning " + std::to_string(running) : context);
    }

    // `tavilo --command NAME` from a second process, as a script would send it.
    void command(const std::string& name)
    {
        ASSERT_EQ(AppProcess::run({ "--command", name }, AppProcess::isolatedEnvironment(home.path())), 0) << name;
    }

    // A JSON file of the app's, relative to its home; null when missing or not JSON.
    nlohmann::json readJson(const std::filesystem::path& relative)
    {
        std::ifstream in(home.path() / relative);
        return in ? nlohmann::json::parse(in, nullptr, false) : nlohmann::json();
    }

    // Quits the app and reads back what it saved.
    nlohmann::json quitAndReadPreferences()
    {
        process->sendSignal(SIGTERM);
        EXPECT_EQ(process->waitForExit(std::chrono::seconds(20)), 0) << process->err();
        return readJson(std::filesystem::path("config") / "Tavilo" / "preferences.json");
    }
};
