/*
 * Tests StatsStore, which keeps rehearsal sessions newest first in rehearsal_stats.json inside the
 * app paths' data folder. It writes them as compact JSON and reads them back whole. The tests
 * cover key order and round trip, a cap of 500 sessions, clearing, and damaged files copied aside
 * with a restore from the last good copy. They also check that decode is all-or-nothing, and that
 * save failures injected at each file step are reported, retried on the loop, and can be carried
 * to the next launch with writeRecovery.
 */
#include "base/DurableFile.h"
#include "base/ManualLoop.h"
#include "stats/StatsStore.h"

#include "TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

using namespace tavilo;
namespace fs = std::filesystem;

namespace {

// Session n starts at 800000000.5 + n, lasts 10 + n seconds and has n words. Session 2, for
// example, starts at 800000002.5 and lasts 12.
RehearsalSession sessionNumbered(int n)
{
    RehearsalSession s;
    s.id = Uuid::create();
    s.scriptTitle = "Run " + std::to_string(n);
    s.startedAt = Date::fromReferenceSeconds(800000000.5 + n);
    s.duration = 10 + n;
    s.words = n;
    s.avgWordsPerMin = 150.5;
    s.completion = 0.25;
    return s;
}

std::string fileText(const fs::path& path)
{
    return readWholeFile(path).contents;
}

struct StoreWorld {
    TempDir dir;
    ManualLoop loop;
    AppPaths paths = AppPaths::underRoot(dir.path());
};

TEST(StatsStore, WritesCompactJsonWithKeysInFieldOrderAndReadsItBack)
{
    StoreWorld w;
    RehearsalSession saved = sessionNumbered(1);
    saved.scriptID = Uuid::fromString("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    saved.reachedEnd = true;
    RehearsalSession unsaved = sessionNumbered(2);
    {
        // The inner block ends the store before the file is read and reopened.
        StatsStore store(w.paths, w.loop);
        EXPECT_EQ(store.fileURL(), w.paths.statsFile());
        EXPECT_EQ(store.fileURL().filename(), "rehearsal_stats.json");
        store.record(saved);
        store.record(unsaved);
    }
    const std::string text = fileText(w.paths.statsFile());
    // The session recorded last is written first. Without a scriptID the key is absent, a whole
    // duration is written as 12.0, and the word count as the integer 2.
    const std::string expectedFirst = "[{\"id\":\"" + unsaved.id.toString()
        + "\",\"scriptTitle\":\"Run 2\",\"startedAt\":800000002.5,\"duration\":12.0,\"words\":2,"
          "\"avgWordsPerMin\":150.5,\"completion\":0.25,\"reachedEnd\":false},";
    EXPECT_EQ(text.substr(0, expectedFirst.size()), expectedFirst);
    // When scriptID is set, it comes right after id and before scriptTitle.
    EXPECT_NE(text.find("\"id\":\"" + saved.id.toString() + "\",\"scriptID\":\"E621E1F8-C36C-495A-93FC-0C247A3E6E5F\","
                  "\"scriptTitle\":\"Run 1\""),
        std::string::npos);

    StatsStore reopened(w.paths, w.loop);
    EXPECT_EQ(reopened.sessions().get(), (std::vector<RehearsalSession> { unsaved, saved }));
    EXPECT_EQ(reopened.latest(), unsaved);
    // 11 s plus 12 s.
    EXPECT_DOUBLE_EQ(reopened.totalDuration(), 23);
}

TEST(StatsStore, The501stSessionPushesTheOldestOut)
{
    StoreWorld w;
    // 500 stored sessions, newest (500) first; writing them one by one would cost 500 fsyncs.
    std::vector<RehearsalSession> full;
    for (int n = 500; n >= 1; --n)
        full.push_back(sessionNumbered(n));
    // A false result means the atomic write reported no error.
    ASSERT_FALSE(writeFileAtomically(w.paths.statsFile(), StatsStore::encode(full)));

    StatsStore store(w.paths, w.loop);
    ASSERT_EQ(store.sessions().get().size(), 500u);
    // The cap stays at 500, so the newest run goes in front and Run 1, the oldest, drops off. Run
    // 2 ends up last.
    store.record(sessionNumbered(501));
    ASSERT_EQ(store.sessions().get().size(), 500u);
    EXPECT_EQ(store.sessions().get().front().scriptTitle, "Run 501");
    EXPECT_EQ(store.sessions().get().back().scriptTitle, "Run 2");
    const auto onDisk = nlohmann::json::parse(fileText(w.paths.statsFile()));
    EXPECT_EQ(onDisk.size(), 500u);
    EXPECT_EQ(onDisk.front()["scriptTitle"], "Run 501");
    EXPECT_EQ(onDisk.back()["scriptTitle"], "Run 2");
}

TEST(StatsStore, ClearLeavesAnEmptyArray)
{
    StoreWorld w;
    StatsStore store(w.paths, w.loop);
    EXPECT_EQ(store.latest(), std::nullopt);
    EXPECT_DOUBLE_EQ(store.totalDuration(), 0);
    store.record(sessionNumbered(1));
    store.clear();
    EXPECT_TRUE(store.sessions().get().empty());
    // After clear, the file holds an empty array and is not deleted.
    EXPECT_EQ(fileText(w.paths.statsFile()), "[]");
}

TEST(StatsStore, ADamagedFileIsKeptAsideAndTheLastGoodCopyRestored)
{
    StoreWorld w;
    // The data folder has to exist before the damaged file can be written into it.
    fs::create_directories(w.paths.dataDir);
    const std::string damaged = "[{\"id\":\"not a uuid\"}]";
    std::ofstream(w.paths.statsFile()) << damaged;
    {
        StatsStore store(w.paths, w.loop);
        EXPECT_TRUE(store.sessions().get().empty());
        // The bad id leaves the store empty and unreadable. The damaged bytes are copied unchanged
        // to a file beside the stats file.
        EXPECT_EQ(store.health().get().condition, StoreCondition::unreadable);
        ASSERT_TRUE(store.keptAsidePath());
        EXPECT_EQ(fileText(*store.keptAsidePath()), damaged);
        EXPECT_EQ(store.keptAsidePath()->parent_path(), w.paths.dataDir);
        // New records replace the damaged file with a fresh list.
        store.record(sessionNumbered(1));
        store.record(sessionNumbered(2));
    }
    // The next launch reads it whole and keeps a copy; the one after finds it damaged.
    { StatsStore store(w.paths, w.loop); }
    // Truncated JSON, written after a launch has confirmed the two-session file as the last good
    // copy.
    std::ofstream(w.paths.statsFile(), std::ios::trunc) << "[{\"id\": ";
    StatsStore store(w.paths, w.loop);
    // The two sessions are restored, with Run 2 newest, the file is rewritten, and both damaged
    // files are listed as kept aside.
    EXPECT_EQ(store.health().get().condition, StoreCondition::restored);
    ASSERT_EQ(store.sessions().get().size(), 2u);
    EXPECT_EQ(store.sessions().get()[0].scriptTitle, "Run 2");
    EXPECT_EQ(StatsStore::decode(fileText(w.paths.statsFile()))->size(), 2u);
    EXPECT_EQ(store.health().get().keptAside.size(), 2u);
}

TEST(StatsStore, DecodeIsAllOrNothingAndNeedsEveryKeyButScriptID)
{
    const std::string good = StatsStore::encode({ sessionNumbered(1) });
    ASSERT_TRUE(StatsStore::decode(good));
    EXPECT_FALSE(StatsStore::decode("{}"));
    EXPECT_FALSE(StatsStore::decode("not json"));
    for (const char* key : { "id", "scriptTitle", "startedAt", "duration", "words", "avgWordsPerMin", "completion",
             "reachedEnd" }) {
        // Appends a copy of the item and removes the key only from the copy. One incomplete
        // element beside a good one rejects the whole document.
        auto document = nlohmann::json::parse(good);
        document.push_back(document[0]);
        document[1].erase(key);
        EXPECT_FALSE(StatsStore::decode(document.dump())) << "without " << key;
    }
    auto wrongType = nlohmann::json::parse(good);
    // words must be an integer, so 2.5 is rejected.
    wrongType[0]["words"] = 2.5;
    EXPECT_FALSE(StatsStore::decode(wrongType.dump()));
    auto badScript = nlohmann::json::parse(good);
    // scriptID may be absent, but when it is present it must be a UUID.
    badScript[0]["scriptID"] = "nope";
    EXPECT_FALSE(StatsStore::decode(badScript.dump()));
}

} // namespace

TEST(StatsStore, AFailingSaveAtAnyStepIsReportedRetriedAndKeptForTheNextLaunch)
{
    // A failure is forced in turn at creating, writing, syncing and renaming the temporary file.
    for (const FileStep step : { FileStep::create, FileStep::write, FileStep::sync, FileStep::rename }) {
        SCOPED_TRACE(static_cast<int>(step));
        StoreWorld w;
        StatsStore store(w.paths, w.loop);
        store.record(sessionNumbered(1));
        // Fails only the chosen step and only for the stats file. Returning 0 lets every other
        // step go ahead.
        setFileFaultHookForTesting([&](FileStep at, const fs::path& file) {
            return at == step && file == w.paths.statsFile() ? EIO : 0;
        });
        store.record(sessionNumbered(2));
        EXPECT_EQ(store.health().get().condition, StoreCondition::saveFailing);
        EXPECT_EQ(store.health().get().lastError->code, EIO);
        // The failed save leaves the file holding only the first session.
        EXPECT_EQ(StatsStore::decode(fileText(w.paths.statsFile()))->size(), 1u);
        // Quitting now keeps both sessions for the next launch, which loads them.
        const auto recovery = store.writeRecovery();
        setFileFaultHookForTesting({});
        ASSERT_TRUE(recovery);
        StatsStore next(w.paths, w.loop);
        EXPECT_EQ(next.sessions().get().size(), 2u);
        // The next launch takes in the recovery file, rewrites the stats file with both sessions,
        // and then deletes the recovery file.
        EXPECT_EQ(next.health().get().condition, StoreCondition::restored);
        EXPECT_EQ(StatsStore::decode(fileText(w.paths.statsFile()))->size(), 2u);
        EXPECT_FALSE(fs::exists(*recovery));
        // The first store's retry finds the disk working again.
        w.loop.advance(std::chrono::seconds(1));
        EXPECT_EQ(store.health().get().condition, StoreCondition::ok);
    }
}
