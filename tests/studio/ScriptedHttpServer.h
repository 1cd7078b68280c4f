#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tavilo {

// An HTTP/1.1 server on 127.0.0.1 that answers each path with a script: a status and headers,
// then steps that send bytes (one chunk of a chunked body per step), pause, stall until the
// client closes the connection, or reset it. It keeps every request it was sent and notes
// when a client closed a stalled connection. Loopback only: no test traffic leaves the machine.
class ScriptedHttpServer {
public:
    using Clock = std::chrono::steady_clock;

    struct Step {
        enum class Kind { send, pause, stallUntilClosed, reset };
        Kind kind = Kind::send;
        std::string bytes;
        std::chrono::microseconds duration {};
        // When set, makes the bytes at the moment they are sent (for timestamps).
        std::function<std::string()> make;
    };
    static Step send(std::string bytes) { return Step { Step::Kind::send, std::move(bytes), {}, {} }; }
    static Step sendMade(std::function<std::string()> make) { return Step { Step::Kind::send, {}, {}, std::move(make) }; }
    static Step pause(std::chrono::microseconds d) { return Step { Step::Kind::pause, {}, d, {} }; }
    static Step stallUntilClosed() { return Step { Step::Kind::stallUntilClosed, {}, {}, {} }; }
    static Step reset() { return Step { Step::Kind::reset, {}, {}, {} }; }

    struct Reply {
        int status = 200;
        std::vector<std::pair<std::string, std::string>> headers;
        std::vector<Step> steps;
        // Chunked transfer encoding; otherwise the body ends when the connection closes.
        bool chunked = true;
        // Sends the steps' bytes as they are, with no status line or headers at all.
        bool raw = false;
    };

    struct Request {
        std::string method;
        std::string path;
        std::vector<std::pair<std::string, std::string>> headers; // names in lower case
        std::string body;

        std::string header(const std::string& lowerName) const
        {
            for (const auto& [name, value] : headers) {
                if (name == lowerName)
                    return value;
            }
            return {};
        }
    };

    ScriptedHttpServer()
    {
        m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = loopback(0);
        if (m_listener < 0 || bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || listen(m_listener, 16) != 0 || pipe2(m_wake, O_CLOEXEC) != 0)
            throw std::runtime_error("ScriptedHttpServer: cannot listen on 127.0.0.1");
        m_port = portOf(m_listener);
        m_acceptor = std::thread([this] { acceptLoop(); });
    }

    ~ScriptedHttpServer()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_changed.notify_all();
        [[maybe_unused]] const auto written = write(m_wake[1], "x", 1);
        m_acceptor.join();
        std::vector<std::thread> connections;
        {
            std::lock_guard lock(m_mutex);
            connections.swap(m_connections);
        }
        for (std::thread& connection : connections)
            connection.join();
        close(m_listener);
        close(m_wake[0]);
        close(m_wake[1]);
    }

    ScriptedHttpServer(const ScriptedHttpServer&) = delete;
    ScriptedHttpServer& operator=(const ScriptedHttpServer&) = delete;

    void route(const std::string& path, Reply reply)
    {
        std::lock_guard lock(m_mutex);
        m_routes[path] = std::move(reply);
    }

    std::string baseURL() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/"; }
    int port() const { return m_port; }

    std::vector<Request> requests() const
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

    bool waitForRequestCount(size_t count, std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return m_requests.size() >= count; });
    }

    // When a client last closed a connection the server was stalling on; waits up to
    // `timeout` for one.
    std::optional<Clock::time_point> waitForClientClose(std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, timeout, [this] { return m_clientClosedAt.has_value(); });
        return m_clientClosedAt;
    }

    // A port on 127.0.0.1 that nothing listens on (bound for a moment, then freed).
    static int closedPort()
    {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = loopback(0);
        bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        const int port = portOf(fd);
        close(fd);
        return port;
    }

    // One event-stream data line carrying `content` as a chunk's delta.
    static std::string dataLine(const std::string& content, const std::string& end = "\n")
    {
        std::string escaped;
        for (const char c : content) {
            if (c == '"' || c == '\\')
                escaped += '\\';
            escaped += c;
        }
        return "data: {\"choices\":[{\"delta\":{\"content\":\"" + escaped + "\"}}]}" + end;
    }

