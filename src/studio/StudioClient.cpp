#include "studio/StudioClient.h"

#include "base/CurlGlobal.h"
#include "base/Trimmed.h"
#include "base/Uuid.h"
#include "studio/GatewayAddress.h"

#include <curl/curl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <mutex>

namespace tavilo {

struct StudioClient::Shared {
    // Both on the main thread only.
    std::optional<int64_t> quota;
    bool alive = true;
};

namespace {

using Clock = std::chrono::steady_clock;

// Lets the main thread stop a transfer that runs on a worker: the flag is checked whenever
// the transfer loop wakes, and the wake-up makes it wake at once even while nothing arrives.
struct TransferControl {
    std::mutex mutex;
    CURLM* multi = nullptr; // while the transfer loop runs
    std::atomic<bool> cancelled { false };

    void cancel()
    {
        cancelled = true;
        std::lock_guard lock(mutex);
        if (multi)
            curl_multi_wakeup(multi);
    }
};

struct TransferPlan {
    std::string url;
    bool post = false;
    std::string body;
    std::vector<std::string> headers;
    // Until the first byte of the answer.
    Duration firstByte {};
    // Between bytes once the answer has begun.
    Duration silence {};
    Duration total {};
};

// What a transfer's callbacks tell the code that reads the answer; called on the worker.
class TransferSink {
public:
    virtual ~TransferSink() = default;
    virtual void headersComplete(long status, std::optional<int64_t> quota) = 0;
    // False when the rest of the body is not wanted.
    virtual bool body(std::string_view bytes) = 0;
};

struct TransferOutcome {
    CURLcode code = CURLE_OK;
    bool cancelled = false;
    // No byte for the silence (or first-byte) limit, or the whole limit ran out.
    bool timedOut = false;
    // The sink asked for no more of the body.
    bool stoppedBySink = false;
    bool headersDone = false;
};

struct TransferContext {
    TransferSink* sink = nullptr;
    CURL* handle = nullptr;
    Clock::time_point lastByte {};
    bool anyByte = false;
    bool headersDone = false;
    bool stoppedBySink = false;
    std::optional<int64_t> quota;
};

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

size_t receiveHeader(char* data, size_t size, size_t count, void* userData)
{
    auto& context = *static_cast<TransferContext*>(userData);
    const size_t bytes = size * count;
    context.lastByte = Clock::now();
    context.anyByte = true;
    const std::string_view line(data, bytes);
    if (line.starts_with("HTTP/")) {
        // A new response (after an interim 1xx one): its own headers count.
        context.quota.reset();
        return bytes;
    }
    if (line == "\r\n" || line == "\n") {
        long status = 0;
        curl_easy_getinfo(context.handle, CURLINFO_RESPONSE_CODE, &status);
        if (status >= 200 && !context.headersDone) {
            context.headersDone = true;
            context.sink->headersComplete(status, context.quota);
        }
        return bytes;
    }
    const size_t colon = line.find(':');
    if (colon != std::string_view::npos && equalsIgnoringCase(line.substr(0, colon), "X-Quota-Remaining")) {
        // A value that is not a decimal integer leaves the last one known as it was.
        if (const auto quota = parseQuotaRemaining(trimmed(line.substr(colon + 1), " \t\r\n")))
            context.quota = quota;
    }
    return bytes;
}

size_t receiveBody(char* data, size_t size, size_t count, void* userData)
{
    auto& context = *static_cast<TransferContext*>(userData);
    const size_t bytes = size * count;
    context.lastByte = Clock::now();
    context.anyByte = true;
    if (!context.headersDone) {
        long status = 0;
        curl_easy_getinfo(context.handle, CURLINFO_RESPONSE_CODE, &status);
        context.headersDone = true;
        context.sink->headersComplete(status, context.quota);
    }
    if (!context.sink->body(std::string_view(data, bytes))) {
        context.stoppedBySink = true;
        // Anything but the count given ends the transfer.
        return 0;
    }
    return bytes;
}

bool isLoopbackAddress(const sockaddr* address)
{
    if (address->sa_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
        return (ntohl(v4->sin_addr.s_addr) >> 24) == 127;
    }
    if (address->sa_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
        return IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr)
            || (IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr) && v6->sin6_addr.s6_addr[12] == 127);
    }
    return false;
}

// Plain http goes to this machine only, whatever a name resolves to: any other address is
// refused before a socket is made.
curl_socket_t openLoopbackSocket(void*, curlsocktype, curl_sockaddr* address)
{
    if (!isLoopbackAddress(&address->addr))
        return CURL_SOCKET_BAD;
    return socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

long milliseconds(Duration d)
{
    return std::max<long>(1, static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count()));
}

