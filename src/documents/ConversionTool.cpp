#include "documents/ConversionTool.h"

#include "documents/DocumentFile.h"
#include "documents/PlainTextDecoding.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <variant>
#include <vector>

extern char** environ;

namespace tavilo {

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1)
        : m_fd(fd)
    {
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { reset(); }
    int get() const { return m_fd; }
    void reset()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

// A folder of our own under the system's temporary folder, removed with its contents.
class TemporaryFolder {
public:
    TemporaryFolder()
    {
        std::error_code ec;
        const fs::path base = fs::temp_directory_path(ec);
        if (ec)
            return;
        std::string pattern = (base / "tavilo-convert-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            m_path = pattern;
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    ~TemporaryFolder()
    {
        // Nothing can be done about a folder that will not go; the system cleans its
        // temporary folder in time.
        std::error_code ec;
        if (!m_path.empty())
            fs::remove_all(m_path, ec);
    }
    bool exists() const { return !m_path.empty(); }
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

// A file URL of an absolute path, as LibreOffice takes its profile folder.
std::string fileUrl(const fs::path& path)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (unsigned char c : path.string()) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '-'
            || c == '_' || c == '.' || c == '~';
        if (plain) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    return url;
}

int openPidFd(pid_t pid)
{
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    errno = ENOSYS;
    return -1;
#endif
}

// Whether the child has exited, without reaping it: a zombie keeps its process group's number
// taken, so the group can still be killed safely.
bool hasExited(pid_t pid)
{
    siginfo_t info {};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

// Runs the tool to its end or its deadline, reading everything it prints so that a full pipe
// never blocks it. True when it exited with status 0.
bool runToCompletion(const std::vector<std::string>& arguments, std::chrono::milliseconds timeout)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    FileDescriptor output(fds[0]);
    FileDescriptor input(fds[1]);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, input.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, input.get(), STDERR_FILENO);
    // A group of its own, so that what the tool starts (soffice runs soffice.bin) can be
    // killed with it; signals as a fresh process has them, whatever this process blocks.
    sigset_t none;
    sigset_t defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int signal : { SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGCHLD, SIGQUIT, SIGUSR1, SIGUSR2 })
        sigaddset(&defaults, signal);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    input.reset();
    if (spawned != 0)
        return false;

    FileDescriptor exitSignal(openPidFd(pid));
    const auto deadline = Clock::now() + timeout;
    bool exited = false;
    bool timedOut = false;
    while (!exited) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd watched[2];
        nfds_t count = 0;
        if (output.get() >= 0)
            watched[count++] = pollfd { output.get(), POLLIN, 0 };
        if (exitSignal.get() >= 0)
            watched[count++] = pollfd { exitSignal.get(), POLLIN, 0 };
        // WORKAROUND: without pidfd (kernels before 5.3) nothing wakes us at the exit once the
        // output is closed, so the wait is cut into short slices that look again.
        int wait = static_cast<int>(std::min<long long>(left.count(), INT32_MAX));
        if (exitSignal.get() < 0)
            wait = std::min(wait, 50);
        const int ready = ::poll(watched, count, wait);
        if (ready < 0 && errno != EINTR)
            break;
        for (nfds_t i = 0; ready > 0 && i < count; ++i) {
            if (watched[i].fd == output.get() && watched[i].revents) {
                char discarded[65536];
                const ssize_t n = ::read(output.get(), discarded, sizeof discarded);
                if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN))
                    output.reset();
            }
        }
        exited = hasExited(pid);
    }
    // Whatever of its group is left goes too: after a timeout the tool itself, after an exit
    // any helper it left running.
    ::kill(-pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    return !timedOut && exited && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool isExecutableFile(const fs::path& path)
{
    std::error_code ec;
    return fs::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

std::optional<fs::path> findOnPath(std::string_view name)
{
    const char* path = std::getenv("PATH");
    std::string_view folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (!folders.empty()) {
        const size_t colon = folders.find(':');
        const std::string_view folder = folders.substr(0, colon);
        folders = colon == std::string_view::npos ? std::string_view() : folders.substr(colon + 1);
        if (folder.empty())
            continue;
        fs::path candidate = fs::path(folder) / name;
        if (isExecutableFile(candidate))
            return candidate;
    }
    return std::nullopt;
}

} // namespace

std::optional<fs::path> findConversionTool()
{
    const char* named = std::getenv("TAVILO_SOFFICE");
    if (named && *named) {
        const std::string_view name(named);
        if (name.find('/') != std::string_view::npos)
            return fs::path(name);
        return findOnPath(name);
    }
    return findOnPath("soffice");
}

std::optional<std::string> convertToText(const ConversionTool& tool, const fs::path& file)
{
    std::error_code ec;
    const fs::path document = fs::absolute(file, ec);
    if (ec)
        return std::nullopt;
    TemporaryFolder folder;
    if (!folder.exists())
        return std::nullopt;
    const fs::path outputFolder = folder.path() / "out";
    if (!fs::create_directory(outputFolder, ec))
        return std::nullopt;

    const std::vector<std::string> arguments = {
        tool.executable.string(),
        "-env:UserInstallation=" + fileUrl(folder.path() / "profile"),
        "--headless",
        "--invisible",
        "--norestore",
        "--nologo",
        "--nolockcheck",
        "--convert-to",
        "txt:Text (encoded):UTF8",
        "--outdir",
        outputFolder.string(),
        document.string(),
    };
    if (!runToCompletion(arguments, tool.timeout))
        return std::nullopt;

    // The tool names its output after the document; it is the one file it writes there.
    for (const auto& entry : fs::directory_iterator(outputFolder, ec)) {
        if (!entry.is_regular_file(ec))
            continue;
        const auto read = readDocumentBytes(entry.path());
        if (const auto* bytes = std::get_if<std::string>(&read))
            return decodeToolOutput(*bytes);
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string> convertWithConversionTool(const fs::path& file)
{
    const auto executable = findConversionTool();
    if (!executable)
        return std::nullopt;
    return convertToText(ConversionTool { *executable }, file);
}

} // namespace tavilo
