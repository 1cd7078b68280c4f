#pragma once

#include "LoopbackListener.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace tavilo {

// A small HTTP/1.1 server on 127.0.0.1 for tests of HTTP clients. It answers GET requests for
// the paths it is told about (404 otherwise), one connection per request, each on a thread of
// its own, and keeps what every request sent. It listens on loopback only, so no test
// traffic leaves the machine.
class LocalHttpServer {
public:
    struct Response {
        int status = 200;
        std::string body;
        // Extra header lines, such as {"Location", "/feed"}.
        std::vector<std::pair<std::string, std::string>> headers;
        // Without Content-Length the body ends when the connection closes.
        bool sendLength = true;
        // Waits for release() (or the server's end) before answering.
        bool hold = false;
    };

    using Request = ReceivedHttpRequest;

    LocalHttpServer() = default;

    ~LocalHttpServer()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
            m_released = true;
        }
        m_releasedChanged.notify_all();
        m_listener.stop();
    }

    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    void route(const std::string& path, Response response)
    {
        std::lock_guard lock(m_mutex);
        m_routes[path] = std::move(response);
    }

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port()) + path; }
    int port() const { return m_listener.port(); }

    // Lets held responses go.
    void release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_releasedChanged.notify_all();
    }

    std::vector<Request> requests() const
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

    static int closedPort() { return LoopbackListener::closedPort(); }

private:
    bool serve(int connection)
    {
        const std::optional<Request> read = readHttpRequest(connection);
        if (!read)
            return true;
        const Request& request = *read;
        Response response;
        {
            std::unique_lock lock(m_mutex);
            m_requests.push_back(request);
            const auto route = m_routes.find(request.path);
            if (route == m_routes.end())
                response = Response { 404, "not found" };
            else
                response = route->second;
            if (response.hold)
                m_releasedChanged.wait(lock, [this] { return m_released; });
            if (m_stopping)
                return true;
        }
        std::string reply = "HTTP/1.1 " + std::to_string(response.status) + " Test\r\nConnection: close\r\n";
        if (response.sendLength)
            reply += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
        for (const auto& [name, value] : response.headers)
            reply += name + ": " + value + "\r\n";
        reply += "\r\n" + response.body;
        if (sendAllBytes(connection, reply))
            shutdown(connection, SHUT_WR);
        return true;
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_releasedChanged;
    bool m_released = false;
    bool m_stopping = false;
    std::map<std::string, Response> m_routes;
    std::vector<Request> m_requests;
    // Last, so that it starts once the state above exists.
    LoopbackListener m_listener { [this](int connection) { return serve(connection); } };
};

} // namespace tavilo