// Runs one transfer to its end on the calling (worker) thread. The loop wakes for the
// network, for the silence limit, and for control.cancel(); it never sleeps.
TransferOutcome runTransfer(const TransferPlan& plan, TransferControl& control, TransferSink& sink)
{
    TransferOutcome outcome;
    const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(curl_easy_init(), curl_easy_cleanup);
    const std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)> multi(curl_multi_init(), curl_multi_cleanup);
    if (!easy || !multi) {
        outcome.code = CURLE_FAILED_INIT;
        return outcome;
    }
    CURL* handle = easy.get();
    TransferContext context;
    context.sink = &sink;
    context.handle = handle;

    curl_slist* headers = nullptr;
    for (const std::string& header : plan.headers)
        headers = curl_slist_append(headers, header.c_str());
    const std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerList(headers, curl_slist_free_all);

    const bool plainHttp = plan.url.starts_with("http://");
    curl_easy_setopt(handle, CURLOPT_URL, plan.url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, plainHttp ? "http" : "https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    // Signals are process-wide; timeouts on a worker thread must not use them. The threaded
    // resolver then still honours the limits.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED));
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
#if LIBCURL_VERSION_NUM >= 0x075700
    // A transfer cancelled while its name is being resolved would otherwise wait for the
    // resolver thread to finish (up to the system resolver's own timeout) before this worker
    // can end; with this the resolver thread is left to end by itself.
    curl_easy_setopt(handle, CURLOPT_QUICK_EXIT, 1L);
#endif
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, milliseconds(plan.firstByte));
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, milliseconds(plan.total));
    if (plainHttp) {
        curl_easy_setopt(handle, CURLOPT_NOPROXY, "*");
        curl_easy_setopt(handle, CURLOPT_OPENSOCKETFUNCTION, openLoopbackSocket);
    }
    if (plan.post) {
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(plan.body.size()));
        curl_easy_setopt(handle, CURLOPT_COPYPOSTFIELDS, plan.body.c_str());
    } else {
        curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headerList.get());
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, receiveHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &context);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, receiveBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &context);

    curl_multi_add_handle(multi.get(), handle);
    {
        std::lock_guard lock(control.mutex);
        control.multi = multi.get();
    }
    const Clock::time_point start = Clock::now();
    const Clock::time_point end = start + plan.total;
    std::optional<CURLcode> result;
    while (true) {
        if (control.cancelled) {
            outcome.cancelled = true;
            break;
        }
        int running = 0;
        curl_multi_perform(multi.get(), &running);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
            if (message->msg == CURLMSG_DONE)
                result = message->data.result;
        }
        if (result || running == 0)
            break;
        const Clock::time_point now = Clock::now();
        const Clock::time_point quietUntil = context.anyByte ? context.lastByte + plan.silence : start + plan.firstByte;
        const Clock::time_point deadline = std::min(quietUntil, end);
        if (now >= deadline) {
            outcome.timedOut = true;
            break;
        }
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
        curl_multi_poll(multi.get(), nullptr, 0, static_cast<int>(std::min<long long>(wait, 1000)), nullptr);
    }
    {
        std::lock_guard lock(control.mutex);
        control.multi = nullptr;
    }
    curl_multi_remove_handle(multi.get(), handle);
    outcome.code = result.value_or(CURLE_OK);
    outcome.stoppedBySink = context.stoppedBySink;
    outcome.headersDone = context.headersDone;
    if (control.cancelled)
        outcome.cancelled = true;
    return outcome;
}

StudioError errorForTransport(CURLcode code, bool headersDone)
{
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    // The connection was lost: reset, closed before the answer or in the middle of it.
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
        return StudioError::of(StudioError::Kind::offline);
    // An answer that is not HTTP (libcurl reports HTTP/0.9 as an unsupported protocol).
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_UNSUPPORTED_PROTOCOL:
        if (!headersDone)
            return StudioError::of(StudioError::Kind::upstreamFailed);
        return StudioError::of(StudioError::Kind::interrupted);
    default:
        return StudioError::of(StudioError::Kind::interrupted);
    }
}

struct StreamEvent {
    enum class Kind { quota, chunk, end };
    Kind kind = Kind::chunk;
    int64_t quota = 0;
    std::string text;
    std::optional<StudioError> error;
};

// The main thread's side of one generation.
struct StreamState {
    std::shared_ptr<StudioClient::Shared> client;
    StudioStreamConsumer consumer;
    // Ended or cancelled: nothing more reaches the consumer.
    bool finished = false;
    std::shared_ptr<TransferControl> control;

