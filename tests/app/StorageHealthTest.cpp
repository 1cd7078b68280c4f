/*
 * Checks that the health of each store, found at launch or while saving, reaches the user as
 * notices and appears in the state report. Pure cases build StoreHealth values by hand and pass
 * them to launchNotice or saveNotice with English or Simplified Chinese texts. FileWorld cases
 * write a preferences file into a temporary home, launch an AppDelegate over a ManualLoop and
 * record every storage notice it sends. Time moves only when a test calls loop.advance, so delayed
 * saves, failed saves and retries happen at points the test chooses.
 */
#include "app/AppDelegate.h"
#include "app/StateReport.h"
#include "app/StorageHealth.h"
#include "base/ManualLoop.h"

#include "FileContents.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

using namespace tavilo;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Members are built in declaration order, so store and notifications exist before texts is made
// and localization binds only after texts is set.
struct Texts {
    PreferencesStore store;
    NotificationCenter notifications;
    std::unique_ptr<LocalizationManager> texts;
    const LocalizationManager& localization;

    // The comma operator writes the language into the store before the LocalizationManager is
    // constructed, so the manager starts in that language without a later switch.
    explicit Texts(const char* language)
        : texts((store.writeText("appLanguage", language), std::make_unique<LocalizationManager>(store, notifications)))
        , localization(*texts)
    {
    }
};

// Every field except the path and condition is left at its default, and each case sets only what
// it needs.
StoreHealth health(StoreCondition condition)
{
    StoreHealth h { "/home/u/.config/Tavilo/preferences.json", condition };
    return h;
}

// The application over a preferences file written before it starts.
struct FileWorld {
    // home is declared before paths because paths is computed from home.path() in its default
    // initialiser.
    TempDir home;
    AppPaths paths = AppPaths::underRoot(home.path());
    ManualLoop loop;
    // store is declared before delegate, so the delegate is destroyed first and never outlives the
    // store it holds a reference to.
    std::unique_ptr<PreferencesStore> store;
    NotificationCenter notifications;
    std::unique_ptr<AppDelegate> delegate;
    std::vector<StorageNotice> notices;

    explicit FileWorld(const std::string& preferences)
    {
        // std::ofstream does not create directories, so the parent folder must exist before the
        // file is written.
        fs::create_directories(paths.preferencesFile().parent_path());
        std::ofstream(paths.preferencesFile()) << preferences;
        // Saves are delayed by 100ms on the manual loop, so a change reaches the disk only when a
        // test advances the loop at least that far.
        store = std::make_unique<PreferencesStore>(paths.preferencesFile(), &loop, 100ms, paths.stateDir);
        delegate = std::make_unique<AppDelegate>(loop, *store, notifications, paths);
        // The storageNotice callback appends each notice, which lets tests count exactly how many
        // the launch and later saves produced.
        delegate->applicationDidFinishLaunching(
            {}, { .storageNotice = [this](const StorageNotice& notice) { notices.push_back(notice); } });
    }
};

} // namespace

