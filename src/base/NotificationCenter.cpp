/*
 * Sends named notifications to handlers kept in a registry that the center shares with its
 * subscriptions. A Subscription holds only weak references to its entry and to the registry.
 * Cancelling it therefore does nothing once the center or the entry is gone.
 */
#include "NotificationCenter.h"

#include <vector>

namespace tavilo {

NotificationCenter::NotificationCenter()
    : m_registry(std::make_shared<Registry>())
{
}

Subscription NotificationCenter::addObserver(const std::string& name, Handler handler)
{
    auto entry = std::make_shared<Entry>(Entry { std::move(handler) });
    m_registry->entries.emplace(name, entry);
    std::weak_ptr<Registry> weakRegistry = m_registry;
    std::weak_ptr<Entry> weakEntry = entry;
    return Subscription([weakRegistry, weakEntry, name] {
        auto live = weakEntry.lock();
        if (!live)
            return;
        // Clearing the flag before the erase stops a post that has already copied this entry from
        // calling its handler.
        live->active = false;
        auto registry = weakRegistry.lock();
        if (!registry)
            return;
        auto [begin, end] = registry->entries.equal_range(name);
        for (auto it = begin; it != end; ++it) {
            if (it->second == live) {
                registry->entries.erase(it);
                break;
            }
        }
    });
}

void NotificationCenter::post(const std::string& name, std::any object)
{
    // The receivers are copied first, so handlers may subscribe or cancel during the post without
    // disturbing the iteration.
    std::vector<std::shared_ptr<Entry>> receivers;
    auto [begin, end] = m_registry->entries.equal_range(name);
    for (auto it = begin; it != end; ++it)
        receivers.push_back(it->second);
    const Notification notification { name, std::move(object) };
    for (auto& entry : receivers) {
        if (entry->active && entry->handler) {
            // The handler is copied so it stays alive even if it cancels its own subscription
            // while running.
            auto handler = entry->handler;
            handler(notification);
        }
    }
}

} // namespace tavilo
