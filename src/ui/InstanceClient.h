#pragma once

#include "app/InstanceRequest.h"

#include <QString>

#include <chrono>
#include <optional>

namespace tavilo {

// A later `tavilo`'s end of the instance socket: sends one request to the running instance and
// waits for its reply. Blocking, and needs no event loop, so it runs before any app is built.
class InstanceClient final {
public:
    explicit InstanceClient(QString socketPath);

    // The reply, or nothing when no running instance answered within `timeout`. A line that is
    // not a reply comes back as an error reply saying so.
    std::optional<InstanceReply> send(const InstanceRequest& request,
        std::chrono::milliseconds timeout = std::chrono::seconds(3)) const;

private:
    QString m_socketPath;
};

} // namespace tavilo