TEST(StorageNotices, SayWhatLaunchFoundAndWhere)
{
    Texts en("en");
    // A restored store that also set the damaged file aside, with the date of the copy it loaded.
    StoreHealth restored = health(StoreCondition::restored);
    restored.keptAside = { "/home/u/.config/Tavilo/preferences.json.unreadable-20261213T090000Z" };
    restored.restoredFrom = "/home/u/.config/Tavilo/preferences.json.bak";
    restored.restoredCopyDate = Date::fromUnixSeconds(1'800'000'000);
    // Unreadable with a kept-aside file but no restoredFrom, so the store started from defaults.
    StoreHealth empty = health(StoreCondition::unreadable);
    empty.keptAside = restored.keptAside;
    StoreHealth cannotRead = health(StoreCondition::unreadable);
    cannotRead.lastError = FileError { "cannot open x: Permission denied", EACCES };
    StoreHealth recovered = health(StoreCondition::restored);
    recovered.restoredFrom = "/home/u/.local/state/Tavilo/preferences.json.recovery-20261213T090000Z.json";
    // The condition is ok, but a recovery file was found and not loaded.
    StoreHealth notLoaded = health(StoreCondition::ok);
    notLoaded.recoveryNotLoaded = recovered.restoredFrom;
    // expected is a substring of the message; namesKeptFile says whether the details must mention
    // the kept-aside file, which only the restored and empty cases set.
    struct Case {
        StoreHealth health;
        std::string expected;
        bool warning;
        bool namesKeptFile;
    };
    for (const Case& c : {
             Case { restored, "the copy saved " + localDateTimeText(*restored.restoredCopyDate) + " was loaded", false, true },
             Case { empty, "there is no earlier copy, so Tavilo started from the defaults", false, true },
             Case { cannotRead, "the file cannot be read — permission denied (/home/u/.config/Tavilo/preferences.json)", true, false },
             Case { health(StoreCondition::tooLarge), "larger than Tavilo can load", true, false },
             Case { recovered, "were loaded from /home/u/.local/state/Tavilo/preferences.json.recovery-", false, false },
             Case { notLoaded, "they were not loaded because the file changed since", false, false } }) {
        SCOPED_TRACE(c.expected);
        // launchNotice takes a list of store names paired with their health and returns no notice
        // when there is nothing to report.
        const auto notice = launchNotice({ { StoreName::preferences, c.health } }, en.localization);
        ASSERT_TRUE(notice);
        EXPECT_NE(notice->message.find(c.expected), std::string::npos) << notice->message;
        EXPECT_NE(notice->message.find("Settings and current script"), std::string::npos) << notice->message;
        EXPECT_EQ(notice->warning, c.warning);
        EXPECT_EQ(notice->details.find("preferences.json.unreadable-") != std::string::npos, c.namesKeptFile);
        EXPECT_FALSE(notice->folder.empty());
    }
    // A store in the ok condition with nothing else set gives no notice at all.
    EXPECT_FALSE(launchNotice({ { StoreName::preferences, health(StoreCondition::ok) } }, en.localization));

    Texts zh("zhHans");
    // The statistics store in Chinese checks that both the title and the store's own name are
    // localised.
    const auto chinese = launchNotice({ { StoreName::statistics, restored } }, zh.localization);
    ASSERT_TRUE(chinese);
    EXPECT_EQ(chinese->title, "澜屿的数据");
    EXPECT_NE(chinese->message.find("「练习统计」的文件已损坏"), std::string::npos) << chinese->message;
}

TEST(StorageNotices, ASaveIsReportedWhenItStartsFailingAndWhenItSucceedsAgain)
{
    Texts zh("zhHans");
    StoreHealth failing = health(StoreCondition::saveFailing);
    failing.lastError = FileError { "cannot write x: No space left on device", ENOSPC };
    // saveNotice compares the previous health with the current one: going from ok to saveFailing
    // gives a warning, and the ENOSPC code is shown as a full disk next to the path.
    const auto warning = saveNotice(StoreName::library, health(StoreCondition::ok), failing, zh.localization);
    ASSERT_TRUE(warning);
    EXPECT_TRUE(warning->warning);
    EXPECT_EQ(warning->message, "「脚本库」无法保存：磁盘已满（/home/u/.config/Tavilo/preferences.json）。更改仍在澜屿中，会自动重试。");
    // Failing again after failing gives no new notice, so a repeated failure is reported only
    // once.
    EXPECT_FALSE(saveNotice(StoreName::library, failing, failing, zh.localization));
    // Any non-failing condition after a failure, restored here, gives a plain notice that saving
    // works again.
    const auto cleared = saveNotice(StoreName::library, failing, health(StoreCondition::restored), zh.localization);
    ASSERT_TRUE(cleared);
    EXPECT_FALSE(cleared->warning);
    EXPECT_EQ(cleared->message, "「脚本库」已重新保存。");
}

TEST(StorageHealth, TheStateReportNamesEveryStoreAndWhatWasKept)
{
    // The library value "%%%" cannot be read, while the other keys are valid, so only the library
    // store is unreadable.
    FileWorld w(R"({"hasSavedSession": true, "script": "mine", "scriptLibraryV1": {"data": "%%%"}})");
    const auto state = nlohmann::json::parse(stateJson(w.delegate->model(), {}, {}, w.delegate->storageHealth()));
    const auto& storage = state["storage"];
    EXPECT_EQ(storage["preferences"]["condition"], "ok");
    EXPECT_EQ(storage["preferences"]["path"], w.paths.preferencesFile().string());
    EXPECT_EQ(storage["preferences"]["lastError"], nullptr);
    EXPECT_EQ(storage["library"]["condition"], "unreadable");
    // A value kept aside inside the preferences file is named by the file path, "#", and the key
    // it was moved to.
    EXPECT_EQ(storage["library"]["keptAside"][0], w.paths.preferencesFile().string() + "#scriptLibraryV1.unreadable");
    EXPECT_EQ(storage["statistics"]["path"], w.paths.statsFile().string());
    EXPECT_EQ(storage["statistics"]["keptAside"], nlohmann::json::array());
}

TEST(StorageHealth, ASelectionIntoALibraryThatCannotBeReadIsKept)
{
    const std::string id = "0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0";
    // The active script ID points into the library that cannot be read.
    FileWorld w(R"({"appLanguage": "en", "hasSavedSession": true, "script": "mine", "activeScriptID": ")" + id
        + R"(", "scriptLibraryV1": {"data": "%%%"}})");
    ASSERT_EQ(w.notices.size(), 1u);
    EXPECT_NE(w.notices[0].message.find("Script library"), std::string::npos);
    EXPECT_EQ(w.delegate->model().activeScriptID(), Uuid::fromString(id));
    // Advancing one second lets the delayed save run, so the values below are read back after a
    // write.
    w.loop.advance(1s);
    EXPECT_EQ(w.store->readText("activeScriptID"), id);
    EXPECT_EQ(w.store->readText("script"), "mine");
    // The last good copy keeps the library it had, not the damaged value.
    EXPECT_FALSE(fs::exists(lastGoodCopyPath(w.paths.preferencesFile())));
}

