/*
 * Tests the durable file layer: writeFileAtomically, and the debounced stores PreferencesStore and
 * StoreFile built on it, with their health reports, save retries, setting aside of unreadable
 * files and recovery files. Faults are injected through setFileFaultHookForTesting, a process-wide
 * hook called with each file step and target path. A nonzero return from the hook is taken as that
 * step's errno. Every test clears the hook with an empty function so later tests see a working
 * disk. Save delays and retries run on a ManualLoop.
 */
#include "base/DurableFile.h"
#include "base/ManualLoop.h"
#include "base/PreferencesStore.h"
#include "base/StoreFile.h"

#include "FileContents.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace tavilo;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Writes raw bytes and creates the parent directories, so fixtures can hold text that is not JSON.
void spit(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Fails every durable write of `file` with `code` while it lives.
class FullDisk {
public:
    FullDisk(fs::path file, int code = ENOSPC)
    {
        // Only the write step for this exact path fails; every other step and file succeeds.
        setFileFaultHookForTesting([file = std::move(file), code](FileStep step, const fs::path& target) {
            return step == FileStep::write && target == file ? code : 0;
        });
    }
    // There is one global hook, so a hook set while a FullDisk lives replaces it, and this
    // destructor clears whatever is installed.
    ~FullDisk() { setFileFaultHookForTesting({}); }
};


} // namespace

TEST(StoreFile, EveryFailingStepLeavesTheOldFileAndNoDebris)
{
    TempDir dir;
    const auto file = dir.path() / "store.json";
    // Four steps times three codes gives twelve cases, each starting again from "old".
    for (const FileStep step : { FileStep::create, FileStep::write, FileStep::sync, FileStep::rename }) {
        for (const int code : { ENOSPC, EACCES, EIO }) {
            SCOPED_TRACE(testing::Message() << "step " << static_cast<int>(step) << " errno " << code);
            spit(file, "old");
            setFileFaultHookForTesting([&](FileStep at, const fs::path&) { return at == step ? code : 0; });
            const auto error = writeFileAtomically(file, "new");
            // The hook is cleared before the assertions, so an ASSERT that returns early cannot
            // leave the disk failing for later tests.
            setFileFaultHookForTesting({});
            ASSERT_TRUE(error);
            EXPECT_EQ(error->code, code);
            EXPECT_EQ(readFile(file), "old");
            // The directory listing shows that no temporary file survives the failed write.
            EXPECT_EQ(fileNamesIn(dir.path()), std::vector<std::string> { "store.json" });
        }
    }
}

TEST(StoreFile, AFailedSaveIsRetriedWithAGrowingDelayAndClearedBySuccess)
{
    TempDir dir;
    ManualLoop loop;
    const auto file = dir.path() / "preferences.json";
    // Changes are saved 100 ms after they are made.
    PreferencesStore store(file, &loop, 100ms);
    std::vector<StoreCondition> seen;
    auto watch = store.health().observeChanges([&](const StoreHealth& h) { seen.push_back(h.condition); });
    {
        FullDisk full(file);
        store.writeText("script", "words");
        loop.advance(100ms);
        EXPECT_EQ(store.health().get().condition, StoreCondition::saveFailing);
        EXPECT_EQ(store.health().get().lastError->code, ENOSPC);
        // Retries after 1 s, then 2 s more, all failing while the disk is full.
        int attempts = 0;
        // This hook replaces FullDisk's and counts attempts by their create step; writes still
        // fail, and FullDisk's destructor clears it at the end of the block.
        setFileFaultHookForTesting([&](FileStep step, const fs::path&) {
            attempts += step == FileStep::create;
            return step == FileStep::write ? ENOSPC : 0;
        });
        // Retries come 1 s after the failure and then at doubling gaps of 2 s and 4 s, so the
        // third attempt falls 7 s after the first failure.
        loop.advance(999ms);
        EXPECT_EQ(attempts, 0);
        loop.advance(1ms);
        EXPECT_EQ(attempts, 1);
        loop.advance(2s);
        EXPECT_EQ(attempts, 2);
        loop.advance(4s);
        EXPECT_EQ(attempts, 3);
    }
    // Every write failed and the atomic write leaves no partial file, so the store file never
    // appeared.
    EXPECT_FALSE(fs::exists(file));
    // Space is back: the next retry (8 s after the last) saves without another change.
    loop.advance(8s);
    EXPECT_EQ(store.health().get().condition, StoreCondition::ok);
    EXPECT_FALSE(store.health().get().lastError);
    EXPECT_EQ(PreferencesStore(file, nullptr).readText("script"), "words");
    // Only two conditions are recorded: the repeated failed retries added no entries.
    EXPECT_EQ(seen, (std::vector { StoreCondition::saveFailing, StoreCondition::ok }));
}

