#pragma once

#include "MainLoop.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

namespace tavilo {

// One GET request with the limits that keep a fetch small and short.
struct HttpRequest {
    std::string url;
    // The whole exchange, connecting and redirects included, ends after this time.
    Duration timeout = std::chrono::seconds(15);
    // A longer body ends the fetch with Failure::tooLarge.
    size_t maxBodyBytes = 64 * 1024;
    int maxRedirects = 3;
    // Sent as the User-Agent header when not empty.
    std::string userAgent;
};

struct HttpResponse {
    enum class Failure {
        // An answer came: status and body are set, whatever the status.
        none,
        // No answer: the name did not resolve, the connection or TLS failed, the time ran
        // out, too many redirects. message says which, in the HTTP library's words.
        transport,
        // The body was longer than the request allows.
        tooLarge,
        // The address, or one redirected to, is not an http or https URL.
        refused,
    };
    Failure failure = Failure::none;
    std::string message;
    long status = 0;
    std::string body;
};

// Fetches URLs off the main thread. The only thing sent is the request itself: no cookies,
// no stored credentials, no referrer.
class HttpFetcher {
public:
    using Completion = std::function<void(HttpResponse)>;

    virtual ~HttpFetcher() = default;

    // Starts fetching request.url. completion runs later on the main loop, never inside this
    // call. Destroying the fetcher cancels the fetches in flight; their completions never run.
    virtual void fetch(HttpRequest request, Completion completion) = 0;
};

} // namespace tavilo
