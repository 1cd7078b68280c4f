#pragma once

#include "base/MainLoop.h"
#include "base/PreferencesStore.h"
#include "studio/StudioGenerating.h"
#include "studio/StudioStreamProtocol.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tavilo {

// How long the client waits. The defaults are the product's; tests shorten them.
struct StudioClientTimeouts {
    // A generation's own limit: connecting and waiting for the first byte of the answer.
    Duration request = std::chrono::seconds(60);
    // The longest silence between two bytes of an answer that has begun.
    Duration silence = std::chrono::seconds(30);
    // The whole transfer, however lively.
    Duration resource = std::chrono::seconds(300);
    // The health check, start to end.
    Duration health = std::chrono::seconds(5);
};

// Talks to the script-generation gateway: POSTs a request to "v1/generate" and streams the
// answer's server-sent events back as the script's pieces, keeps the daily quota the gateway
// reports in "X-Quota-Remaining", and checks "v1/health". Every transfer runs on a worker
// thread of its own with libcurl; what it yields reaches the consumer in order on the main
// loop. HTTPS certificates are verified against the system's store; plain http is spoken
// only to this machine. Redirects are not followed and no cookies are kept.
class StudioClient final : public StudioGenerating {
public:
    static constexpr const char* kGatewayURLKey = "studioGatewayURL";
    static constexpr const char* kDeviceTokenKey = "studioDeviceToken";
    // Where generations go unless "studioGatewayURL" names another gateway.
    static constexpr std::string_view kDefaultGatewayURL = "https://studio.tavilo.app/";

    struct Options {
        // Sent as "X-TV-App: tavilo/<version>".
        std::string appVersion = "0";
        StudioClientTimeouts timeouts;
        // Turns the instant in a quota answer into the hint the user sees.
        ShortTimeFormatter formatTime = localShortTime;
    };

    // The client for the gateway "studioGatewayURL" names (the default one when it is absent
    // or empty), or none when that text is not an http or https address this client may use.
    // loop and preferences must outlive the client.
    static std::unique_ptr<StudioClient> make(MainLoop& loop, PreferencesStore& preferences, Options options);
    static std::unique_ptr<StudioClient> make(MainLoop& loop, PreferencesStore& preferences)
    {
        return make(loop, preferences, Options {});
    }

    // Cancels the transfers in flight and waits for their threads, which notice at once.
    ~StudioClient() override;
    StudioClient(const StudioClient&) = delete;
    StudioClient& operator=(const StudioClient&) = delete;

    [[nodiscard]] std::unique_ptr<StudioStream> stream(const StudioRequest& request, StudioStreamConsumer consumer) override;
    std::optional<int64_t> quotaRemaining() const override;

    // Asks "v1/health"; `done` runs later on the main loop with true exactly for a 200 answer.
    // It never runs once the client is gone.
    void checkHealth(std::function<void(bool healthy)> done);

    const std::string& baseURL() const { return m_baseURL; }

    // This installation's anonymous identifier: the stored "studioDeviceToken", or a new
    // random UUID stored there the first time.
    static std::string deviceToken(PreferencesStore& preferences);

    // What the client shares with its workers' posted tasks; public only for the source file.
    struct Shared;

private:
    StudioClient(MainLoop& loop, PreferencesStore& preferences, std::string baseURL, Options options);

    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
        std::function<void()> cancel;
    };
    void startWorker(std::function<void()> body, std::function<void()> cancel, std::shared_ptr<std::atomic<bool>> finished);
    void joinFinishedWorkers();

    MainLoop& m_loop;
    PreferencesStore& m_preferences;
    std::string m_baseURL;
    Options m_options;
    std::shared_ptr<Shared> m_shared;
    std::vector<Worker> m_workers;
};

} // namespace tavilo