    void stop()
    {
        finished = true;
        consumer = {};
        control->cancel();
    }
};

void deliver(const std::shared_ptr<StreamState>& state, std::vector<StreamEvent>& events)
{
    for (StreamEvent& event : events) {
        if (event.kind == StreamEvent::Kind::quota) {
            if (state->client->alive)
                state->client->quota = event.quota;
            continue;
        }
        if (state->finished)
            return;
        if (event.kind == StreamEvent::Kind::chunk) {
            if (state->consumer.onChunk)
                state->consumer.onChunk(std::move(event.text));
            continue;
        }
        state->finished = true;
        auto onEnd = std::move(state->consumer.onEnd);
        state->consumer = {};
        if (onEnd)
            onEnd(event.error);
        return;
    }
}

// Reads a generation's answer on the worker: the event stream of a 200 answer line by line,
// or the start of an error answer's body. What it finds goes to the main loop in batches,
// one per read, in order.
class GenerateSink final : public TransferSink {
public:
    GenerateSink(MainLoop& loop, std::shared_ptr<StreamState> state, ShortTimeFormatter formatTime)
        : m_loop(loop)
        , m_state(std::move(state))
        , m_formatTime(std::move(formatTime))
    {
    }

    void headersComplete(long status, std::optional<int64_t> quota) override
    {
        m_status = status;
        if (quota)
            m_batch.push_back({ StreamEvent::Kind::quota, *quota, {}, {} });
        post();
    }

    bool body(std::string_view bytes) override
    {
        if (m_status == 200) {
            m_lines.feed(bytes, [this](std::string_view line) { streamLine(line); });
            post();
            return !m_done;
        }
        // Lines joined without separators are the bytes without their line ends. A line
        // still open counts as soon as it alone makes the text long enough, so a body that
        // never ends a line is not waited for.
        for (const char c : bytes) {
            if (c != '\r' && c != '\n') {
                m_errorLine += c;
            } else if (!m_errorBody.addLine(m_errorLine)) {
                return false;
            } else {
                m_errorLine.clear();
            }
        }
        if (m_errorBody.wouldFillWith(m_errorLine)) {
            m_errorBody.addLine(m_errorLine);
            return false;
        }
        return true;
    }

    void finish(const TransferOutcome& outcome)
    {
        if (outcome.cancelled)
            return;
        if (m_done)
            return end(std::nullopt);
        if (outcome.timedOut)
            return end(StudioError::of(StudioError::Kind::offline));
        if (outcome.stoppedBySink || outcome.code == CURLE_OK) {
            if (m_status == 200) {
                m_lines.finish([this](std::string_view line) { streamLine(line); });
                return end(std::nullopt);
            }
            if (!m_errorBody.full())
                m_errorBody.addLine(m_errorLine);
            return end(errorForStatus(m_status, m_errorBody.text(), m_formatTime));
        }
        end(errorForTransport(outcome.code, outcome.headersDone));
    }

private:
    void streamLine(std::string_view line)
    {
        StudioStreamLine parsed = parseStreamLine(line);
        if (parsed.kind == StudioStreamLine::Kind::done) {
            m_done = true;
            m_lines.stop();
        } else if (parsed.kind == StudioStreamLine::Kind::content) {
            m_batch.push_back({ StreamEvent::Kind::chunk, 0, std::move(parsed.content), {} });
        }
    }

    void end(std::optional<StudioError> error)
    {
        m_batch.push_back({ StreamEvent::Kind::end, 0, {}, std::move(error) });
        post();
    }

    void post()
    {
        if (m_batch.empty())
            return;
        m_loop.post([state = m_state, events = std::move(m_batch)]() mutable { deliver(state, events); });
        m_batch.clear();
    }

    MainLoop& m_loop;
    std::shared_ptr<StreamState> m_state;
    ShortTimeFormatter m_formatTime;
    long m_status = 0;
    LineSplitter m_lines;
    ErrorBodyCollector m_errorBody;
    std::string m_errorLine;
    bool m_done = false;
    std::vector<StreamEvent> m_batch;
};

// The health check wants the status alone.
class StatusSink final : public TransferSink {
public:
    void headersComplete(long status, std::optional<int64_t>) override { m_status = status; }
    bool body(std::string_view) override { return false; }
    long status() const { return m_status; }

private:
    long m_status = 0;
};

class ClientStream final : public StudioStream {
public:
    explicit ClientStream(std::shared_ptr<StreamState> state)
        : m_state(std::move(state))
    {
    }
    ~ClientStream() override { cancel(); }
    void cancel() override { m_state->stop(); }

private:
    std::shared_ptr<StreamState> m_state;
};

} // namespace