TEST(StoreFile, OnlyTheFiveNewestDamagedFilesAreKept)
{
    TempDir dir;
    const auto file = dir.path() / "rehearsal_stats.json";
    // Seven earlier set-aside copies named by stamp, two in the same second told apart by the -2
    // suffix.
    for (const char* stamp : { "20261201T000000Z", "20261202T000000Z", "20261203T000000Z", "20261204T000000Z",
             "20261205T000000Z", "20261205T000000Z-2", "20261206T000000Z" })
        spit(dir.path() / ("rehearsal_stats.json.unreadable-" + std::string(stamp)), "x");
    spit(file, "not json");
    // The stamp on the newly set-aside file comes from this loop's clock.
    ManualLoop loop(Date::fromUnixSeconds(1'800'000'000));
    // The validator accepts only "[]", so the "not json" file fails on load and is moved aside.
    StoreFile store({ file, {}, 1024, [](std::string_view text) { return text == "[]"; } }, &loop);
    store.load();
    const auto& kept = store.health().get().keptAside;
    // Eight set-aside files exist after load; the newest five are kept, newest first, with the -2
    // copy counted as newer than its base stamp, and the three oldest are removed.
    ASSERT_EQ(kept.size(), 5u);
    EXPECT_EQ(kept[0].filename(), "rehearsal_stats.json.unreadable-20270115T080000Z");
    EXPECT_EQ(kept[1].filename(), "rehearsal_stats.json.unreadable-20261206T000000Z");
    EXPECT_EQ(kept[2].filename(), "rehearsal_stats.json.unreadable-20261205T000000Z-2");
    EXPECT_EQ(kept[4].filename(), "rehearsal_stats.json.unreadable-20261204T000000Z");
    // Five files remain because the unreadable store file itself was moved aside rather than left
    // in place.
    EXPECT_EQ(fileNamesIn(dir.path()).size(), 5u);
}

TEST(StoreFile, UnsavedChangesComeBackFromARecoveryFileOnlyWhenTheStoreIsUnchanged)
{
    TempDir dir;
    const auto file = dir.path() / "config" / "preferences.json";
    const auto recoveries = dir.path() / "state";
    ManualLoop loop;
    // Each launch makes a fresh store on the same file and recovery directory, as a new run of the
    // program would.
    auto launch = [&] { return std::make_unique<PreferencesStore>(file, &loop, 100ms, recoveries); };
    {
        auto store = launch();
        store->writeText("script", "saved");
        // flush saves the pending change at once, without waiting out the delay.
        store->flush();
    }
    fs::path recovery;
    {
        FullDisk full(file); // still full when the store is destroyed
        auto store = launch();
        store->writeText("script", "unsaved");
        EXPECT_TRUE(store->flush());
        std::optional<FileError> error;
        // writeRecovery writes the unsaved contents into the recovery directory and returns that
        // file's path; the error out-parameter stays empty.
        recovery = store->writeRecovery(&error).value();
        EXPECT_FALSE(error);
        EXPECT_EQ(recovery.parent_path(), recoveries);
    }
    {
        auto store = launch();
        // The store on disk is unchanged since the recovery was written, so this launch loads the
        // recovery's contents and reports restored.
        EXPECT_EQ(store->readText("script"), "unsaved");
        EXPECT_EQ(store->health().get().condition, StoreCondition::restored);
        EXPECT_EQ(store->health().get().restoredFrom, recovery);
        // The restored contents are saved after the usual 100 ms, and then the recovery file is
        // deleted.
        loop.advance(100ms); // written back, then the recovery file is done with
        EXPECT_FALSE(fs::exists(recovery));
        EXPECT_EQ(PreferencesStore(file, nullptr).readText("script"), "unsaved");
    }
    // A store that changed after the failed save is not overwritten by older changes.
    {
        FullDisk full(file);
        auto store = launch();
        store->writeText("script", "stale");
        store->flush();
        recovery = store->writeRecovery().value();
    }
    {
        // The file changes after the recovery was written, so the recovery no longer matches what
        // is on disk.
        PreferencesStore other(file, nullptr);
        other.writeText("script", "newer, from elsewhere");
    }
    auto store = launch();
    EXPECT_EQ(store->readText("script"), "newer, from elsewhere");
    EXPECT_EQ(store->health().get().condition, StoreCondition::ok);
    // The stale recovery is left on disk and reported in recoveryNotLoaded instead of being
    // applied.
    EXPECT_EQ(store->health().get().recoveryNotLoaded, recovery);
    EXPECT_TRUE(fs::exists(recovery));
}

TEST(StoreFile, RecoveryFilesRoundTripAndRefuseOtherText)
{
    // The contents hold non-ASCII text and an escaped newline to check that encoding survives the
    // round trip.
    const StoreFile::Recovery recovery { "/home/u/.config/Tavilo/preferences.json", "12:3.4:5",
        Date::fromReferenceSeconds(1000.5), "{\"script\": \"澜屿\\n\"}" };
    const auto decoded = StoreFile::decodeRecovery(StoreFile::encodeRecovery(recovery));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->store, recovery.store);
    EXPECT_EQ(decoded->base, recovery.base);
    EXPECT_EQ(decoded->written, recovery.written);
    EXPECT_EQ(decoded->contents, recovery.contents);
    // Refused: empty text, a JSON array, an object with a non-string store and missing fields, and
    // an object whose written value is not a date.
    for (const char* text : { "", "[]", "{\"store\": 1}", "{\"store\":\"a\",\"base\":\"b\",\"written\":\"x\",\"contents\":\"\"}" })
        EXPECT_FALSE(StoreFile::decodeRecovery(text)) << text;
}