private:
    static sockaddr_in loopback(int port)
    {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return address;
    }

    static int portOf(int fd)
    {
        sockaddr_in bound {};
        socklen_t length = sizeof bound;
        getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
        return ntohs(bound.sin_port);
    }

    void acceptLoop()
    {
        while (true) {
            pollfd fds[2] = { { m_listener, POLLIN, 0 }, { m_wake[0], POLLIN, 0 } };
            if (poll(fds, 2, -1) < 0)
                continue;
            if (fds[1].revents)
                return;
            const int connection = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0)
                continue;
            std::lock_guard lock(m_mutex);
            m_connections.emplace_back([this, connection] {
                if (serve(connection))
                    close(connection);
            });
        }
    }

    bool sendAll(int connection, const std::string& bytes)
    {
        for (size_t sent = 0; sent < bytes.size();) {
            const ssize_t n = ::send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += static_cast<size_t>(n);
        }
        return true;
    }

    // Waits until the client closes the connection (or the server stops).
    void stall(int connection)
    {
        char buffer[256];
        while (true) {
            pollfd fds[2] = { { connection, POLLIN | POLLRDHUP, 0 }, { m_wake[0], POLLIN, 0 } };
            if (poll(fds, 2, -1) < 0)
                continue;
            if (fds[1].revents)
                return;
            const ssize_t n = recv(connection, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) || (fds[0].revents & (POLLHUP | POLLERR))) {
                const Clock::time_point closedAt = Clock::now();
                {
                    std::lock_guard lock(m_mutex);
                    m_clientClosedAt = closedAt;
                }
                m_changed.notify_all();
                return;
            }
        }
    }

    // Returns whether the connection is still to be closed normally.
    bool serve(int connection)
    {
        std::string received;
        char buffer[4096];
        size_t headEnd = std::string::npos;
        while ((headEnd = received.find("\r\n\r\n")) == std::string::npos && received.size() < 65536) {
            const ssize_t n = read(connection, buffer, sizeof buffer);
            if (n <= 0)
                return true;
            received.append(buffer, static_cast<size_t>(n));
        }
        if (headEnd == std::string::npos)
            return true;
        Request request = parse(received.substr(0, headEnd));
        request.body = received.substr(headEnd + 4);
        const size_t length = static_cast<size_t>(std::atol(request.header("content-length").c_str()));
        while (request.body.size() < length) {
            const ssize_t n = read(connection, buffer, sizeof buffer);
            if (n <= 0)
                return true;
            request.body.append(buffer, static_cast<size_t>(n));
        }
        Reply reply;
        {
            std::lock_guard lock(m_mutex);
            m_requests.push_back(request);
            m_changed.notify_all();
            const auto route = m_routes.find(request.path);
            if (route == m_routes.end())
                reply = Reply { 404, {}, { send("not found") }, false, false };
            else
                reply = route->second;
        }
        if (!reply.raw) {
            std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " Scripted\r\nConnection: close\r\n";
            if (reply.chunked)
                head += "Transfer-Encoding: chunked\r\n";
            for (const auto& [name, value] : reply.headers)
                head += name + ": " + value + "\r\n";
            if (!sendAll(connection, head + "\r\n"))
                return true;
        }
        for (const Step& step : reply.steps) {
            switch (step.kind) {
            case Step::Kind::send: {
                const std::string bytes = step.make ? step.make() : step.bytes;
                if (bytes.empty())
                    break;
                char size[32];
                std::snprintf(size, sizeof size, "%zx\r\n", bytes.size());
                if (!sendAll(connection, reply.chunked && !reply.raw ? size + bytes + "\r\n" : bytes))
                    return true;
                break;
            }
            case Step::Kind::pause: {
                std::unique_lock lock(m_mutex);
                if (m_changed.wait_for(lock, step.duration, [this] { return m_stopping; }))
                    return true;
                break;
            }
            case Step::Kind::stallUntilClosed:
                stall(connection);
                return true;
            case Step::Kind::reset: {
                // Closing with a zero linger time sends a reset instead of an orderly end.
                linger abort { 1, 0 };
                setsockopt(connection, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
                close(connection);
                return false;
            }
            }
        }
        if (reply.chunked && !reply.raw)
            sendAll(connection, "0\r\n\r\n");
        shutdown(connection, SHUT_WR);
        return true;
    }

    static Request parse(const std::string& head)
    {
        Request request;
        size_t start = 0;
        bool first = true;
        while (start <= head.size()) {
            size_t end = head.find("\r\n", start);
            if (end == std::string::npos)
                end = head.size();
            const std::string line = head.substr(start, end - start);
            start = end + 2;
            if (first) {
                first = false;
                const size_t a = line.find(' ');
                const size_t b = line.find(' ', a + 1);
                request.method = line.substr(0, a);
                request.path = line.substr(a + 1, b - a - 1);
                continue;
            }
            const size_t colon = line.find(':');
            if (colon == std::string::npos)
                continue;
            std::string name = line.substr(0, colon);
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
            std::string value = line.substr(colon + 1);
            value.erase(0, value.find_first_not_of(' '));
            request.headers.emplace_back(std::move(name), std::move(value));
        }
        return request;
    }

    int m_listener = -1;
    int m_wake[2] = { -1, -1 };
    int m_port = 0;
    std::thread m_acceptor;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_stopping = false;
    std::optional<Clock::time_point> m_clientClosedAt;
    std::map<std::string, Reply> m_routes;
    std::vector<Request> m_requests;
    std::vector<std::thread> m_connections;
};

} // namespace tavilo
