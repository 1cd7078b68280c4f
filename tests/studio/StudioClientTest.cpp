// The gateway client against a scripted HTTP server on 127.0.0.1.
#include "ScriptedHttpServer.h"

#include "base/ManualLoop.h"
#include "base/PreferencesStore.h"
#include "studio/StudioClient.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace tavilo;
using namespace std::chrono_literals;

namespace {

using Server = ScriptedHttpServer;
using Kind = StudioError::Kind;

// What one consumer saw: each chunk in arrival order, whether the end callback ran, and the error
// it passed, where nullopt means a normal end.
struct Outcome {
    std::vector<std::string> chunks;
    bool ended = false;
    std::optional<StudioError> error;
};

// Every field is set, so the first test can check that the received body decodes back to exactly
// this value, the non-ASCII topic included.
StudioRequest sampleRequest()
{
    StudioRequest request;
    request.templateId = "short-video";
    request.templateVersion = 3;
    request.locale = "zh";
    request.targetDurationSec = 60;
    request.tone = StudioTone::warm;
    request.fields = { { "topic", "剪辑" } };
    request.effort = "fast";
    return request;
}

// Each test gets its own scripted server, a ManualLoop whose posted callbacks run only inside
// waitForPosted, and the preferences store holding the gateway URL and later the device token.
// Clients are locals in each test, so they are destroyed before these members.
class StudioClientTest : public ::testing::Test {
protected:
    // Any proxy of the environment is bypassed for the loopback server anyway; this keeps the
    // behaviour the same if that ever changes.
    static void SetUpTestSuite() { setenv("no_proxy", "*", 1); }

    // The URL goes into preferences before StudioClient::make, since the options carry no gateway.
    // A failed make fails the test through EXPECT_TRUE, but the null result is still returned.
    std::unique_ptr<StudioClient> makeClient(const std::string& url)
    {
        preferences.writeText(StudioClient::kGatewayURLKey, url);
        StudioClient::Options options;
        options.appVersion = "1.2.3";
        // Short limits keep the stall tests quick; the product's are 60, 30, 300 and 5 s.
        options.timeouts.request = 1s;
        options.timeouts.silence = 300ms;
        options.timeouts.resource = 20s;
        options.timeouts.health = 3s;
        // A fixed locale and zone make quota hints read the same on every machine: a reset at
        // 08:00 UTC shows as 08:00.
        options.formatTime = [](double unixSeconds) { return shortTimeIn(unixSeconds, "en_GB", "UTC"); };
        auto made = StudioClient::make(loop, preferences, options);
        EXPECT_TRUE(made) << url;
        return made;
    }
    std::unique_ptr<StudioClient> makeClient() { return makeClient(server.baseURL()); }

    // Streams and runs the loop until the stream ends.
    Outcome run(StudioClient& client, const StudioRequest& request = sampleRequest())
    {
        Outcome outcome;
        // The callbacks write into outcome by reference, and the handle is held in stream until
        // the wait below is over.
        auto stream = client.stream(request, StudioStreamConsumer {
            [&](std::string chunk) { outcome.chunks.push_back(std::move(chunk)); },
            [&](std::optional<StudioError> error) {
                outcome.ended = true;
                outcome.error = std::move(error);
            },
        });
        // Callbacks must come through the loop; an end reported before stream() returns would
        // reach the consumer before the caller holds the handle.
        EXPECT_FALSE(outcome.ended) << "ended inside stream()";
        // 15 s is far above every limit set in makeClient, so a stream that never ends fails here
        // instead of hanging; each 50 ms slice runs what was posted and rechecks the flag.
        const auto deadline = std::chrono::steady_clock::now() + 15s;
        while (!outcome.ended && std::chrono::steady_clock::now() < deadline)
            loop.waitForPosted(50ms);
        EXPECT_TRUE(outcome.ended) << "the stream never ended";
        return outcome;
    }

