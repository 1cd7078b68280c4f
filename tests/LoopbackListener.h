#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tavilo {

// What the tests' HTTP servers share: a socket listening on 127.0.0.1 only (no test traffic
// leaves the machine), one thread per connection, a wake pipe that becomes readable when the
// server stops so waits inside a connection can end, and reading a request.

struct ReceivedHttpRequest {
    std::string method;
    std::string path;
    std::string version;
    // Header names in lower case, in the order they came.
    std::vector<std::pair<std::string, std::string>> headers;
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

// The request line and header lines of a request's head (without the blank line).
inline ReceivedHttpRequest parseHttpHead(const std::string& head)
{
    ReceivedHttpRequest request;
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

// Reads one request from the connection: its head, then as much body as Content-Length says.
// Nothing when the client went away first or the head never ends.
inline std::optional<ReceivedHttpRequest> readHttpRequest(int connection)
{
    std::string received;
    char buffer[4096];
    size_t headEnd = std::string::npos;
    while ((headEnd = received.find("\r\n\r\n")) == std::string::npos && received.size() < 65536) {
        const ssize_t n = read(connection, buffer, sizeof buffer);
        if (n <= 0)
            return std::nullopt;
        received.append(buffer, static_cast<size_t>(n));
    }
    if (headEnd == std::string::npos)
        return std::nullopt;
    ReceivedHttpRequest request = parseHttpHead(received.substr(0, headEnd));
    request.body = received.substr(headEnd + 4);
    const size_t length = static_cast<size_t>(std::atol(request.header("content-length").c_str()));
    while (request.body.size() < length) {
        const ssize_t n = read(connection, buffer, sizeof buffer);
        if (n <= 0)
            return std::nullopt;
        request.body.append(buffer, static_cast<size_t>(n));
    }
    return request;
}

// Whether all the bytes went out.
inline bool sendAllBytes(int connection, const std::string& bytes)
{
    for (size_t sent = 0; sent < bytes.size();) {
        const ssize_t n = ::send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

class LoopbackListener {
public:
    // `serve` runs on a thread of its own for every connection and returns whether the
    // connection is still open, to be closed here.
    explicit LoopbackListener(std::function<bool(int)> serve)
        : m_serve(std::move(serve))
    {
        m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = loopback(0);
        if (m_listener < 0 || bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || listen(m_listener, 16) != 0 || pipe2(m_wake, O_CLOEXEC) != 0)
            throw std::runtime_error("test HTTP server: cannot listen on 127.0.0.1");
        m_port = portOf(m_listener);
        m_acceptor = std::thread([this] { acceptLoop(); });
    }

    ~LoopbackListener() { stop(); }

    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    // Wakes every wait on wakeFd(), then waits for the connections to end. The server calls it
    // in its destructor after releasing its own waits, before its state goes.
    void stop()
    {
        if (!m_acceptor.joinable())
            return;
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

    int port() const { return m_port; }
    // Readable once the server stops.
    int wakeFd() const { return m_wake[0]; }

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
                if (m_serve(connection))
                    close(connection);
            });
        }
    }

    std::function<bool(int)> m_serve;
    int m_listener = -1;
    int m_wake[2] = { -1, -1 };
    int m_port = 0;
    std::thread m_acceptor;
    std::mutex m_mutex;
    std::vector<std::thread> m_connections;
};

} // namespace tavilo
