/*
 * Tests `LocalSpeechEngine` against the fakes on a `ManualLoop`. `start` sends a creation request
 * to the factory, and the test answers it with `complete`. Callbacks the engine posts arrive only
 * when the loop runs them. Chunks that the test delivers through the recorder are decoded on
 * another thread, and the text comes back through the loop. The tests cover model selection, start
 * and stream failures, stopping while the engine loads, dropping results of stopped runs, and stop
 * or destruction that never waits for a running decode.
 */
#include "FakeWordTimedEngine.h"

#include "TempDir.h"
#include "base/DurableFile.h"
#include "follow/LocalSpeechEngine.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>

using namespace tavilo;
using namespace tavilo::testing_support;

namespace {

// Each callback is recorded as a prefixed string in `events`, so both the order and the kind of
// events can be compared.
struct LocalEngineFixture : testing::Test {
    LocalEngineFixture()
        : engine(std::make_shared<FakeWordTimedEngine>())
        , local(loop, factory, resources.path(), diagnostics)
    {
        local.onText = [this](const std::string& text) { events.push_back("text:" + text); };
        local.onStatus = [this](const std::string& text) { events.push_back("status:" + text); };
        local.onFailure = [this](const std::string& text) { events.push_back("failure:" + text); };
        local.onLevel = [this](float) { ++levels; };
        // The first sample's number over 16000 shifts the word times: a window from sample 0 gives
        // 0.1–0.3, and one from sample 8000 (start 0.5, capped at 0.1) gives 0.0–0.2.
        engine->setResponder([](const std::vector<float>& samples) {
            const double start = samples.front() / 16000.0;
            TranscriptionResult result { "你好", { { "你好", 0.1 - std::min(start, 0.1), 0.3 - std::min(start, 0.1) } } };
            return TranscriptionOutcome { { result }, std::nullopt };
        });
    }

