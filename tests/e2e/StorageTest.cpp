// A user's stored words through the real application: damaged and unreadable files, a full
// disk, and what the user is told.
#include "AppProcess.h"
#include "FileContents.h"
#include "TempDir.h"
#include "base/Base64.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <cstring>
#include <map>
#include <optional>
#include <utility>
#include <fstream>
#include <sys/mount.h>
#include <unistd.h>

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Returns a copy of one named store's entry (such as "preferences") from the "storage" object of a
// reported app state.
json storage(const json& state, const char* store) { return state["storage"][store]; }

// True when the state's "windows" array lists `window` by name; an empty list gives false.
bool shows(const json& state, const char* window)
{
    for (const auto& name : state["windows"])
        if (name == window)
            return true;
    return false;
}

// Builds a preferences document with a saved session, the current script "Keynote text" and a
// library of three scripts. The library is kept as base64 of its JSON dump under
// scriptLibraryV1.data. Nothing varies between calls, so two calls give the same bytes, which the
// unreadable-file test relies on when it compares the file byte for byte.
std::string preferencesWithThreeScripts()
{
    json library = json::array();
    const char* ids[] = { "0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0", "1B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0",
        "2B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0" };
    const char* titles[] = { "开场白", "Keynote", "Q&A" };
    // Each entry's content is its title plus " text", and updatedAt goes up by one per entry
    // (800000000, 800000001, 800000002), so no two timestamps are equal.
    for (int i = 0; i < 3; ++i)
        library.push_back({ { "id", ids[i] }, { "title", titles[i] }, { "content", std::string(titles[i]) + " text" },
            { "updatedAt", 800000000.0 + i } });
    const json prefs { { "hasSavedSession", true }, { "script", "Keynote text" },
        { "scriptLibraryV1", { { "data", tavilo::base64Encode(tavilo::bytesFromString(library.dump())) } } } };
    return prefs.dump(2);
}

// Counts the scripts in a preferences file by base64-decoding scriptLibraryV1.data and parsing the
// result as a JSON array.
size_t libraryCount(const fs::path& preferences)
{
    // With exceptions off, malformed input gives a discarded value instead of throwing.
    const json prefs = json::parse(readFile(preferences), nullptr, false);
    const std::string data = prefs["scriptLibraryV1"]["data"].get<std::string>();
    return json::parse(tavilo::stringFromBytes(*tavilo::base64Decode(data))).size();
}

// A private home whose configuration folder is a small tmpfs holding a saved session, and a way
// to fill what is left of it. Needs root; `skipReason` says why not otherwise.
struct SmallDisk {
    // Declared first because the members below are initialized in declaration order and all derive
    // from this path.
    TempDir home;
    fs::path config = home.path() / "config";
    fs::path prefs = config / "Tavilo" / "preferences.json";
    // Environment for every launch against this home, both the running app and the one-shot
    // `--command` process.
    std::map<std::string, std::string> env = AppProcess::isolatedEnvironment(home.path());
    std::string skipReason;
    // Set only after a successful mount; the destructor unmounts only then, and the tests skip
    // otherwise.
    bool mounted = false;

