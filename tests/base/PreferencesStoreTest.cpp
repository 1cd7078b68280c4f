/*
 * Tests PreferencesStore, which keeps typed values in a JSON file, along with the leftover-file
 * sweep of DurableFile. A store built with a null loop writes the file as each change is made,
 * while one given a ManualLoop writes behind after its delay and flushes on destruction. Damaged,
 * unreadable and too-large files are checked for how the store keeps the original, restores a last
 * good copy or refuses to write. A file fault hook and a file-size limit make opens and writes
 * fail on demand.
 */
#include "base/DurableFile.h"
#include "base/ManualLoop.h"
#include "base/PreferencesStore.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace tavilo;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {
// Reads the whole file as bytes; a missing file gives an empty string.
std::string slurp(const fs::path& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
// Creates the parent folders first, since std::ofstream does not.
void spit(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}
} // namespace

TEST(PreferencesStore, TypedValuesSurviveARestart)
{
    TempDir dir;
    const auto file = dir.path() / "Tavilo" / "preferences.json";
    {
        PreferencesStore store(file, nullptr);
        store.writeBool("b", true);
        store.writeInteger("i", 42);
        store.writeDouble("d", 80.0);
        store.writeText("t", "澜屿");
        store.writeData("blob", bytesFromString("[1,2]"));
        store.writeText("gone", "x");
        // A removed key must be absent after reopening, not stored as null.
        store.remove("gone");
    }
    PreferencesStore store(file, nullptr);
    EXPECT_TRUE(store.readBool("b"));
    // Integers and doubles keep their own types, so 80.0 is not read back as an integer.
    EXPECT_EQ(std::get<int64_t>(*store.readObject("i")), 42);
    EXPECT_EQ(std::get<double>(*store.readObject("d")), 80.0); // a double stays a double
    EXPECT_EQ(store.readText("t"), "澜屿");
    EXPECT_EQ(store.readData("blob"), bytesFromString("[1,2]"));
    EXPECT_FALSE(store.readObject("gone"));
    const std::string text = slurp(file);
    // Binary data is saved as an object whose "data" member holds the bytes in base64.
    EXPECT_NE(text.find("\"blob\": {\"data\":\"WzEsMl0=\"}"), std::string::npos) << text;
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The file is readable and writable by its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(PreferencesStore, WrongTypesReadAsMissing)
{
    PreferencesStore store;
    store.writeText("k", "true");
    // A value of the wrong type reads as missing rather than being converted, even when the text
    // looks like a boolean.
    EXPECT_FALSE(store.readBool("k"));
    EXPECT_FALSE(store.readNumber("k"));
    EXPECT_FALSE(store.readData("k"));
    store.writeDouble("n", 2.5);
    // 2.5 is not an integer, but readNumber accepts it.
    EXPECT_FALSE(store.readInteger("n"));
    EXPECT_FALSE(store.readText("n"));
    EXPECT_EQ(store.readNumber("n"), 2.5);
}

TEST(PreferencesStore, WritesBehindOnTheLoopAndFlushesOnDestruction)
{
    TempDir dir;
    ManualLoop loop;
    const auto file = dir.path() / "preferences.json";
    {
        PreferencesStore store(file, &loop, 100ms);
        store.writeInteger("a", 1);
        store.writeInteger("b", 2);
        // Within the 100ms delay nothing has reached the disk yet.
        EXPECT_FALSE(fs::exists(file));
        EXPECT_EQ(store.readInteger("b"), 2); // reads see writes at once
        loop.advance(100ms);
        EXPECT_TRUE(fs::exists(file));
        // This change is still pending when the block ends, so only the flush on destruction can
        // save it.
        store.writeInteger("c", 3);
    }
    PreferencesStore reread(file, nullptr);
    EXPECT_EQ(reread.readInteger("c"), 3);
}

TEST(PreferencesStore, ADamagedFileIsKeptAsideAndTheLastGoodCopyLoaded)
{
    TempDir dir;
    const auto file = dir.path() / "preferences.json";
    // Nested deeper than the store writes: refused before it can be parsed or written back.
    std::string deep = "{\"x\":" + std::string(5000, '[') + std::string(5000, ']') + "}";
    // Cut-off JSON, an array at the top level, an empty file, binary bytes and the over-deep
    // document each take the same restore path.
    for (const std::string& broken : { std::string("{ \"script\": \"half"), std::string("[1, 2, 3]"), std::string(),
             std::string("\x89PNG\r\n\x1a\n\x00\xff"), deep }) {
        // Each round starts from an empty folder, with no copy left over from the previous round.
        fs::remove_all(dir.path());
        {
            PreferencesStore store(file, nullptr);
            store.writeText("script", "稿子 one");
            // The first launch writes the file and confirms it was loaded.
            store.confirmLoaded();
        }
        {
            // A launch that read the file whole keeps it as the last good copy.
            PreferencesStore store(file, nullptr);
            store.confirmLoaded();
        }
        spit(file, broken);
        PreferencesStore store(file, nullptr);
        const StoreHealth& health = store.health().get();
        EXPECT_EQ(health.condition, StoreCondition::restored);
        EXPECT_EQ(store.readText("script"), "稿子 one");
        ASSERT_EQ(health.keptAside.size(), 1u);
        // The kept-aside file holds exactly the damaged bytes.
        EXPECT_EQ(slurp(health.keptAside[0]), broken);
        EXPECT_NE(health.keptAside[0].filename().string().find("preferences.json.unreadable-"), std::string::npos);
        EXPECT_EQ(health.restoredFrom, lastGoodCopyPath(file));
        EXPECT_TRUE(health.restoredCopyDate);
        // The restored document is written back at once.
        EXPECT_EQ(PreferencesStore(file, nullptr).readText("script"), "稿子 one");
        // A damaged file still counts as found, so this is not treated as a first launch.
        EXPECT_TRUE(store.foundFile());
    }
}

TEST(PreferencesStore, ADamagedFileWithoutACopyStartsEmptyAndKeepsTheFile)
{
    TempDir dir;
    const auto file = dir.path() / "preferences.json";
    spit(file, "{ \"script\": \"half");
    PreferencesStore store(file, nullptr);
    // Without a copy the store starts empty but still writes new values, while the damaged file
    // stays kept aside.
    EXPECT_EQ(store.health().get().condition, StoreCondition::unreadable);
    EXPECT_FALSE(store.readObject("script"));
    EXPECT_TRUE(store.foundFile()); // not a first launch
    store.writeBool("hasSavedSession", true);
    EXPECT_FALSE(store.lastWriteError());
    ASSERT_EQ(store.health().get().keptAside.size(), 1u);
    EXPECT_EQ(slurp(store.health().get().keptAside[0]), "{ \"script\": \"half");
}

TEST(PreferencesStore, AFileThatCannotBeReadOrIsTooLargeIsNeverWritten)
{
    TempDir dir;
    const auto file = dir.path() / "preferences.json";
    const std::string original = "{\"script\": \"mine\"}";
    struct Case {
        const char* name;
        int readError; // 0: a file over the size limit
        StoreCondition condition;
    };
    for (const Case& c : { Case { "permission", EACCES, StoreCondition::unreadable },
             Case { "io", EIO, StoreCondition::unreadable }, Case { "size", 0, StoreCondition::tooLarge } }) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir.path());
        // For the size case the file is one full maximum size of text plus its wrapper, so it is
        // over the limit.
        spit(file, c.readError ? original : "{\"script\": \"" + std::string(PreferencesStore::kMaxFileBytes, 'x') + "\"}");
        const std::string before = slurp(file);
        // Only opening this file fails, with the case's error; 0 means no fault, which leaves the
        // size case to be caught by its length.
        setFileFaultHookForTesting([&](FileStep step, const fs::path& target) {
            return step == FileStep::open && target == file ? c.readError : 0;
        });
        PreferencesStore store(file, nullptr);
        // The hook is cleared right after loading, so the later write is refused by the store
        // itself and not by the hook.
        setFileFaultHookForTesting({});
        EXPECT_EQ(store.health().get().condition, c.condition);
        ASSERT_TRUE(store.health().get().lastError);
        EXPECT_NE(store.health().get().lastError->message.find(file.string()), std::string::npos);
        store.writeText("script", "defaults in memory");
        EXPECT_EQ(store.readText("script"), "defaults in memory");
        // The change stays in memory, but the write is refused so the original is kept.
        EXPECT_TRUE(store.lastWriteError());
        EXPECT_TRUE(slurp(file) == before); // untouched, not renamed
        // The file is still the only entry, so nothing was renamed or set aside.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    }
}

