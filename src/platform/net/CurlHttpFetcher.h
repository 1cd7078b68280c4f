#pragma once

#include "base/HttpFetch.h"
#include "base/MainLoop.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace tavilo {

// HttpFetcher on libcurl: each fetch runs on a worker thread of its own and posts its
// response to the main loop. Only http and https are spoken, also when redirected; the
// request carries the User-Agent it is given and nothing else of ours: the cookie engine
// stays off, .netrc is not read and no Referer is sent on redirects. The proxy settings of
// the environment (http_proxy, no_proxy, …) apply as for any command-line tool.
class CurlHttpFetcher final : public HttpFetcher {
public:
    // loop must outlive the fetcher.
    explicit CurlHttpFetcher(MainLoop& loop);
    // Cancels the fetches in flight and waits for their threads, which notice within about
    // a second.
    ~CurlHttpFetcher() override;
    CurlHttpFetcher(const CurlHttpFetcher&) = delete;
    CurlHttpFetcher& operator=(const CurlHttpFetcher&) = delete;

    void fetch(HttpRequest request, Completion completion) override;

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };

    void joinFinishedWorkers();

    MainLoop& m_loop;
    std::shared_ptr<std::atomic<bool>> m_cancelled;
    std::vector<Worker> m_workers;
};

} // namespace tavilo
