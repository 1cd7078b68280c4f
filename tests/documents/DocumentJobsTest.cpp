/*
 * Tests that DocumentJobs returns from importDocument and exportDocument without waiting for the
 * work, and delivers each result through the MainLoop it was given. It also tests that a result is
 * dropped once the DocumentJobs object has been destroyed. GatedReaders holds the conversion tool
 * until the test opens its gate, and reports through Released when the worker has let go of the
 * readers. ManualLoop and WatchedLoop let the test choose when posted tasks run, so each delivery
 * or drop can be observed.
 */
#include "documents/DocumentJobs.h"

#include "base/ManualLoop.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <fstream>
#include <future>
#include <memory>
#include <thread>

using namespace tavilo;
namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

// Signals when the last copy of the readers that hold it goes, which is when a worker has
// finished with its job, result posted or dropped.
struct Released {
    // Fulfilled in the destructor, so the future taken from it becomes ready only when the last
    // shared_ptr to this object is destroyed.
    std::promise<void> promise;
    ~Released() { promise.set_value(); }
};

// Readers whose conversion tool waits for the test's word before it answers.
struct GatedReaders {
    std::promise<void> open;
    // Shared so that every copy of the conversion tool waits on the same state; one
    // open.set_value() releases them all.
    std::shared_future<void> gate = open.get_future().share();
    std::future<void> finished;

    // Each call makes a new Released and replaces `finished`, so only the readers from the latest
    // call are tracked.
    DocumentReaders readers()
    {
        // Captured by the lambda below through a shared_ptr, so copies of DocumentReaders share
        // one Released, and its destructor runs when the last copy of the tool is gone.
        auto released = std::make_shared<Released>();
        finished = released->promise.get_future();
        DocumentReaders r;
        // The tool blocks until the test opens the gate, which keeps a job in flight for as long
        // as the test needs.
        r.conversionTool = [gate = gate, released = std::move(released)](const fs::path&) {
            gate.wait();
            return std::optional<std::string>("Converted");
        };
        return r;
    }
};

class DocumentJobsTest : public testing::Test {
protected:
    // The .doc extension makes the import ask the conversion tool first, which is the gated
    // reader.
    DocumentJobsTest() { std::ofstream(m_folder.path() / "talk.doc") << "binary"; }
    fs::path document() const { return m_folder.path() / "talk.doc"; }

    TempDir m_folder;
    ManualLoop m_loop;
};

TEST_F(DocumentJobsTest, DeliversResultsOnTheMainLoop)
{
    GatedReaders gated;
    DocumentJobs jobs(m_loop, gated.readers());
    std::optional<ImportResult> imported;
    std::optional<std::optional<ScriptFileIOError>> exported;
    std::thread::id deliveredOn;
    jobs.importDocument(document(), [&](ImportResult result) {
        imported = std::move(result);
        deliveredOn = std::this_thread::get_id();
    });
    // A .pdf export is refused without any reader, so it finishes while the import is still
    // blocked.
    jobs.exportDocument("Saved", m_folder.path() / "talk.pdf", [&](std::optional<ScriptFileIOError> error) { exported = error; });

    // The export finishes while the import still waits for its tool.
    ASSERT_TRUE(m_loop.waitForPosted(10s));
    // Once waitForPosted returns true, the export callback has already run, while the import is
    // still held at the gate.
    ASSERT_TRUE(exported);
    EXPECT_EQ((*exported)->description(), "Export format .pdf is not supported.");
    EXPECT_FALSE(imported);

    gated.open.set_value();
    ASSERT_TRUE(m_loop.waitForPosted(10s));
    ASSERT_TRUE(imported);
    EXPECT_EQ(imported->text, "Converted");
    // The callback runs on the thread that drives the loop, which here is the test thread.
    EXPECT_EQ(deliveredOn, std::this_thread::get_id());
}

// Destroys the jobs while the import is blocked, then lets the import finish and checks that its
// callback never runs.
TEST_F(DocumentJobsTest, DropsTheResultOfAJobThatOutlivesIt)
{
    GatedReaders gated;
    bool delivered = false;
    {
        DocumentJobs jobs(m_loop, gated.readers());
        jobs.importDocument(document(), [&](ImportResult) { delivered = true; });
    }
    gated.open.set_value();
    // Waits for the worker to drop its readers rather than for a post, because a dropped result
    // may post nothing at all.
    ASSERT_EQ(gated.finished.wait_for(10s), std::future_status::ready);
    // Runs anything the worker did post, so a stray delivery would show up here.
    m_loop.runPending();
    EXPECT_FALSE(delivered);
}

// A main loop that tells when a task is posted to it, without running the task.
class WatchedLoop final : public MainLoop {
public:
    // Queues the task without running it, then counts the post under the mutex so waitForPost sees
    // it.
    void post(Task task) override
    {
        m_loop.post(std::move(task));
        const std::lock_guard lock(m_mutex);
        ++m_posts;
        m_posted.notify_all();
    }
    TimerHandle schedule(Duration delay, Task task) override { return m_loop.schedule(delay, std::move(task)); }
    MonotonicTime now() const override { return m_loop.now(); }
    Date currentDate() const override { return m_loop.currentDate(); }

    bool waitForPost(std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(m_mutex);
        // The predicate covers posts that come before the wait starts, as well as spurious
        // wakeups.
        return m_posted.wait_for(lock, timeout, [&] { return m_posts > 0; });
    }
    void runPending() { m_loop.runPending(); }

private:
    ManualLoop m_loop;
    std::mutex m_mutex;
    std::condition_variable m_posted;
    int m_posts = 0;
};

TEST_F(DocumentJobsTest, DropsAResultPostedJustBeforeItGoes)
{
    // With no readers set, the import still ends in a posted result.
    WatchedLoop loop;
    bool delivered = false;
    {
        DocumentJobs jobs(loop, DocumentReaders {});
        jobs.importDocument(document(), [&](ImportResult) { delivered = true; });
        // At this point the result is queued but not yet run, and the jobs are destroyed just
        // after.
        ASSERT_TRUE(loop.waitForPost(10s));
    }
    // Running the queued task must not reach the callback of the destroyed jobs.
    loop.runPending();
    EXPECT_FALSE(delivered);
}

} // namespace
