#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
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

    struct Request {
        std::string method;
        std::string path;
        std::string version;
        // Header names in lower case, in the order they came.
        std::vector<std::pair<std::string, std::string>> headers;

        std::string header(const std::string& lowerName) const
        {
            for (const auto& [name, value] : headers) {
                if (name == lowerName)
                    return value;
            }
            return {};
        }
    };

    LocalHttpServer()
    {
        m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = loopback(0);
        if (m_listener < 0 || bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || listen(m_listener, 16) != 0 || pipe2(m_wake, O_CLOEXEC) != 0)
            throw std::runtime_error("LocalHttpServer: cannot listen on 127.0.0.1");
        m_port = portOf(m_listener);
        m_acceptor = std::thread([this] { acceptLoop(); });
    }

    ~LocalHttpServer()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
            m_released = true;
        }
        m_releasedChanged.notify_all();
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

    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    void route(const std::string& path, Response response)
    {
        std::lock_guard lock(m_mutex);
        m_routes[path] = std::move(response);
    }

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }
    int port() const { return m_port; }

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
                serve(connection);
                close(connection);
            });
        }
    }

    void serve(int connection)
    {
        std::string received;
        char buffer[4096];
        while (received.find("\r\n\r\n") == std::string::npos && received.size() < 65536) {
            const ssize_t n = read(connection, buffer, sizeof buffer);
            if (n <= 0)
                return;
            received.append(buffer, static_cast<size_t>(n));
        }
        Request request = parse(received.substr(0, received.find("\r\n\r\n")));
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
                return;
        }
        std::string reply = "HTTP/1.1 " + std::to_string(response.status) + " Test\r\nConnection: close\r\n";
        if (response.sendLength)
            reply += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
        for (const auto& [name, value] : response.headers)
            reply += name + ": " + value + "\r\n";
        reply += "\r\n" + response.body;
        for (size_t sent = 0; sent < reply.size();) {
            const ssize_t n = send(connection, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent += static_cast<size_t>(n);
        }
        shutdown(connection, SHUT_WR);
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
                request.version = b == std::string::npos ? "" : line.substr(b + 1);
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
    std::condition_variable m_releasedChanged;
    bool m_released = false;
    bool m_stopping = false;
    std::map<std::string, Response> m_routes;
    std::vector<Request> m_requests;
    std::vector<std::thread> m_connections;
};

} // namespace tavilo
