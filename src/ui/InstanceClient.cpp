/*
 * Connects to the running instance's local socket, retrying until the timeout runs out, then
 * writes one request line and blocks until a whole reply line arrives. Connecting and reading
 * share one elapsed timer, so `timeout` bounds both phases together rather than each one
 * separately.
 */
#include "InstanceClient.h"

#include <QElapsedTimer>
#include <QLocalSocket>
#include <QThread>

namespace tavilo {

InstanceClient::InstanceClient(QString socketPath)
    : m_socketPath(std::move(socketPath))
{
}

std::optional<InstanceReply> InstanceClient::send(const InstanceRequest& request, std::chrono::milliseconds timeout) const
{
    const qint64 timeoutMs = timeout.count();
    QElapsedTimer elapsed;
    elapsed.start();
    QLocalSocket socket;
    // The running instance may still be starting: it holds the lock before it listens.
    while (true) {
        socket.connectToServer(m_socketPath);
        if (socket.waitForConnected(250))
            break;
        // A failed attempt is aborted so that the same socket can try to connect again after the
        // 50 ms pause.
        socket.abort();
        if (elapsed.elapsed() > timeoutMs)
            return std::nullopt;
        QThread::msleep(50);
    }
    socket.write(QByteArray::fromStdString(formatInstanceRequest(request) + '\n'));
    socket.flush();
    while (!socket.canReadLine()) {
        // While no line break has arrived, a buffer past the reply limit can only be an overlong
        // line, so reading stops instead of waiting on.
        if (socket.bytesAvailable() > static_cast<qint64>(kMaxInstanceReplyBytes))
            return InstanceReply::error("the running Tavilo sent a reply too long to read");
        // Reading gets only what connecting left over: if connecting took 1200 of 3000 ms, 1800 ms
        // remain to wait for the reply.
        const qint64 left = timeoutMs - elapsed.elapsed();
        if (left <= 0 || !socket.waitForReadyRead(static_cast<int>(left)))
            return std::nullopt;
    }
    QByteArray line = socket.readLine();
    line.chop(1); // the '\n'
    if (auto reply = parseInstanceReply(std::string_view(line.constData(), static_cast<size_t>(line.size()))))
        return reply;
    return InstanceReply::error("the running Tavilo sent something that is not a reply");
}

} // namespace tavilo
