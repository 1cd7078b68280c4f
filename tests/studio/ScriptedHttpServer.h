#pragma once

#include "LoopbackListener.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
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

    using Request = ReceivedHttpRequest;

    ScriptedHttpServer() = default;

    ~ScriptedHttpServer()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_changed.notify_all();
        m_listener.stop();
    }

    ScriptedHttpServer(const ScriptedHttpServer&) = delete;
    ScriptedHttpServer& operator=(const ScriptedHttpServer&) = delete;

    void route(const std::string& path, Reply reply)
    {
        std::lock_guard lock(m_mutex);
        m_routes[path] = std::move(reply);
    }

    std::string baseURL() const { return "http://127.0.0.1:" + std::to_string(port()) + "/"; }
    int port() const { return m_listener.port(); }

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
    static int closedPort() { return LoopbackListener::closedPort(); }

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
    // Waits until the client closes the connection (or the server stops).
    void stall(int connection)
    {
        char buffer[256];
        while (true) {
            pollfd fds[2] = { { connection, POLLIN | POLLRDHUP, 0 }, { m_listener.wakeFd(), POLLIN, 0 } };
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
        const std::optional<Request> read = readHttpRequest(connection);
        if (!read)
            return true;
        const Request& request = *read;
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
            if (!sendAllBytes(connection, head + "\r\n"))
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
                if (!sendAllBytes(connection, reply.chunked && !reply.raw ? size + bytes + "\r\n" : bytes))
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
            sendAllBytes(connection, "0\r\n\r\n");
        shutdown(connection, SHUT_WR);
        return true;
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_stopping = false;
    std::optional<Clock::time_point> m_clientClosedAt;
    std::map<std::string, Reply> m_routes;
    std::vector<Request> m_requests;
    // Last, so that it starts once the state above exists.
    LoopbackListener m_listener { [this](int connection) { return serve(connection); } };
};

} // namespace tavilo