    ManualLoop loop;
    TempDir resources;
    FakeEngineFactory factory;
    FollowDiagnostics diagnostics;
    std::shared_ptr<FakeWordTimedEngine> engine;
    LocalSpeechEngine local;
    const std::shared_ptr<const RecognitionScript> script = std::make_shared<const RecognitionScript>(
        RecognitionScript { "你好", { "你", "好" } });
    std::vector<std::string> events;
    int levels = 0;
};

TEST_F(LocalEngineFixture, WithoutABundledModelTheModelIsObtainedFirst)
{
    // No `config.json` is written into the resources here, so the request carries no model folder.
    local.start("zh", script);
    ASSERT_EQ(factory.requests.size(), 1u);
    EXPECT_EQ(factory.requests[0].model.model, "base");
    EXPECT_FALSE(factory.requests[0].model.modelFolder);
    EXPECT_EQ(factory.requests[0].language, "zh");
    EXPECT_EQ(factory.requests[0].script, script);
    EXPECT_EQ(events, (std::vector<std::string> { "status:下载语音模型（首次，请稍候）…" }));
}

TEST_F(LocalEngineFixture, ABundledModelIsLoadedFromTheResources)
{
    const auto model = resources.path() / "WhisperBundle" / "openai_whisper-base";
    // Writing `config.json` into the bundle folder is what separates this case from the previous
    // one.
    ASSERT_FALSE(writeFileAtomically(model / "config.json", "{}"));
    local.start("en", script);
    ASSERT_EQ(factory.requests.size(), 1u);
    EXPECT_EQ(factory.requests[0].model.modelFolder, std::optional(model));
    EXPECT_EQ(factory.requests[0].model.tokenizerFolder, std::optional(resources.path() / "WhisperBundle" / "tok"));
    EXPECT_EQ(events, (std::vector<std::string> { "status:加载本地语音模型…" }));
}

TEST_F(LocalEngineFixture, StreamsTextOnTheMainLoop)
{
    local.start("zh", script);
    factory.complete({ engine, std::nullopt });
    // The status appears only after `runPending`, so `LocalSpeechEngine` posts it to the loop
    // rather than calling it from the factory's callback.
    loop.runPending();
    EXPECT_EQ(events.back(), "status:聆听中…（本地语音跟随）");
    // Recording can start after `runPending` returns, so the test waits on the recorder instead of
    // checking once.
    ASSERT_TRUE(engine->recorder.waitUntilRecording());
    engine->recorder.deliver(numberedSamples(0, 8000));
    ASSERT_TRUE(waitUntil(loop, [&] { return events.back() == "text:你好"; }));
    EXPECT_GT(levels, 0);
    EXPECT_EQ(engine->options().language, std::optional<std::string>("zh"));
    local.stop();
    // By the time `stop` returns, the recorder has already been stopped.
    EXPECT_FALSE(engine->recorder.isRecording());
}

TEST_F(LocalEngineFixture, StartFailuresAreReported)
{
    struct Case {
        const char* name;
        EngineCreation creation;
        std::string failure;
    };
    // Creation succeeds, but this engine reports no tokenizer.
    auto noTokenizer = std::make_shared<FakeWordTimedEngine>();
    noTokenizer->tokenizer = false;
    const std::vector<Case> cases = {
        { "creation failed", { nullptr, SpeechError { "Model", 4, "download failed" } }, "failure:本地语音启动失败：download failed" },
        { "no tokenizer", { noTokenizer, std::nullopt }, "failure:本地语音模型未就绪，请重新开始。" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same `local` is restarted for each case, and clearing `events` makes `back()` the
        // outcome of this case alone.
        events.clear();
        local.start("zh", script);
        factory.complete(c.creation);
        loop.runPending();
        EXPECT_EQ(events.back(), c.failure);
    }
}

TEST_F(LocalEngineFixture, StreamFailureIsReported)
{
    // The recorder refuses to start, and the failure arrives through the loop, hence the wait.
    engine->recorder.startError = SpeechError { "Audio", 7, "no input device" };
    local.start("zh", script);
    factory.complete({ engine, std::nullopt });
    ASSERT_TRUE(waitUntil(loop, [&] { return events.back().starts_with("failure:"); }));
    EXPECT_EQ(events.back(), "failure:识别中断：no input device");
}

TEST_F(LocalEngineFixture, StoppingDuringLoadingDropsTheEngineSilently)
{
    local.start("zh", script);
    // Stopping before the factory answers leaves only the start status; `use_count` of 1 shows the
    // late engine was released.
    local.stop();
    factory.complete({ engine, std::nullopt });
    loop.runPending();
    EXPECT_EQ(events, (std::vector<std::string> { "status:下载语音模型（首次，请稍候）…" }));
    EXPECT_EQ(engine->recorder.starts, 0);
    EXPECT_EQ(engine.use_count(), 1); // nobody kept it
}

TEST_F(LocalEngineFixture, ResultsOfAStoppedRunAreDropped)
{
    // The decode finishes only after the run was stopped and a new one started.
    std::promise<void> release;
    // A `shared_future` is used because it is copyable, as the `std::function` holding the
    // responder requires.
    auto released = release.get_future().share();
    engine->setResponder([released](const std::vector<float>&) {
        released.wait();
        TranscriptionResult result { "旧的", { { "旧的", 0.1, 0.3 } } };
        return TranscriptionOutcome { { result }, std::nullopt };
    });
    local.start("zh", script);
    factory.complete({ engine, std::nullopt });
    loop.runPending();
    ASSERT_TRUE(engine->recorder.waitUntilRecording());
    engine->recorder.deliver(numberedSamples(0, 8000));
    // The decode is counted before the responder blocks, so this proves the old run's decode is
    // under way.
    ASSERT_TRUE(waitUntil(loop, [&] { return engine->decodes >= 1; }));
    local.stop();
    local.start("zh", script);
    // The new run's status was pushed during `start`, so clearing after it leaves room only for
    // events from the old run.
    events.clear();
    release.set_value();
    // The old stream notices it was stopped once its decode returns, and ends.
    ASSERT_TRUE(waitUntil(loop, [&] { return engine->recorder.stops >= 2; }));
    // This runs anything the old stream posted, so an empty `events` shows its result was dropped.
    loop.runPending();
    EXPECT_TRUE(events.empty());
}

// A decode that returns only when the test lets it, or after ten seconds so that a stop
// that waited for it fails instead of hanging the test.
class HeldDecode {
public:
    void hold()
    {
        std::unique_lock lock(m_mutex);
        m_entered = true;
        m_changed.notify_all();
        // The wait's result is ignored, so after ten seconds the decode returns even without a
        // release.
        m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_released; });
        m_returned = true;
    }
    bool waitUntilEntered()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_entered; });
    }
    bool hasReturned()
    {
        std::lock_guard lock(m_mutex);
        return m_returned;
    }
    void release()
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_entered = false;
    bool m_released = false;
    bool m_returned = false;
};