    SmallDisk()
    {
        fs::create_directories(config);
        // The root check comes first, so an unprivileged run never attempts the mount.
        if (::geteuid() != 0)
            skipReason = "mounting a small tmpfs needs root";
        else if (::mount("tmpfs", config.c_str(), "tmpfs", 0, "size=256k") != 0)
            skipReason = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
        else
            mounted = true;
        // Written after the mount, so the file lands on the tmpfs. It is also written when the
        // mount failed, but the tests then skip. The value 80 for speedPointsPerSecond is the
        // baseline the tests check stays on disk.
        fs::create_directories(prefs.parent_path());
        std::ofstream(prefs) << R"({"hasSavedSession": true, "script": "kept", "speedPointsPerSecond": 80})";
    }
    // MNT_DETACH detaches the mount even while files on it are still open. The TempDir member is
    // destroyed after this body runs, so its directory is removed only once the tmpfs is gone.
    ~SmallDisk()
    {
        if (mounted)
            ::umount2(config.c_str(), MNT_DETACH);
    }
    // Writes 4096-byte blocks until the stream fails, which happens once the file system reports
    // it has no room left.
    void fill() const
    {
        std::ofstream filler(config / "filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())))
            ;
    }
    // Removing the filler gives all of its space back at once.
    void free() const { fs::remove(config / "filler"); }
    // Fills the disk under a running Tavilo and changes a setting; returns the state once the
    // save is reported failing and how long that took, or nothing.
    std::optional<std::pair<json, std::chrono::steady_clock::duration>> changeWhileFull(AppProcess& app) const
    {
        // The disk is filled only after the app has drawn its first frame, so startup runs with
        // room to spare.
        if (!app.waitForStderr("first panel frame", 20s))
            return std::nullopt;
        fill();
        // A second process with the same environment sends speedUp. The tests expect this to take
        // the saved speed from 80 to 85 and to make the app try a save.
        if (AppProcess::run({ "--command", "speedUp" }, env) != 0)
            return std::nullopt;
        // Timing starts after the command returns, so the duration measures only how long the app
        // takes to report the failure.
        const auto sent = std::chrono::steady_clock::now();
        auto failing = app.waitForState([](const json& s) { return s["storage"]["preferences"]["condition"] == "saveFailing"; });
        if (!failing)
            return std::nullopt;
        return std::pair { *failing, std::chrono::steady_clock::now() - sent };
    }
};

} // namespace

// Saves three scripts, cuts the file in half, and checks that the app restores the scripts, keeps
// the damaged copy aside, shows a notice and writes all three back on exit.
TEST(Storage, ATruncatedPreferencesFileComesBackWithItsThreeScriptsAndANotice)
{
    TempDir home;
    const auto env = AppProcess::isolatedEnvironment(home.path());
    const fs::path prefs = home.path() / "config" / "Tavilo" / "preferences.json";
    fs::create_directories(prefs.parent_path());
    std::ofstream(prefs) << preferencesWithThreeScripts();
    // A launch that reads it whole keeps the last good copy.
    ASSERT_EQ(AppProcess::run({ "--quit-after", "0.5" }, env), 0);
    const std::string whole = readFile(prefs);
    // Integer division keeps the first half of the file; a 901-byte file, for example, keeps 450
    // bytes, which leaves the JSON unterminated.
    std::ofstream(prefs, std::ios::trunc) << whole.substr(0, whole.size() / 2);

    AppProcess app({}, env);
    const auto state = app.waitForState([](const json& s) {
        return storage(s, "preferences")["condition"] == "restored" && shows(s, "storageNotice");
    });
    ASSERT_TRUE(state) << app.lastState().dump() << app.err();
    // keptAside holds paths of set-aside copies. Exactly one is expected, and its bytes must equal
    // the truncated half.
    const json kept = storage(*state, "preferences")["keptAside"];
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(readFile(kept[0].get<std::string>()), whole.substr(0, whole.size() / 2));
    // 12 is the length of "Keynote text", the script saved before the damage.
    EXPECT_EQ((*state)["scriptCharacters"], 12);
    app.sendSignal(SIGTERM);
    EXPECT_EQ(app.waitForExit(20s), 0) << app.err();
    // Read after a clean exit, so the count shows the app wrote the library back.
    EXPECT_EQ(libraryCount(prefs), 3u);
}

