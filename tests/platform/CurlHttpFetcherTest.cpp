/*
 * Tests CurlHttpFetcher against a LocalHttpServer on the loopback address. Each fetch is run by
 * pumping the ManualLoop until the callback delivers an HttpResponse, and the answer must never be
 * delivered synchronously. The tests cover the headers actually sent, the redirect cap, the
 * body-size limit with and without a declared length, and scheme refusal both up front and after a
 * redirect. They also cover connection and timeout failures, and cancelling a transfer by
 * destroying the fetcher.
 */
#include "LocalHttpServer.h"

#include "base/ManualLoop.h"
#include "platform/net/CurlHttpFetcher.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

using namespace tavilo;
using namespace std::chrono_literals;

namespace {

// The fetcher is declared after the loop it is given and destroyed before it; the server is built
// first and destroyed last.
class CurlHttpFetcherTest : public ::testing::Test {
protected:
    // The fetches go straight to the loopback server, whatever proxy the environment names.
    static void SetUpTestSuite() { setenv("no_proxy", "*", 1); }

    // Each request gets a 10 s timeout, a 1024-byte body limit unless given another, at most 3
    // redirects and a fixed user agent.
    HttpRequest request(const std::string& url, size_t maxBodyBytes = 1024)
    {
        HttpRequest r;
        r.url = url;
        r.timeout = 10s;
        r.maxBodyBytes = maxBodyBytes;
        r.maxRedirects = 3;
        r.userAgent = "Tavilo/0.1.0";
        return r;
    }

    // Fetches and runs the loop until the answer is delivered.
    HttpResponse fetch(HttpRequest r)
    {
        std::optional<HttpResponse> response;
        fetcher.fetch(std::move(r), [&response](HttpResponse answer) { response = std::move(answer); });
        EXPECT_FALSE(response) << "delivered inside fetch()";
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (!response && std::chrono::steady_clock::now() < deadline)
            loop.waitForPosted(100ms);
        if (!response) {
            ADD_FAILURE() << "no answer";
            return {};
        }
        return *response;
    }

    LocalHttpServer server;
    ManualLoop loop;
    CurlHttpFetcher fetcher { loop };
};

} // namespace

TEST_F(CurlHttpFetcherTest, DeliversStatusAndBodyAndSendsOnlyTheRequest)
{
    server.route("/feed.json", { 200, R"({"version":"0.2.0"})" });
    const HttpResponse ok = fetch(request(server.url("/feed.json")));
    EXPECT_EQ(ok.failure, HttpResponse::Failure::none);
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.body, R"({"version":"0.2.0"})");

    // A 404 is still a completed fetch: failure stays none and the status carries the result.
    const HttpResponse missing = fetch(request(server.url("/nothing")));
    EXPECT_EQ(missing.failure, HttpResponse::Failure::none);
    EXPECT_EQ(missing.status, 404);

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    const auto& sent = requests[0];
    EXPECT_EQ(sent.method, "GET");
    EXPECT_EQ(sent.path, "/feed.json");
    // No cookie, no credentials, no referrer, no body: the host, who asks, what it takes.
    std::vector<std::string> names;
    for (const auto& header : sent.headers)
        names.push_back(header.first);
    EXPECT_EQ(names, (std::vector<std::string> { "host", "user-agent", "accept" }));
    EXPECT_EQ(sent.header("user-agent"), "Tavilo/0.1.0");
}

TEST_F(CurlHttpFetcherTest, FollowsAtMostThreeRedirects)
{
    server.route("/feed", { 200, "feed" });
    // Each hop points to the next number, and "/a3" and "/b4" point to "/feed". The a chain
    // therefore takes three redirects, within the limit of 3, while the b chain takes four and
    // must fail as a transport error with an empty body.
    for (const char* hop : { "/a1", "/a2", "/a3", "/b1", "/b2", "/b3", "/b4" }) {
        // For example "/a1" gives "/a" + "2" = "/a2".
        std::string next = std::string(hop).substr(0, 2) + std::to_string(hop[2] - '0' + 1);
        if (next == "/a4" || next == "/b5")
            next = "/feed";
        server.route(hop, { 302, "", { { "Location", next } } });
    }
    const HttpResponse three = fetch(request(server.url("/a1")));
    EXPECT_EQ(three.failure, HttpResponse::Failure::none);
    EXPECT_EQ(three.body, "feed");

    const HttpResponse four = fetch(request(server.url("/b1")));
    EXPECT_EQ(four.failure, HttpResponse::Failure::transport);
    EXPECT_NE(four.message.find("redirect"), std::string::npos) << four.message;
    EXPECT_EQ(four.body, "");

    // No hop may carry a referrer, and every hop, redirects included, keeps the user agent.
    for (const auto& sent : server.requests()) {
        EXPECT_EQ(sent.header("referer"), "") << sent.path;
        EXPECT_EQ(sent.header("user-agent"), "Tavilo/0.1.0") << sent.path;
    }
}

