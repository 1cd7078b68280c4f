/*
 * Runs HTTP GET requests through libcurl's easy interface, one worker thread per fetch, and
 * delivers each response on the main loop. perform configures one transfer: a scheme check,
 * protocol and redirect limits, timeouts, and a Transfer record that the write and progress
 * callbacks share to cap the body and stop on cancellation. fetch starts and records a worker;
 * joinFinishedWorkers reaps the workers that have set their finished flag, and the destructor sets
 * the shared cancelled flag and joins the rest. A completion runs only if that flag is still clear
 * both when the worker posts and when the main loop runs the task.
 */
#include "CurlHttpFetcher.h"

#include "base/CurlGlobal.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>
#include <string_view>

namespace tavilo {

namespace {

// What the write and progress callbacks of one transfer share with it.
struct Transfer {
    std::string* body = nullptr;
    size_t maxBodyBytes = 0;
    bool tooLarge = false;
    const std::atomic<bool>* cancelled = nullptr;
};

// Refuses the chunk that would take the body past maxBodyBytes, e.g. with a limit of 1000 and 900
// bytes held, a 200-byte chunk fails; a limit of zero fails any data.
size_t receiveBody(char* data, size_t size, size_t count, void* context)
{
    auto& transfer = *static_cast<Transfer*>(context);
    const size_t bytes = size * count;
    if (transfer.body->size() + bytes > transfer.maxBodyBytes) {
        transfer.tooLarge = true;
        // Anything but the count given ends the transfer with CURLE_WRITE_ERROR.
        return 0;
    }
    transfer.body->append(data, bytes);
    return bytes;
}

// A nonzero return aborts the transfer, which ends up as a transport failure.
int checkCancelled(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<Transfer*>(context)->cancelled->load() ? 1 : 0;
}

// curl would guess a scheme for an address without one; only http and https are wanted.
bool hasWebScheme(std::string_view url)
{
    const auto startsWith = [&](std::string_view scheme) {
        return url.size() >= scheme.size() && std::equal(scheme.begin(), scheme.end(), url.begin(), [](char s, char u) {
            return s == (u >= 'A' && u <= 'Z' ? static_cast<char>(u - 'A' + 'a') : u);
        });
    };
    return startsWith("http://") || startsWith("https://");
}

HttpResponse failed(HttpResponse::Failure failure, std::string message)
{
    HttpResponse response;
    response.failure = failure;
    response.message = std::move(message);
    return response;
}

HttpResponse perform(const HttpRequest& request, const std::atomic<bool>& cancelled)
{
    if (!hasWebScheme(request.url))
        return failed(HttpResponse::Failure::refused, "only http and https addresses are fetched");
    const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl)
        return failed(HttpResponse::Failure::transport, "the HTTP library could not start");

    HttpResponse response;
    Transfer transfer { &response.body, request.maxBodyBytes, false, &cancelled };
    char errors[CURL_ERROR_SIZE] = {};
    // At least 1 ms, because a zero timeout means no timeout to curl; the same value bounds both
    // the connect and the whole transfer.
    const long timeoutMs = std::max<long>(1,
        static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(request.timeout).count()));
    CURL* handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    // Both the first request and any redirect target are held to http and https.
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    // A negative maxRedirects is clamped to zero.
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, static_cast<long>(std::max(0, request.maxRedirects)));
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    // Signals are process-wide; a worker thread must not use them for timeouts.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED));
    if (!request.userAgent.empty())
        curl_easy_setopt(handle, CURLOPT_USERAGENT, request.userAgent.c_str());
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errors);
    // A declared length over the limit is refused before the body comes.
    curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBodyBytes));
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, receiveBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, checkCancelled);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);

    // Any completed transfer counts as success here, whatever its HTTP status; the caller reads
    // response.status.
    const CURLcode code = curl_easy_perform(handle);
    if (code == CURLE_OK) {
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &response.status);
        return response;
    }
    // Curl's error buffer holds a more specific message than the generic text for the code, when
    // it was filled.
    const std::string message = errors[0] ? std::string(errors) : std::string(curl_easy_strerror(code));
    // Either the write callback overflowed or the declared length passed the limit.
    if (transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
        return failed(HttpResponse::Failure::tooLarge,
            "the answer is longer than " + std::to_string(request.maxBodyBytes) + " bytes");
    if (code == CURLE_UNSUPPORTED_PROTOCOL || code == CURLE_URL_MALFORMAT)
        return failed(HttpResponse::Failure::refused, message);
    return failed(HttpResponse::Failure::transport, message);
}

} // namespace

// Curl's global setup has to happen before any easy handle is created.
CurlHttpFetcher::CurlHttpFetcher(MainLoop& loop)
    : m_loop(loop)
    , m_cancelled(std::make_shared<std::atomic<bool>>(false))
{
    ensureCurlGlobalInit();
}

CurlHttpFetcher::~CurlHttpFetcher()
{
    // Workers see the flag in the progress callback and before posting, and tasks already posted
    // check it again, so no completion runs once destruction begins.
    m_cancelled->store(true);
    for (Worker& worker : m_workers)
        worker.thread.join();
}

void CurlHttpFetcher::joinFinishedWorkers()
{
    // Moves the unfinished workers to the front, joins the finished ones and erases them.
    const auto finished = std::partition(m_workers.begin(), m_workers.end(),
        [](const Worker& worker) { return !worker.finished->load(); });
    for (auto it = finished; it != m_workers.end(); ++it)
        it->thread.join();
    m_workers.erase(finished, m_workers.end());
}

void CurlHttpFetcher::fetch(HttpRequest request, Completion completion)
{
    // Reaping on every fetch keeps m_workers about as long as the number of fetches in flight.
    joinFinishedWorkers();
    auto finished = std::make_shared<std::atomic<bool>>(false);
    // The lambda holds its own shared_ptr copies of both flags, so they stay valid inside the
    // posted task even after the fetcher is gone.
    std::thread thread([loop = &m_loop, cancelled = m_cancelled, finished, request = std::move(request),
                           completion = std::move(completion)]() mutable {
        HttpResponse response = perform(request, *cancelled);
        // The fetcher, and so the loop, exists until this thread is joined; a completion
        // posted just before the fetcher goes is dropped on the main thread.
        if (!cancelled->load()) {
            loop->post([cancelled, completion = std::move(completion), response = std::move(response)]() mutable {
                if (!cancelled->load() && completion)
                    completion(std::move(response));
            });
        }
        // Set last, after the post, so a worker is joined only once it has nothing left to do.
        finished->store(true);
    });
    m_workers.push_back(Worker { std::move(thread), std::move(finished) });
}

} // namespace tavilo
