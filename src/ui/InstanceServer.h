#pragma once

#include "app/InstanceRequest.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QLocalServer;

namespace tavilo {

// The running instance's end of the instance socket. Whoever can reach the socket may write
// to it, so every line is parsed as outside data: what is not a request gets an error reply,
// and a line longer than a request can be is answered with an error and the connection closed.
// Each request line gets one reply line, in the order of the requests; a connection may send
// several.
class InstanceServer final : public QObject {
public:
    // Calls the reply function once with the answer, now or later on the main thread.
    using Handler = std::function<void(const InstanceRequest&, std::function<void(InstanceReply)> reply)>;

    explicit InstanceServer(QString socketPath);
    ~InstanceServer() override;

    // Starts answering with `handler`. Only for the instance that holds the lock, since it
    // removes whatever socket a dead instance left. The reason when it cannot listen.
    std::optional<QString> listen(Handler handler);

    // Stops answering, drops the connections and removes the socket.
    void stop();

private:
    QString m_socketPath;
    Handler m_handler;
    QLocalServer* m_server = nullptr;
};

} // namespace tavilo