    Server server;
    ManualLoop loop;
    PreferencesStore preferences;
};

TEST_F(StudioClientTest, PostsTheRequestWithItsHeadersAndStreamsTheChunks)
{
    // The script mixes what must be skipped: a keep-alive comment, event and id lines, non-JSON
    // and choice-less data lines, a bare data line. A data line without a space after the colon
    // still counts. An empty delta follows, then a [DONE] padded with spaces and tabs, then a data
    // line that must never arrive.
    server.route("/v1/generate",
        { 200, { { "X-Quota-Remaining", "12" }, { "Content-Type", "text/event-stream" } },
            { Server::send(": keep-alive\n\nevent: message\nid: 1\n"), Server::send(Server::dataLine("你")),
                Server::send("data:{\"choices\":[{\"delta\":{\"content\":\"好\"}}]}\n\n"),
                Server::send("data: not json\ndata: {\"choices\":[]}\ndata: {\"choices\":[{\"index\":0}]}\ndata:\n"),
                Server::send(Server::dataLine("")), Server::send("data: \t [DONE] \t\n" + Server::dataLine("after the end")) } });
    auto client = makeClient();
    const StudioRequest request = sampleRequest();
    const Outcome outcome = run(*client, request);

    // The empty delta is still a chunk, while the line after [DONE] never becomes one.
    EXPECT_EQ(outcome.chunks, (std::vector<std::string> { "你", "好", "" }));
    EXPECT_EQ(outcome.error, std::nullopt);
    EXPECT_EQ(client->quotaRemaining(), 12);

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& sent = requests[0];
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.path, "/v1/generate");
    // Header names are looked up in lower case; the app header joins a fixed name with the
    // appVersion set in makeClient.
    EXPECT_EQ(sent.header("content-type"), "application/json");
    EXPECT_EQ(sent.header("x-tv-app"), "tavilo/1.2.3");
    // The device header must carry the token the client stored under kDeviceTokenKey, and no
    // cookie goes with it.
    const auto token = preferences.readText(StudioClient::kDeviceTokenKey);
    ASSERT_TRUE(token);
    EXPECT_EQ(sent.header("x-tv-device"), *token);
    EXPECT_EQ(sent.header("cookie"), "");
    EXPECT_EQ(decodeRequest(sent.body), request);
}

// How the body is cut into reads must not change what comes out.
struct StreamShape {
    const char* name;
    std::vector<Server::Step> steps;
    std::vector<std::string> chunks;
};

class StreamShapes : public StudioClientTest, public ::testing::WithParamInterface<StreamShape> { };

TEST_P(StreamShapes, YieldTheChunksAndEndNormally)
{
    // The reply has no headers at all, not even a Content-Type, and the chunks must still come
    // through.
    server.route("/v1/generate", { 200, {}, GetParam().steps });
    auto client = makeClient();
    const Outcome outcome = run(*client);
    EXPECT_EQ(outcome.chunks, GetParam().chunks);
    EXPECT_EQ(outcome.error, std::nullopt);
}

// Three UTF-8 bytes; substr(0, 1) is the first byte alone, so the split case cuts the character in
// the middle.
const std::string kNi = "你";