TEST(Storage, APreferencesFileThatCannotBeReadIsLeftUntouched)
{
    // Root ignores the file mode, so a mode of none would not make the file unreadable.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads a file whatever its mode; the read-error path is covered through the file fault seam";
    TempDir home;
    const fs::path prefs = home.path() / "config" / "Tavilo" / "preferences.json";
    fs::create_directories(prefs.parent_path());
    std::ofstream(prefs) << preferencesWithThreeScripts();
    fs::permissions(prefs, fs::perms::none);
    AppProcess app({}, AppProcess::isolatedEnvironment(home.path()));
    const auto state = app.waitForState([](const json& s) { return storage(s, "preferences")["condition"] == "unreadable"; });
    ASSERT_TRUE(state) << app.lastState().dump();
    app.sendSignal(SIGTERM);
    EXPECT_NE(app.waitForExit(20s), 0) << "unsaved settings make a failed exit";
    // Permissions are restored so the test can read the file and the temporary home can be
    // removed.
    fs::permissions(prefs, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(readFile(prefs), preferencesWithThreeScripts());
    // A single entry in the folder means no kept-aside or recovery file was created next to the
    // original.
    EXPECT_EQ(std::distance(fs::directory_iterator(prefs.parent_path()), fs::directory_iterator()), 1);
}

// A real full file system: a small tmpfs mounted over the configuration folder.
TEST(Storage, AFullDiskIsReportedRetriedAndSavedOnceThereIsSpace)
{
    SmallDisk disk;
    if (!disk.mounted)
        GTEST_SKIP() << disk.skipReason;
    AppProcess app({}, disk.env);
    const auto failing = disk.changeWhileFull(app);
    ASSERT_TRUE(failing) << app.lastState().dump() << app.err();
    // The failure must be reported within a second of the change.
    EXPECT_LT(failing->second, 1s);
    // lastError carries the system's message for a full disk.
    EXPECT_NE(storage(failing->first, "preferences")["lastError"].get<std::string>().find("No space left"), std::string::npos);
    // The failed save left the old value of 80 on disk.
    EXPECT_NE(readFile(disk.prefs).find("\"speedPointsPerSecond\": 80"), std::string::npos);

    // Space comes back; the retry saves without another change.
    disk.free();
    // Up to 70 s are allowed for the app's own retry, which must succeed with no further change.
    ASSERT_TRUE(app.waitForState([](const json& s) { return storage(s, "preferences")["condition"] == "ok"; }, 70s))
        << app.lastState().dump();
    const json saved = json::parse(readFile(disk.prefs));
    EXPECT_EQ(saved["speedPointsPerSecond"], 85.0);
    // The saved file keeps the unchanged script next to the new speed.
    EXPECT_EQ(saved["script"], "kept");
    app.sendSignal(SIGTERM);
    EXPECT_EQ(app.waitForExit(20s), 0) << app.err();
}

TEST(Storage, QuittingWithASaveStillFailingWritesARecoveryFileThatTheNextLaunchLoads)
{
    SmallDisk disk;
    if (!disk.mounted)
        GTEST_SKIP() << disk.skipReason;
    {
        AppProcess app({}, disk.env);
        ASSERT_TRUE(disk.changeWhileFull(app)) << app.lastState().dump() << app.err();
        app.sendSignal(SIGTERM);
        // Quitting with an unsaved change ends with status 1 and names the recovery file on
        // stderr.
        EXPECT_EQ(app.waitForExit(20s), 1);
        EXPECT_NE(app.err().find("unsaved changes were written to"), std::string::npos) << app.err();
    }
    disk.free();
    AppProcess app({}, disk.env);
    const auto state = app.waitForState([](const json& s) {
        // The second launch must report the preferences as restored and already carry the speed of
        // 85 from the recovery file.
        return storage(s, "preferences")["condition"] == "restored" && s["speedPointsPerSecond"] == 85.0;
    });
    ASSERT_TRUE(state) << app.lastState().dump();
    EXPECT_NE(storage(*state, "preferences")["restoredFrom"].get<std::string>().find(".recovery-"), std::string::npos);
    app.sendSignal(SIGTERM);
    EXPECT_EQ(app.waitForExit(20s), 0) << app.err();
    // After a clean exit, the main preferences file holds 85.
    EXPECT_EQ(json::parse(readFile(disk.prefs))["speedPointsPerSecond"], 85.0);
}