TEST(StorageHealth, AFileWithoutTheMarkerIsNoFirstLaunchAndAScriptOfTheWrongTypeIsKeptAside)
{
    // There is no hasSavedSession key, and script is an array rather than a text.
    FileWorld w(R"({"script": ["line one", "line two"], "speedPointsPerSecond": 90})");
    // An existing file counts as an earlier launch even without the marker.
    EXPECT_FALSE(w.delegate->wasFirstLaunch());
    EXPECT_EQ(w.delegate->model().speedPointsPerSecond(), 90);
    w.loop.advance(1s);
    const auto saved = nlohmann::json::parse(readFile(w.paths.preferencesFile()));
    // The wrong-typed value is moved under "script.unreadable" unchanged, and the marker is added
    // on save.
    EXPECT_EQ(saved["script.unreadable"], nlohmann::json::parse(R"(["line one", "line two"])"));
    EXPECT_EQ(saved["hasSavedSession"], true);
}

TEST(StorageHealth, ASaveFailureAndItsEndReachTheUser)
{
    FileWorld w(R"({"appLanguage": "en", "hasSavedSession": true, "script": "mine"})");
    EXPECT_TRUE(w.notices.empty());
    // The hook fails only writes of preferences.json with ENOSPC; returning 0 lets every other
    // step run normally.
    setFileFaultHookForTesting([](FileStep step, const fs::path& file) {
        return step == FileStep::write && file.filename() == "preferences.json" ? ENOSPC : 0;
    });
    w.delegate->model().script = "changed";
    // 400ms passes the 100ms save delay, so the failing write is tried before the hook is removed.
    w.loop.advance(400ms);
    setFileFaultHookForTesting({});
    ASSERT_EQ(w.notices.size(), 1u);
    EXPECT_TRUE(w.notices[0].warning);
    EXPECT_NE(w.notices[0].message.find("cannot save"), std::string::npos) << w.notices[0].message;
    // With the hook cleared, the retry within this second succeeds and produces the second,
    // non-warning notice.
    w.loop.advance(1s);
    ASSERT_EQ(w.notices.size(), 2u);
    EXPECT_NE(w.notices[1].message.find("saved again"), std::string::npos) << w.notices[1].message;
    EXPECT_EQ(nlohmann::json::parse(readFile(w.paths.preferencesFile()))["script"], "changed");
    // An empty result means no store still holds unsaved changes.
    EXPECT_TRUE(w.delegate->saveUnsavedBeforeExit().empty());
}