TEST_F(CurlHttpFetcherTest, ABodyOverTheLimitEndsTheFetch)
{
    struct Case {
        size_t length;
        bool sendLength;
        HttpResponse::Failure failure;
    };
    // The limit is 1024 bytes. Exactly 1024 passes with or without a declared length, a declared
    // 1025 is too large, and 200000 streamed without a length is cut off as too large too. A
    // failed fetch keeps no partial body.
    for (const Case c : { Case { 1024, true, HttpResponse::Failure::none },
             Case { 1024, false, HttpResponse::Failure::none },
             Case { 1025, true, HttpResponse::Failure::tooLarge },
             Case { 200000, false, HttpResponse::Failure::tooLarge } }) {
        SCOPED_TRACE(std::to_string(c.length) + (c.sendLength ? " with" : " without") + " a length");
        LocalHttpServer::Response response { 200, std::string(c.length, 'x') };
        response.sendLength = c.sendLength;
        server.route("/big", response);
        const HttpResponse answer = fetch(request(server.url("/big"), 1024));
        EXPECT_EQ(answer.failure, c.failure) << answer.message;
        EXPECT_EQ(answer.body.size(), c.failure == HttpResponse::Failure::none ? c.length : 0u);
    }
}

TEST_F(CurlHttpFetcherTest, OnlyHttpAndHttpsAreFetchedAlsoAfterARedirect)
{
    const std::string port = std::to_string(server.port());
    // A file URL, other schemes, a URL with no scheme and an empty string are all refused without
    // any connection, so the server records no request.
    for (const std::string& url : std::vector<std::string> { "file:///etc/hostname", "ftp://127.0.0.1:" + port + "/feed",
             "127.0.0.1:" + port + "/feed", "gopher://127.0.0.1:" + port + "/", "" }) {
        const HttpResponse answer = fetch(request(url));
        EXPECT_EQ(answer.failure, HttpResponse::Failure::refused) << url;
        EXPECT_FALSE(answer.message.empty()) << url;
    }
    EXPECT_TRUE(server.requests().empty());

    // A redirect to a file URL is refused as well, not followed.
    server.route("/elsewhere", { 302, "", { { "Location", "file:///etc/hostname" } } });
    const HttpResponse redirected = fetch(request(server.url("/elsewhere")));
    EXPECT_EQ(redirected.failure, HttpResponse::Failure::refused) << redirected.message;
    EXPECT_EQ(redirected.body, "");
}

TEST_F(CurlHttpFetcherTest, NoAnswerGivesTheLibrarysReason)
{
    // The message is the library's text, checked only for "onnect" so that either capitalisation
    // of "connect" matches.
    const HttpResponse closed = fetch(request("http://127.0.0.1:" + std::to_string(LocalHttpServer::closedPort()) + "/feed"));
    EXPECT_EQ(closed.failure, HttpResponse::Failure::transport);
    EXPECT_NE(closed.message.find("onnect"), std::string::npos) << closed.message;

    LocalHttpServer::Response silent { 200, "late" };
    silent.hold = true;
    server.route("/slow", silent);
    HttpRequest slow = request(server.url("/slow"));
    // The server holds the answer, so the 300 ms timeout has to end the fetch well before the 5 s
    // bound; release() then lets the held response finish.
    slow.timeout = 300ms;
    const auto start = std::chrono::steady_clock::now();
    const HttpResponse timedOut = fetch(slow);
    EXPECT_EQ(timedOut.failure, HttpResponse::Failure::transport);
    EXPECT_NE(timedOut.message.find("timed out"), std::string::npos) << timedOut.message;
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    server.release();
}

// Destroying the fetcher mid-transfer must return quickly and drop the callback, which stays
// undelivered even after the loop runs its pending tasks.
TEST_F(CurlHttpFetcherTest, DestroyingTheFetcherCancelsWhatIsInFlight)
{
    LocalHttpServer::Response held { 200, "late" };
    held.hold = true;
    server.route("/held", held);
    bool delivered = false;
    const auto start = std::chrono::steady_clock::now();
    {
        CurlHttpFetcher own(loop);
        own.fetch(request(server.url("/held")), [&delivered](HttpResponse) { delivered = true; });
        // Wait until the request has reached the server, so the cancel meets a live transfer.
        while (server.requests().empty() && std::chrono::steady_clock::now() - start < 10s)
            std::this_thread::sleep_for(10ms);
        ASSERT_EQ(server.requests().size(), 1u);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    loop.runPending();
    EXPECT_FALSE(delivered);
    server.release();
}