// Each send is its own write and the 30 ms pauses keep writes apart, so the reads split where each
// case puts the cut. In crOnlyLineEnds a bare CR ends each line, so c after [DONE] never arrives.
INSTANTIATE_TEST_SUITE_P(Reads, StreamShapes,
    ::testing::Values(
        // The two halves of one character arrive in different reads.
        StreamShape { "utf8SplitInsideACharacter",
            { Server::send("data: {\"choices\":[{\"delta\":{\"content\":\"" + kNi.substr(0, 1)), Server::pause(30ms),
                Server::send(kNi.substr(1) + "好\"}}]}\n") },
            { "你好" } },
        // "[DONE]" then CR, and its LF in the next read: the line is "[DONE]", not "[DONE]\r".
        StreamShape { "crlfSplitBetweenWrites",
            { Server::send(Server::dataLine("a", "\r\n") + "data: [DONE]\r"), Server::pause(30ms),
                Server::send("\n" + Server::dataLine("never")) },
            { "a" } },
        StreamShape { "crOnlyLineEnds",
            { Server::send(Server::dataLine("a", "\r") + Server::dataLine("b", "\r") + "data: [DONE]\r" + Server::dataLine("c", "\r")) },
            { "a", "b" } },
        // Without "[DONE]" the end of the body ends the stream, its last line read as well.
        StreamShape { "endsWithoutDoneOrFinalLineEnd",
            { Server::send(Server::dataLine("a")), Server::send(Server::dataLine("b", "")) },
            { "a", "b" } }),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// One error answer: its status, the body sent in a single write, and the error the stream must end
// with, hint included.
struct StatusCase {
    const char* name;
    int status;
    std::string body;
    StudioError error;
};

class ErrorStatuses : public StudioClientTest, public ::testing::WithParamInterface<StatusCase> { };

TEST_P(ErrorStatuses, EndTheStreamWithTheirError)
{
    server.route("/v1/generate", { GetParam().status, {}, { Server::send(GetParam().body) } });
    auto client = makeClient();
    const Outcome outcome = run(*client);
    EXPECT_TRUE(outcome.chunks.empty());
    EXPECT_EQ(outcome.error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(Statuses, ErrorStatuses,
    ::testing::Values(
        StatusCase { "quotaWithResetTime", 429, "{\"error\":\"quota\",\n\"resetAt\":\"2026-12-14T08:00:00.000Z\"}",
            { Kind::quotaExceeded, "08:00" } },
        StatusCase { "quotaWithResetTimeWithoutFraction", 429, "{\"resetAt\":\"2026-12-14T16:30:00+08:00\"}",
            { Kind::quotaExceeded, "08:30" } },
        StatusCase { "quotaWithResetThatIsNoDate", 429, "{\"resetAt\":\"tomorrow\"}", { Kind::quotaExceeded, std::nullopt } },
        StatusCase { "quotaWithEmptyBody", 429, "", { Kind::quotaExceeded, std::nullopt } },
        // Only the first 2001 characters are kept, so a quota body longer than that no longer
        // decodes and gives no hint.
        StatusCase { "quotaBodyCutAt2001Characters", 429,
            "{\"padding\":\"" + std::string(2100, 'x') + "\",\n\"resetAt\":\"2026-12-14T08:00:00Z\"}",
            { Kind::quotaExceeded, std::nullopt } },
        StatusCase { "maintenance", 503, "down", { Kind::maintenance, std::nullopt } },
        StatusCase { "badRequest", 400, "{}", { Kind::badRequest, std::nullopt } },
        StatusCase { "serverError", 500, "oops", { Kind::upstreamFailed, std::nullopt } },
        StatusCase { "createdIsNotOk", 201, Server::dataLine("a"), { Kind::upstreamFailed, std::nullopt } }),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// Before any answer the quota is unknown. A 429 still updates it; a value that is not a plain
// decimal integer leaves the last good one. The header name matches in any case, and a negative
// count is kept.
TEST_F(StudioClientTest, QuotaHeaderCountsOnAnyAnswerAndOnlyWhenItIsANumber)
{
    auto client = makeClient();
    EXPECT_EQ(client->quotaRemaining(), std::nullopt);
    server.route("/v1/generate", { 429, { { "X-Quota-Remaining", "7" } }, { Server::send("{}") } });
    EXPECT_EQ(run(*client).error, StudioError::of(Kind::quotaExceeded));
    EXPECT_EQ(client->quotaRemaining(), 7);

    for (const char* notANumber : { "seven", "7.5", "", "+-3", "0x10" }) {
        server.route("/v1/generate", { 500, { { "X-Quota-Remaining", notANumber } }, {} });
        run(*client);
        EXPECT_EQ(client->quotaRemaining(), 7) << notANumber;
    }
    server.route("/v1/generate", { 200, { { "x-quota-remaining", "-2" } }, { Server::send("data: [DONE]\n") } });
    run(*client);
    EXPECT_EQ(client->quotaRemaining(), -2);
}

TEST_F(StudioClientTest, ALongErrorBodyIsNotReadToItsEnd)
{
    // The body goes on for ever (the server never ends it): the client stops after 2001
    // characters and closes the connection.
    server.route("/v1/generate", { 503, {}, { Server::send(std::string(3000, 'x')), Server::stallUntilClosed() } });
    auto client = makeClient();
    EXPECT_EQ(run(*client).error, StudioError::of(Kind::maintenance));
    // The server would never close, so this close can only come from the client.
    EXPECT_TRUE(server.waitForClientClose(2s));
}

TEST_F(StudioClientTest, AnAnswerThatIsNotHttpIsAnUpstreamFailure)
{
    // A raw reply writes its steps with no status line or headers; this greeting is not HTTP, so
    // it gives an upstream failure rather than offline.
    Server::Reply reply;
    reply.raw = true;
    reply.steps = { Server::send("SSH-2.0-OpenSSH_9.2\r\n") };
    server.route("/v1/generate", reply);
    auto client = makeClient();
    EXPECT_EQ(run(*client).error, StudioError::of(Kind::upstreamFailed));
}

TEST_F(StudioClientTest, RefusedConnectionIsOffline)
{
    // closedPort gives a port with nothing listening, so the connection is refused.
    auto client = makeClient("http://127.0.0.1:" + std::to_string(Server::closedPort()) + "/");
    const Outcome outcome = run(*client);
    EXPECT_EQ(outcome.error, StudioError::of(Kind::offline));
}

TEST_F(StudioClientTest, AServerThatStallsMidStreamEndsItOffline)
{
    // Only the silence limit can end this stream; the chunk sent before the stall must still
    // arrive.
    server.route("/v1/generate", { 200, {}, { Server::send(Server::dataLine("a")), Server::stallUntilClosed() } });
    auto client = makeClient();
    const auto start = std::chrono::steady_clock::now();
    const Outcome outcome = run(*client);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(outcome.chunks, std::vector<std::string> { "a" });
    EXPECT_EQ(outcome.error, StudioError::of(Kind::offline));
    // The silence limit is 300 ms here.
    EXPECT_GE(took, 300ms);
    EXPECT_TRUE(server.waitForClientClose(2s));
}

TEST_F(StudioClientTest, AServerThatNeverAnswersEndsItOffline)
{
    // Even when no answer comes at all, the stream ends, as offline rather than as an upstream
    // failure.
    server.route("/v1/generate", { 200, {}, { Server::stallUntilClosed() }, false, true });
    auto client = makeClient();
    EXPECT_EQ(run(*client).error, StudioError::of(Kind::offline));
}

TEST_F(StudioClientTest, AConnectionResetMidStreamEndsItOfflineAfterTheChunksSoFar)
{
    server.route("/v1/generate",
        { 200, {}, { Server::send(Server::dataLine("a") + Server::dataLine("b")), Server::pause(50ms), Server::reset() } });
    auto client = makeClient();
    const Outcome outcome = run(*client);
    EXPECT_EQ(outcome.chunks, (std::vector<std::string> { "a", "b" }));
    EXPECT_EQ(outcome.error, StudioError::of(Kind::offline));
}

TEST_F(StudioClientTest, CancellingClosesTheConnectionAtOnceEvenWhileTheServerIsSilent)
{
    server.route("/v1/generate", { 200, {}, { Server::send(Server::dataLine("a")), Server::stallUntilClosed() } });
    // Built without makeClient, so every option but silence keeps the value Options starts with.
    StudioClient::Options options;
    // A silence limit far beyond the test, so only the cancel can end the transfer.
    options.timeouts.silence = 60s;
    preferences.writeText(StudioClient::kGatewayURLKey, server.baseURL());
    auto client = StudioClient::make(loop, preferences, options);
    ASSERT_TRUE(client);

    std::vector<std::string> chunks;
    bool ended = false;
    // Declared before the call so the chunk callback can reach it; it is assigned as stream()
    // returns, before the loop runs any callback.
    std::unique_ptr<StudioStream> stream;
    std::optional<std::chrono::steady_clock::time_point> cancelledAt;
    stream = client->stream(sampleRequest(), StudioStreamConsumer {
        [&](std::string chunk) {
            chunks.push_back(chunk);
            cancelledAt = std::chrono::steady_clock::now();
            stream->cancel();
        },
        [&](std::optional<StudioError>) { ended = true; },
    });
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!cancelledAt && std::chrono::steady_clock::now() < deadline)
        loop.waitForPosted(50ms);
    ASSERT_TRUE(cancelledAt);
    // The close must come within 150 ms of the cancel, not after the 60 s silence limit.
    const auto closedAt = server.waitForClientClose(2s);
    ASSERT_TRUE(closedAt) << "the server never saw the connection close";
    const auto delay = std::chrono::duration_cast<std::chrono::milliseconds>(*closedAt - *cancelledAt);
    EXPECT_LT(delay, 150ms);
    // A further 100 ms of loop gives any late chunk or end callback the chance to show up.
    loop.waitForPosted(100ms);
    EXPECT_EQ(chunks, std::vector<std::string> { "a" });
    EXPECT_FALSE(ended) << "a cancelled stream says nothing more";
}

// The stream handle outlives the client; destroying the client mid-transfer must close the
// connection and call neither callback.
TEST_F(StudioClientTest, DestroyingTheClientEndsItsTransfersWithoutAWord)
{
    server.route("/v1/generate", { 200, {}, { Server::stallUntilClosed() } });
    auto client = makeClient();
    bool called = false;
    auto stream = client->stream(sampleRequest(), StudioStreamConsumer {
        [&](std::string) { called = true; }, [&](std::optional<StudioError>) { called = true; } });
    // Waiting for the request makes sure the client is destroyed mid-transfer, not before
    // connecting.
    ASSERT_TRUE(server.waitForRequestCount(1, 2s));
    client.reset();
    EXPECT_TRUE(server.waitForClientClose(2s));
    loop.waitForPosted(100ms);
    EXPECT_FALSE(called);
}

TEST_F(StudioClientTest, HealthIsTrueExactlyForA200)
{
    auto client = makeClient();
    // Gives nullopt when no answer comes within 10 s, which fails against either expected value.
    auto check = [&]() {
        std::optional<bool> healthy;
        client->checkHealth([&](bool answer) { healthy = answer; });
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!healthy && std::chrono::steady_clock::now() < deadline)
            loop.waitForPosted(50ms);
        return healthy;
    };
    server.route("/v1/health", { 200, {}, { Server::send("ok") } });
    EXPECT_EQ(check(), true);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    // Health is a GET and carries no device header, unlike generate.
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, "/v1/health");
    EXPECT_EQ(requests[0].header("x-tv-device"), "");

    // A 503 and a refused connection both give false; assigning the second client destroys the
    // first.
    server.route("/v1/health", { 503, {}, {} });
    EXPECT_EQ(check(), false);
    client = makeClient("http://127.0.0.1:" + std::to_string(Server::closedPort()));
    EXPECT_EQ(check(), false);
}

} // namespace
