#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Runs the real tavilo binary as a child process with its own XDG home, capturing its output.
class AppProcess {
public:
    // Environment for a fresh world below `home`: HOME and the XDG folders point inside it,
    // everything else (DISPLAY in particular) comes from the test's environment.
    static std::map<std::string, std::string> isolatedEnvironment(const std::filesystem::path& home);

    AppProcess(std::vector<std::string> arguments, std::map<std::string, std::string> environment);
    ~AppProcess();
    AppProcess(const AppProcess&) = delete;
    AppProcess& operator=(const AppProcess&) = delete;

    // Waits until standard error holds `text`; false on timeout or exit.
    bool waitForStderr(const std::string& text, std::chrono::milliseconds timeout);
    // Asks the app for its state the way a script would, with `tavilo --command state`, until
    // `predicate` holds for the reported object, and returns that state. Nothing when the app
    // exits or the timeout passes first; lastState() then tells what it last reported.
    std::optional<nlohmann::json> waitForState(const std::function<bool(const nlohmann::json&)>& predicate,
        std::chrono::milliseconds timeout = std::chrono::seconds(20));
    const nlohmann::json& lastState() const { return m_lastState; }
    void sendSignal(int signal);
    // The exit status, or nothing if it did not exit in time (it is then killed).
    std::optional<int> waitForExit(std::chrono::milliseconds timeout);

    const std::string& out() const { return m_stdout; }
    const std::string& err() const { return m_stderr; }

    // Runs to completion and returns the exit status (-1 on timeout).
    static int run(std::vector<std::string> arguments, std::map<std::string, std::string> environment,
        std::string* out = nullptr, std::string* err = nullptr,
        std::chrono::milliseconds timeout = std::chrono::seconds(30));

private:
    void pump(std::chrono::milliseconds timeout);
    bool hasExited();

    std::map<std::string, std::string> m_environment;
    nlohmann::json m_lastState;
    int m_pid = -1;
    int m_outFd = -1;
    int m_errFd = -1;
    std::optional<int> m_status;
    std::string m_stdout;
    std::string m_stderr;
};
