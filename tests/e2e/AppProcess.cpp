/*
 * Starts the binary named by TAVILO_BINARY as a child with the given arguments and environment,
 * and captures its standard output and error through pipes that the parent drains into strings.
 * pump is the only code that reads those pipes. waitForStderr, waitForState and waitForExit call
 * it while they poll, so the child is not left blocked on a full pipe. Once hasExited or
 * waitForExit reaps the child, its status is kept in m_status, and the destructor kills and reaps
 * only while m_status is still empty. run starts a process, waits for it and copies its output;
 * waitForState uses run to ask the app for its state.
 */
#include "AppProcess.h"

#include <cerrno>
#include <fcntl.h>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

std::map<std::string, std::string> AppProcess::isolatedEnvironment(const std::filesystem::path& home)
{
    // Copies the test's own environment first, splitting each entry at its first '=' so that
    // values which contain '=' stay whole; entries without any '=' are dropped. The assignments
    // below then override the copied values.
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const auto eq = entry.find('=');
        if (eq != std::string::npos)
            env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    env["HOME"] = home.string();
    env["XDG_CONFIG_HOME"] = (home / "config").string();
    env["XDG_DATA_HOME"] = (home / "data").string();
    env["XDG_STATE_HOME"] = (home / "state").string();
    // Each test's app is its own single instance.
    env["XDG_RUNTIME_DIR"] = (home / "runtime").string();
    env["TAVILO_TRACE_STARTUP"] = std::string("1"); // not = "1": a false GCC 12 -Wrestrict at -O3
    // Qt's own leaks at exit are not ours to report.
    env["ASAN_OPTIONS"] = "detect_leaks=0";
    return env;
}

AppProcess::AppProcess(std::vector<std::string> arguments, std::map<std::string, std::string> environment)
    : m_environment(environment)
{
    int out[2], err[2];
    // With O_CLOEXEC the read ends close in the child at execve. The copies that dup2 makes do not
    // carry the flag, so the child's stdout and stderr stay open.
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        std::abort();
    // argv and envp hold pointers into envStrings and arguments, so both must stay alive until
    // execve has run in the child.
    std::vector<std::string> envStrings;
    for (auto& [k, v] : environment)
        envStrings.push_back(k + "=" + v);
    std::vector<char*> argv, envp;
    // argv[0] is both the program's name and the path that execve runs.
    argv.push_back(const_cast<char*>(TAVILO_BINARY));
    for (auto& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : envStrings)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    m_pid = ::fork();
    // In the child, exit status 127 reports an execve that failed, because execve only returns on
    // failure.
    if (m_pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    m_outFd = out[0];
    m_errFd = err[0];
}

AppProcess::~AppProcess()
{
    // m_pid > 0 leaves out a failed fork. Once m_status holds a value the pid is already reaped
    // and must not be signalled again.
    if (!m_status && m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        int status;
        ::waitpid(m_pid, &status, 0);
    }
    if (m_outFd >= 0)
        ::close(m_outFd);
    if (m_errFd >= 0)
        ::close(m_errFd);
}

void AppProcess::pump(std::chrono::milliseconds timeout)
{
    // Streams already closed carry fd -1, which poll ignores, so they simply drop out.
    pollfd fds[2] = { { m_outFd, POLLIN, 0 }, { m_errFd, POLLIN, 0 } };
    const int n = ::poll(fds, 2, static_cast<int>(timeout.count()));
    if (n <= 0)
        return;
    char buffer[4096];
    for (int i = 0; i < 2; ++i) {
        // POLLHUP counts too, so that the final read which returns 0 happens after the writer
        // closes.
        if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP)))
            continue;
        // A single read of at most 4096 bytes per stream per call; callers loop for more.
        const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
        if (got > 0)
            (i == 0 ? m_stdout : m_stderr).append(buffer, static_cast<size_t>(got));
        else if (got == 0) {
            ::close(fds[i].fd);
            (i == 0 ? m_outFd : m_errFd) = -1;
        }
    }
}

bool AppProcess::waitForStderr(const std::string& text, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The buffer is checked before any pumping, so text that has already arrived counts even if
    // the deadline has passed. The loop returns false once stderr has closed.
    while (m_stderr.find(text) == std::string::npos) {
        if (m_errFd < 0 || std::chrono::steady_clock::now() >= deadline)
            return false;
        pump(std::chrono::milliseconds(50));
    }
    return true;
}

bool AppProcess::hasExited()
{
    if (m_status)
        return true;
    int status = 0;
    if (::waitpid(m_pid, &status, WNOHANG) != m_pid)
        return false;
    // Deaths by signal are coded shell-style as 128 plus the signal number, so SIGKILL (9) gives
    // 137.
    m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
}

std::optional<nlohmann::json> AppProcess::waitForState(const std::function<bool(const nlohmann::json&)>& predicate,
    std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!hasExited()) {
        std::string out, err;
        // Each question is a new process with the same environment, and each gets the full
        // timeout. The whole wait can therefore run past `timeout`. Parsing with exceptions off
        // turns bad JSON into a discarded value.
        if (run({ "--command", "state" }, m_environment, &out, &err, timeout) == 0) {
            m_lastState = nlohmann::json::parse(out, nullptr, false);
            if (!m_lastState.is_discarded() && predicate(m_lastState))
                return m_lastState;
        } else {
            // A failed question keeps the asker's stderr, so lastState() can show why no answer
            // came.
            m_lastState = { { "unanswered", err } };
        }
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        // Between questions, keep the app's own output flowing.
        pump(std::chrono::milliseconds(50));
    }
    return std::nullopt;
}

void AppProcess::sendSignal(int signal)
{
    // No signal is sent after reaping, because the pid might by then belong to another process.
    if (m_pid > 0 && !m_status)
        ::kill(m_pid, signal);
}

std::optional<int> AppProcess::waitForExit(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!m_status) {
        int status = 0;
        const pid_t r = ::waitpid(m_pid, &status, WNOHANG);
        if (r == m_pid) {
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        // On timeout the child is killed and reaped, and m_status is set to -1 so that the
        // destructor does not kill it again.
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
            m_status = -1;
            return std::nullopt;
        }
        if (m_outFd >= 0 || m_errFd >= 0)
            pump(std::chrono::milliseconds(20));
        else
            ::poll(nullptr, 0, 20);
    }
    // After the exit, output still in the pipes is drained until both reach end of file, so out()
    // and err() are complete.
    while (m_outFd >= 0 || m_errFd >= 0)
        pump(std::chrono::milliseconds(100));
    return m_status;
}

int AppProcess::run(std::vector<std::string> arguments, std::map<std::string, std::string> environment,
    std::string* out, std::string* err, std::chrono::milliseconds timeout)
{
    AppProcess process(std::move(arguments), std::move(environment));
    const auto status = process.waitForExit(timeout);
    if (out)
        *out = process.out();
    if (err)
        *err = process.err();
    // -1 when waitForExit timed out and killed the process.
    return status.value_or(-1);
}
