/*
 * Runs the real binary in isolated homes and checks how a second launch, or a `--command` process,
 * reaches the first one through its instance socket. AppProcess starts each process and polls its
 * reported state. RawConnection writes to the socket directly, so tests can send bytes a proper
 * client never would. Tests that start a long-lived app end it with SIGTERM and expect exit status
 * 0. Preferences are written below home/config/Tavilo before launch, or read from there after
 * exit.
 */
#include "AppProcess.h"
#include "TempDir.h"
#include "base/AppPaths.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <fstream>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// A client of the instance socket that writes raw bytes, as anything on the machine could.
class RawConnection {
public:
    explicit RawConnection(const fs::path& socketPath)
    {
        // If socket or connect fails, m_fd ends as -1, which operator bool reports as false.
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        // At most sizeof sun_path - 1 bytes are copied, so the zeroed last byte keeps the path
        // terminated.
        socketPath.string().copy(address.sun_path, sizeof address.sun_path - 1);
        if (::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~RawConnection()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    explicit operator bool() const { return m_fd >= 0; }

    void write(const std::string& bytes)
    {
        // The server may close the connection before taking everything; that is its right.
        size_t sent = 0;
        while (sent < bytes.size()) {
            // MSG_NOSIGNAL makes a closed peer give an error return instead of a SIGPIPE that
            // would kill the test process. The loop resumes after partial sends.
            const ssize_t n = ::send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent += static_cast<size_t>(n);
        }
    }

    // The next reply line, without its line break; empty when none came within the timeout.
    std::string readLine(std::chrono::milliseconds timeout = 10s)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        // Bytes left over from earlier reads stay in m_buffer, so replies come out one line at a
        // time and in order.
        while (m_buffer.find('\n') == std::string::npos) {
            // The time left is worked out again on each round, so the whole wait stays within
            // `timeout`.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd fd { m_fd, POLLIN, 0 };
            if (left.count() <= 0 || ::poll(&fd, 1, static_cast<int>(left.count())) <= 0)
                return {};
            char chunk[4096];
            const ssize_t n = ::read(m_fd, chunk, sizeof chunk);
            // End of file or an error looks the same as a timeout: an empty string.
            if (n <= 0)
                return {};
            m_buffer.append(chunk, static_cast<size_t>(n));
        }
        const size_t end = m_buffer.find('\n');
        std::string line = m_buffer.substr(0, end);
        // Erasing through the newline keeps any following lines for the next call.
        m_buffer.erase(0, end + 1);
        return line;
    }

private:
    int m_fd = -1;
    std::string m_buffer;
};

} // namespace

TEST(Instance, CommandWithoutARunningInstanceSaysSo)
{
    TempDir home;
    std::string out, err;
    for (const char* command : { "startPause", "state" }) {
        // With no instance, both valid commands exit with 1, give the message and print nothing.
        EXPECT_EQ(AppProcess::run({ "--command", command }, AppProcess::isolatedEnvironment(home.path()), &out, &err), 1);
        EXPECT_NE(err.find("Tavilo is not running"), std::string::npos) << err;
        EXPECT_EQ(out, "");
    }
    // "startpause" differs from "startPause" only in case and is not accepted. Its status 2 with a
    // single error line sets it apart from the "not running" status 1.
    EXPECT_EQ(AppProcess::run({ "--command", "startpause" }, AppProcess::isolatedEnvironment(home.path()), &out, &err), 2);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

TEST(Instance, SecondLaunchHandsOverAndCommandsReachTheModel)
{
    TempDir home;
    const auto env = AppProcess::isolatedEnvironment(home.path());
    AppProcess first({}, env);
    // The "first panel frame" trace appears because isolatedEnvironment sets TAVILO_TRACE_STARTUP.
    // Waiting for it makes sure the first app is up before the second launch.
    ASSERT_TRUE(first.waitForStderr("first panel frame", 20s)) << first.err();

    std::string out, err;
    EXPECT_EQ(AppProcess::run({}, env, &out, &err), 0) << err;
    EXPECT_NE(out.find("already running"), std::string::npos);

    // Two speed steps through the channel, as a desktop shortcut would send them.
    EXPECT_EQ(AppProcess::run({ "--command", "speedUp" }, env, &out, &err), 0) << err;
    EXPECT_EQ(AppProcess::run({ "--command", "speedUp" }, env, &out, &err), 0) << err;
    first.sendSignal(SIGTERM);
    ASSERT_EQ(first.waitForExit(20s), 0) << first.err();
    std::ifstream in(home.path() / "config" / "Tavilo" / "preferences.json");
    // The test at 873 expects 85 after one speedUp from the same defaults, so two steps give 90.
    EXPECT_EQ(nlohmann::json::parse(in)["speedPointsPerSecond"], 90.0);

    // The lock went with the process: the next launch is the primary again.
    AppProcess next({ "--quit-after", "0.5" }, env);
    EXPECT_EQ(next.waitForExit(20s), 0) << next.err();
}

TEST(Instance, StateReportShowsTheModelAndWhereThePanelsAre)
{
    TempDir home;
    const fs::path prefs = home.path() / "config" / "Tavilo" / "preferences.json";
    fs::create_directories(prefs.parent_path());
    // Ten characters: the emoji with its skin tone is one.
    std::ofstream(prefs) << R"({"hasSavedSession": true, "script": "你好 👍🏽 world", "speedPointsPerSecond": 65,
        "countdownBehavior": "never", "overlayHeight": 200})";
    const auto env = AppProcess::isolatedEnvironment(home.path());
    AppProcess app({}, env);

    // Polls until the notch panel is shown, because an earlier report may come before it appears.
    const auto shown = app.waitForState([](const json& s) { return s["panels"]["notch"]["visible"] == true; });
    ASSERT_TRUE(shown) << app.lastState().dump() << app.err();
    const json& state = *shown;
    EXPECT_EQ(state["isRunning"], false);
    EXPECT_EQ(state["isCountingDown"], false);
    EXPECT_EQ(state["readingMode"], "normal");
    EXPECT_EQ(state["displayMode"], "notch");
    EXPECT_EQ(state["speedPointsPerSecond"], 65.0);
    EXPECT_EQ(state["scriptCharacters"], 10);
    // The notch panel hangs from the top edge of the test server's one 1440-pixel screen, centred.
    const json& notch = state["panels"]["notch"];
    EXPECT_EQ(notch["frame"]["y"], 0);
    EXPECT_EQ(notch["frame"]["height"], 200);
    // Centred means equal margins, so x * 2 + width = 1440; a width of 600 would give x = 420.
    EXPECT_EQ(notch["frame"]["x"].get<int>() * 2 + notch["frame"]["width"].get<int>(), 1440) << notch.dump();
    EXPECT_TRUE(notch["screen"].is_string() && !notch["screen"].get<std::string>().empty()) << notch.dump();
    EXPECT_EQ(state["panels"]["floating"]["visible"], false);

    std::string out, err;
    ASSERT_EQ(AppProcess::run({ "--command", "startPause" }, env, &out, &err), 0) << err;
    // The command came from another process, so the model is polled until the change shows.
    EXPECT_TRUE(app.waitForState([](const json& s) { return s["isRunning"] == true; })) << app.lastState().dump();

    app.sendSignal(SIGTERM);
    EXPECT_EQ(app.waitForExit(20s), 0) << app.err();
}

