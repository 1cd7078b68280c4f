// The gateway client streaming from a scripted server on 127.0.0.1, with the main loop run
// the way tests run it (ManualLoop waiting for posted work).
//   - StreamThroughput: 100,000 small chunks sent as fast as the server can write them;
//     chunks per second through to the consumer.
//   - ChunkLatency: chunks sent one every half millisecond, each carrying the time it was
//     written; the time from the write to the consumer (mean, median, 99th percentile).
//   - CancelDuringStall: the server sends one chunk and then nothing; the consumer cancels on
//     that chunk; the time until the server sees the connection close.
#include "studio/ScriptedHttpServer.h"

#include "base/ManualLoop.h"
#include "base/PreferencesStore.h"
#include "studio/StudioClient.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <numeric>

using namespace tavilo;
using namespace std::chrono_literals;
using Server = ScriptedHttpServer;
using Clock = std::chrono::steady_clock;

namespace {

StudioRequest request()
{
    StudioRequest r;
    r.templateId = "short-video";
    r.templateVersion = 1;
    r.locale = "en";
    r.targetDurationSec = 60;
    r.effort = "fast";
    return r;
}

struct World {
    Server server;
    ManualLoop loop;
    PreferencesStore preferences;
    std::unique_ptr<StudioClient> client;

    World()
    {
        setenv("no_proxy", "*", 1);
        preferences.writeText(StudioClient::kGatewayURLKey, server.baseURL());
        client = StudioClient::make(loop, preferences);
    }

    // Streams once; onChunk sees every chunk on the loop. Returns whether it ended cleanly.
    bool stream(const std::function<void(const std::string&)>& onChunk)
    {
        bool ended = false;
        bool clean = false;
        auto handle = client->stream(request(), StudioStreamConsumer {
            [&](std::string chunk) { onChunk(chunk); },
            [&](std::optional<StudioError> error) {
                ended = true;
                clean = !error;
            } });
        const auto deadline = Clock::now() + 120s;
        while (!ended && Clock::now() < deadline)
            loop.waitForPosted(100ms);
        return clean;
    }
};

std::string stamp()
{
    return Server::dataLine(std::to_string(Clock::now().time_since_epoch().count()));
}

void StreamThroughput(benchmark::State& state)
{
    const auto count = static_cast<size_t>(state.range(0));
    World world;
    Server::Reply reply;
    for (size_t i = 0; i < count; ++i)
        reply.steps.push_back(Server::send(Server::dataLine("word ")));
    reply.steps.push_back(Server::send("data: [DONE]\n"));
    world.server.route("/v1/generate", reply);
    for (auto _ : state) {
        size_t received = 0;
        if (!world.stream([&](const std::string&) { ++received; }) || received != count)
            state.SkipWithError("the stream did not deliver every chunk");
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
    state.counters["chunks_per_s"] = benchmark::Counter(static_cast<double>(state.iterations() * count), benchmark::Counter::kIsRate);
}

void ChunkLatency(benchmark::State& state)
{
    const auto count = static_cast<size_t>(state.range(0));
    World world;
    Server::Reply reply;
    for (size_t i = 0; i < count; ++i) {
        reply.steps.push_back(Server::sendMade(stamp));
        reply.steps.push_back(Server::pause(500us));
    }
    reply.steps.push_back(Server::send("data: [DONE]\n"));
    world.server.route("/v1/generate", reply);
    std::vector<double> microseconds;
    for (auto _ : state) {
        world.stream([&](const std::string& chunk) {
            const auto sent = Clock::time_point(Clock::duration(std::stoll(chunk)));
            microseconds.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
        });
    }
    std::sort(microseconds.begin(), microseconds.end());
    if (microseconds.empty())
        return;
    state.counters["mean_us"] = std::accumulate(microseconds.begin(), microseconds.end(), 0.0) / static_cast<double>(microseconds.size());
    state.counters["p50_us"] = microseconds[microseconds.size() / 2];
    state.counters["p99_us"] = microseconds[microseconds.size() * 99 / 100];
    state.counters["max_us"] = microseconds.back();
}

void CancelDuringStall(benchmark::State& state)
{
    std::vector<double> milliseconds;
    for (auto _ : state) {
        World world;
        world.server.route("/v1/generate", { 200, {}, { Server::send(Server::dataLine("a")), Server::stallUntilClosed() } });
        std::optional<Clock::time_point> cancelledAt;
        std::unique_ptr<StudioStream> stream;
        stream = world.client->stream(request(), StudioStreamConsumer {
            [&](std::string) {
                cancelledAt = Clock::now();
                stream->cancel();
            },
            {} });
        const auto deadline = Clock::now() + 10s;
        while (!cancelledAt && Clock::now() < deadline)
            world.loop.waitForPosted(100ms);
        const auto closedAt = world.server.waitForClientClose(5s);
        if (!cancelledAt || !closedAt) {
            state.SkipWithError("no close seen");
            break;
        }
        const double ms = std::chrono::duration<double, std::milli>(*closedAt - *cancelledAt).count();
        milliseconds.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
    if (milliseconds.empty())
        return;
    std::sort(milliseconds.begin(), milliseconds.end());
    state.counters["mean_ms"] = std::accumulate(milliseconds.begin(), milliseconds.end(), 0.0) / static_cast<double>(milliseconds.size());
    state.counters["max_ms"] = milliseconds.back();
}

} // namespace

BENCHMARK(StreamThroughput)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(ChunkLatency)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(CancelDuringStall)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

BENCHMARK_MAIN();