enum class Ending { stop, destruction };

TEST(LocalSpeechEngine, StoppingNeverWaitsForADecodeAndDropsItsResult)
{
    for (const Ending ending : { Ending::stop, Ending::destruction }) {
        SCOPED_TRACE(ending == Ending::stop ? "stop" : "destruction");
        ManualLoop loop;
        TempDir resources;
        FakeEngineFactory factory;
        FollowDiagnostics diagnostics;
        auto decode = std::make_shared<HeldDecode>();
        auto engineGone = std::make_shared<std::promise<void>>();
        auto gone = engineGone->get_future();
        auto engine = std::make_shared<FakeWordTimedEngine>();
        // The promise is shared so the lambda stays copyable, and it is set on whichever thread
        // destroys the engine.
        engine->onDestroyed = [engineGone] { engineGone->set_value(); };
        engine->setResponder([decode](const std::vector<float>&) {
            decode->hold();
            TranscriptionResult result { "迟到", { { "迟到", 0.1, 0.3 } } };
            return TranscriptionOutcome { { result }, std::nullopt };
        });
        std::vector<std::string> texts;
        auto local = std::make_unique<LocalSpeechEngine>(loop, factory, resources.path(), diagnostics);
        local->onText = [&texts](const std::string& text) { texts.push_back(text); };
        local->start("zh", std::make_shared<const RecognitionScript>());
        factory.complete({ engine, std::nullopt });
        loop.runPending();
        ASSERT_TRUE(engine->recorder.waitUntilRecording());
        engine->recorder.deliver(numberedSamples(0, 8000));
        ASSERT_TRUE(decode->waitUntilEntered());

        local->stop();
        // The decode is still held here, so `stop` returned without waiting for it.
        EXPECT_FALSE(decode->hasReturned()); // stop came back while the decode was still running
        EXPECT_FALSE(engine->recorder.isRecording());
        if (ending == Ending::destruction) {
            local.reset();
            EXPECT_FALSE(decode->hasReturned());
        }
        // From here on only the decoding thread holds the engine; it lets go when it ends.
        engine.reset();
        decode->release();
        // This waits until the decoding thread has let go of the engine, so anything it posted is
        // queued before `runPending`.
        ASSERT_EQ(gone.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        loop.runPending();
        // The held decode did return a result once released, and it must not reach `onText`.
        EXPECT_TRUE(texts.empty());
    }
}

TEST(LocalSpeechEngine, DestroyedWhileCallbacksAreQueued)
{
    ManualLoop loop;
    TempDir resources;
    FakeEngineFactory factory;
    FollowDiagnostics diagnostics;
    int calls = 0;
    {
        LocalSpeechEngine local(loop, factory, resources.path(), diagnostics);
        local.onStatus = [&](const std::string&) { ++calls; };
        local.start("zh", std::make_shared<const RecognitionScript>());
    }
    // The factory still holds the callback of the destroyed `local`; `calls` stays 1, counting
    // only the status from `start`.
    factory.complete({ std::make_shared<FakeWordTimedEngine>(), std::nullopt });
    loop.runPending();
    EXPECT_EQ(calls, 1);
}

} // namespace
