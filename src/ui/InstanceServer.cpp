#include "InstanceServer.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>

#include <memory>

namespace tavilo {

namespace {

// One client's connection: its lines are answered in order, each only after the one before
// has its reply. Lives as the socket's child.
class Connection final : public QObject {
public:
    Connection(QLocalSocket* socket, const InstanceServer::Handler& handler)
        : QObject(socket)
        , m_socket(socket)
        , m_handler(handler)
    {
        // The buffer holds at most one request and its line break, so a sender that never
        // ends its line cannot make us hold more.
        m_socket->setReadBufferSize(static_cast<qint64>(kMaxInstanceRequestBytes) + 1);
        connect(m_socket, &QLocalSocket::disconnected, m_socket, &QObject::deleteLater);
        connect(m_socket, &QLocalSocket::readyRead, this, [this] { answerPendingLines(); });
    }

    void answerPendingLines()
    {
        // A reply given while the loop below runs lets the loop go on; no nesting.
        if (m_reading)
            return;
        m_reading = true;
        while (!m_awaitingReply && m_socket->state() == QLocalSocket::ConnectedState && m_socket->canReadLine()) {
            QByteArray line = m_socket->readLine();
            line.chop(1); // the '\n'
            ParsedInstanceRequest parsed
                = parseInstanceRequest(std::string_view(line.constData(), static_cast<size_t>(line.size())));
            if (!parsed.request) {
                send(parsed.errorReply);
                continue;
            }
            m_awaitingReply = true;
            m_handler(*parsed.request, [self = QPointer<Connection>(this), answered = std::make_shared<bool>(false)](InstanceReply reply) {
                if (!self || *answered)
                    return;
                *answered = true;
                self->send(reply);
                self->m_awaitingReply = false;
                self->answerPendingLines();
            });
        }
        if (!m_awaitingReply && !m_socket->canReadLine()
            && m_socket->bytesAvailable() > static_cast<qint64>(kMaxInstanceRequestBytes)) {
            send(InstanceReply::error("request too long"));
            // What follows belongs to the refused line; the sender has to start again.
            m_socket->disconnectFromServer();
        }
        m_reading = false;
    }

private:
    void send(const InstanceReply& reply)
    {
        m_socket->write(QByteArray::fromStdString(formatInstanceReply(reply) + '\n'));
        m_socket->flush();
    }

    QLocalSocket* m_socket;
    const InstanceServer::Handler& m_handler; // the server's, which outlives its connections
    bool m_awaitingReply = false;
    bool m_reading = false;
};

} // namespace

InstanceServer::InstanceServer(QString socketPath)
    : m_socketPath(std::move(socketPath))
{
}

InstanceServer::~InstanceServer()
{
    stop();
}

std::optional<QString> InstanceServer::listen(Handler handler)
{
    stop();
    m_handler = std::move(handler);
    // We hold the lock, so a socket file still there belongs to an instance that has died.
    QLocalServer::removeServer(m_socketPath);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_socketPath)) {
        QString error = m_server->errorString();
        delete m_server;
        m_server = nullptr;
        return error;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection())
            new Connection(socket, m_handler);
    });
    return std::nullopt;
}

void InstanceServer::stop()
{
    if (!m_server)
        return;
    m_server->close();
    delete m_server; // and the connections, which are its children
    m_server = nullptr;
    QLocalServer::removeServer(m_socketPath);
}

} // namespace tavilo