TEST(PreferencesStore, ValuesOfAnyKindAreKeptAsideUnderKeysOfTheirOwn)
{
    TempDir dir;
    const auto file = dir.path() / "preferences.json";
    spit(file, R"({"script": ["line one", "line two"], "lib": {"data": "%%%"}})");
    PreferencesStore store(file, nullptr);
    const Date now = Date::fromUnixSeconds(1'800'000'000);
    // keepValueAside returns the key it moved the value to, whatever its type.
    EXPECT_EQ(store.keepValueAside("script", now), "script.unreadable");
    EXPECT_EQ(store.keepValueAside("lib", now), "lib.unreadable");
    // The same value already kept is not copied again, and the same key is returned.
    EXPECT_EQ(store.keepValueAside("lib", now), "lib.unreadable") << "the same value is kept once";
    store.writeObject("lib", std::string("%%%"));
    // A different value under a key already used is kept under that key with a time suffix.
    EXPECT_EQ(store.keepValueAside("lib", now), "lib.unreadable-20270115T080000Z");
    // A missing key keeps nothing and returns no key.
    EXPECT_FALSE(store.keepValueAside("missing", now));
    store.writeText("script", "new");
    // The kept values are in the file after the next write, in compact form.
    const std::string text = slurp(file);
    EXPECT_NE(text.find(R"("script.unreadable": ["line one","line two"])"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("lib.unreadable": {"data":"%%%"})"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("lib.unreadable-20270115T080000Z": "%%%")"), std::string::npos) << text;
}

TEST(PreferencesStore, FailedWriteKeepsTheOldFileAndReportsTheError)
{
    TempDir dir;
    const auto file = dir.path() / "preferences.json";
    PreferencesStore store(file, nullptr);
    store.writeInteger("a", 1);
    // A file-size limit makes the write fail with EFBIG, for root too.
    struct rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    // Exceeding the file-size limit would otherwise raise SIGXFSZ and end the process, so the
    // signal is ignored while the limit is in force.
    auto previousHandler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // 4096 bytes is less than the 10000-character value, so this write must fail.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    store.writeText("a", std::string(10000, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, previousHandler);
    ASSERT_TRUE(store.lastWriteError());
    EXPECT_EQ(store.lastWriteError()->code, EFBIG);
    // The failed change stays pending, and the file on disk still has the old value.
    EXPECT_TRUE(store.hasUnflushedChanges());
    EXPECT_EQ(PreferencesStore(file, nullptr).readInteger("a"), 1);
    size_t leftovers = 0;
    for (auto& entry : fs::directory_iterator(dir.path()))
        leftovers += entry.path().filename() != "preferences.json";
    EXPECT_EQ(leftovers, 0u); // no temporary file left behind
}

TEST(PreferencesStore, TextThatIsNotUtf8IsSavedWithReplacementCharacters)
{
    TempDir dir;
    const auto file = dir.path() / "preferences.json";
    {
        PreferencesStore store(file, nullptr);
        // A lone lead byte is not valid UTF-8, yet the write succeeds.
        store.writeText("script", "bad \xC3 byte");
        EXPECT_FALSE(store.lastWriteError());
    }
    // The bad byte is saved as the UTF-8 replacement character, and the rest of the text is
    // unchanged.
    EXPECT_EQ(PreferencesStore(file, nullptr).readText("script"), "bad \xEF\xBF\xBD byte");
}

TEST(DurableFile, LeftoverTemporaryFilesOfAKilledWriteAreSweptAndNothingElse)
{
    TempDir dir;
    const auto store = dir.path() / "preferences.json";
    auto make = [&](const std::string& name, const std::string& contents) {
        std::ofstream(dir.path() / name) << contents;
        return dir.path() / name;
    };
    make("preferences.json", "{}");
    // A leftover is a dot, the store's file name, ".tmp-" and six letters or digits; it is removed
    // whether its contents are partial or complete.
    const auto partial = make(".preferences.json.tmp-a1B2c3", "{\"scr");
    const auto complete = make(".preferences.json.tmp-Zz9Yy8", "{}");
    // What is not ours, or is another store's, stays.
    make(".preferences.json.tmp-short", "x");
    make(".rehearsal_stats.json.tmp-a1B2c3", "[]");
    make("preferences.json.tmp-a1B2c3", "x");
    make("preferences.json.unreadable-20261213T070000Z", "%%%");

    auto removed = removeLeftoverTemporaryFiles(store);
    std::sort(removed.begin(), removed.end());
    EXPECT_EQ(removed, (std::vector<std::filesystem::path> { complete, partial }));
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string> { ".preferences.json.tmp-short", ".rehearsal_stats.json.tmp-a1B2c3",
                         "preferences.json", "preferences.json.tmp-a1B2c3", "preferences.json.unreadable-20261213T070000Z" }));
    // A store in a folder that does not exist gives an empty list.
    EXPECT_TRUE(removeLeftoverTemporaryFiles(dir.path() / "missing" / "store.json").empty());
}