std::unique_ptr<StudioClient> StudioClient::make(MainLoop& loop, PreferencesStore& preferences, Options options)
{
    const auto stored = preferences.readText(kGatewayURLKey);
    const std::string text = stored && !stored->empty() ? *stored : std::string(kDefaultGatewayURL);
    const auto baseURL = parseGatewayURL(text);
    if (!baseURL || !gatewayAddressAllowed(*baseURL))
        return nullptr;
    ensureCurlGlobalInit();
    return std::unique_ptr<StudioClient>(new StudioClient(loop, preferences, *baseURL, std::move(options)));
}

StudioClient::StudioClient(MainLoop& loop, PreferencesStore& preferences, std::string baseURL, Options options)
    : m_loop(loop)
    , m_preferences(preferences)
    , m_baseURL(std::move(baseURL))
    , m_options(std::move(options))
    , m_shared(std::make_shared<Shared>())
{
}

StudioClient::~StudioClient()
{
    m_shared->alive = false;
    for (Worker& worker : m_workers)
        worker.cancel();
    for (Worker& worker : m_workers)
        worker.thread.join();
}

std::optional<int64_t> StudioClient::quotaRemaining() const
{
    return m_shared->quota;
}

std::string StudioClient::deviceToken(PreferencesStore& preferences)
{
    if (auto token = preferences.readText(kDeviceTokenKey))
        return *token;
    std::string token = Uuid::create().toString();
    preferences.writeText(kDeviceTokenKey, token);
    return token;
}

void StudioClient::joinFinishedWorkers()
{
    const auto finished = std::partition(m_workers.begin(), m_workers.end(),
        [](const Worker& worker) { return !worker.finished->load(); });
    for (auto it = finished; it != m_workers.end(); ++it)
        it->thread.join();
    m_workers.erase(finished, m_workers.end());
}

void StudioClient::startWorker(std::function<void()> body, std::function<void()> cancel,
    std::shared_ptr<std::atomic<bool>> finished)
{
    joinFinishedWorkers();
    std::thread thread([body = std::move(body), finished] {
        body();
        finished->store(true);
    });
    m_workers.push_back(Worker { std::move(thread), std::move(finished), std::move(cancel) });
}

std::unique_ptr<StudioStream> StudioClient::stream(const StudioRequest& request, StudioStreamConsumer consumer)
{
    auto state = std::make_shared<StreamState>();
    state->client = m_shared;
    state->consumer = std::move(consumer);
    state->control = std::make_shared<TransferControl>();

    TransferPlan plan;
    plan.url = appendingPath(m_baseURL, "v1/generate");
    plan.post = true;
    plan.body = encodeRequest(request);
    plan.headers = {
        "Content-Type: application/json",
        "X-TV-App: tavilo/" + m_options.appVersion,
        "X-TV-Device: " + deviceToken(m_preferences),
        // The body goes at once; no waiting for a "100 Continue".
        "Expect:",
    };
    plan.firstByte = m_options.timeouts.request;
    plan.silence = m_options.timeouts.silence;
    plan.total = m_options.timeouts.resource;

    auto finished = std::make_shared<std::atomic<bool>>(false);
    startWorker(
        [loop = &m_loop, plan = std::move(plan), state, formatTime = m_options.formatTime]() {
            GenerateSink sink(*loop, state, formatTime);
            sink.finish(runTransfer(plan, *state->control, sink));
        },
        [state] { state->stop(); }, finished);
    return std::make_unique<ClientStream>(std::move(state));
}

void StudioClient::checkHealth(std::function<void(bool healthy)> done)
{
    auto control = std::make_shared<TransferControl>();
    TransferPlan plan;
    plan.url = appendingPath(m_baseURL, "v1/health");
    plan.firstByte = m_options.timeouts.health;
    plan.silence = m_options.timeouts.health;
    plan.total = m_options.timeouts.health;
    startWorker(
        [loop = &m_loop, plan = std::move(plan), control, shared = m_shared, done = std::move(done)]() mutable {
            StatusSink sink;
            const TransferOutcome outcome = runTransfer(plan, *control, sink);
            if (outcome.cancelled)
                return;
            const bool healthy = outcome.headersDone && sink.status() == 200 && !outcome.timedOut
                && (outcome.code == CURLE_OK || outcome.stoppedBySink);
            loop->post([shared, done = std::move(done), healthy] {
                if (shared->alive && done)
                    done(healthy);
            });
        },
        [control] { control->cancel(); }, std::make_shared<std::atomic<bool>>(false));
}

} // namespace tavilo