TEST(Instance, WhatIsNotARequestGetsAnErrorAndTheAppCarriesOn)
{
    TempDir home;
    const auto env = AppProcess::isolatedEnvironment(home.path());
    AppProcess app({}, env);
    // Any answer means the socket is already listening.
    ASSERT_TRUE(app.waitForState([](const json&) { return true; })) << app.lastState().dump() << app.err();
    const fs::path socket = tavilo::AppPaths::underRoot(home.path()).instanceSocket();

    {
        RawConnection connection(socket);
        ASSERT_TRUE(connection);
        // Requests on one connection are answered in order, a slow state report included.
        connection.write(std::string("\xff\xfe\0garbage\n", 11) + "state\nfrobnicate\ncommand speedUp\n");
        // rfind(prefix, 0) == 0 is a starts-with test, since text may follow the prefix.
        EXPECT_EQ(connection.readLine().rfind("error malformed request", 0), 0u);
        EXPECT_EQ(connection.readLine().rfind("ok {\"isRunning\":false", 0), 0u);
        EXPECT_EQ(connection.readLine(), "error unknown request \"frobnicate\"");
        EXPECT_EQ(connection.readLine(), "ok");
    }
    {
        // A line longer than any request, never ended: refused, and the connection closed.
        RawConnection connection(socket);
        ASSERT_TRUE(connection);
        // 100000 bytes with no newline at all.
        connection.write(std::string(100000, 'x'));
        EXPECT_EQ(connection.readLine(), "error request too long");
        // An empty string after 2 seconds means no further reply came.
        EXPECT_EQ(connection.readLine(2s), "");
    }
    {
        // A request cut short and abandoned.
        RawConnection connection(socket);
        ASSERT_TRUE(connection);
        // Five bytes with no newline, and then the destructor closes the connection.
        connection.write("scree");
    }
    // 85 comes only from the one "command speedUp" sent at 853. Getting any answer also shows the
    // app survived the three connections.
    const auto state = app.waitForState([](const json& s) { return s["speedPointsPerSecond"] == 85.0; });
    EXPECT_TRUE(state) << app.lastState().dump();

    app.sendSignal(SIGTERM);
    EXPECT_EQ(app.waitForExit(20s), 0) << app.err();
}

TEST(Instance, ALaunchAndACommandStartedTogetherLeaveOneRunningTavilo)
{
    // Fifty fresh homes give the race between launch and command many chances to show.
    for (int trial = 0; trial < 50; ++trial) {
        TempDir home;
        const auto env = AppProcess::isolatedEnvironment(home.path());
        AppProcess launch({}, env);
        // Started without waiting for the launch, so the two race for the instance.
        AppProcess command({ "--command", "speedUp" }, env);
        const auto status = command.waitForExit(20s);
        ASSERT_TRUE(status) << "trial " << trial;
        // The command reached the new Tavilo, or found none yet; it never took its place.
        if (*status != 0) {
            EXPECT_NE(command.err().find("Tavilo is not running"), std::string::npos) << "trial " << trial << ": " << command.err();
        }
        // The launch must still answer as the one instance.
        ASSERT_TRUE(launch.waitForState([](const json&) { return true; })) << "trial " << trial << ": " << launch.err();
        launch.sendSignal(SIGTERM);
        EXPECT_EQ(launch.waitForExit(20s), 0) << "trial " << trial << ": " << launch.err();
    }
}
