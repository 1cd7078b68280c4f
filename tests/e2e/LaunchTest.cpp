/*
 * These tests start the real app as a child process whose home is a fresh temporary folder, then
 * check what it leaves behind: the preferences JSON it writes back, side files, logs, screenshots,
 * and the exit codes and output of its command-line subcommands. Home ties a TempDir to the
 * isolated environment and to the preferences path inside it. Its launch method passes
 * --quit-after, so each run ends by itself before the test reads the results. Every test builds
 * its own Home, so no files carry over from one test to another.
 */
#include "AppProcess.h"
#include "TempDir.h"
#include "base/Base64.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <fstream>
#include <iterator>

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The first-launch test requires each of these keys in the preferences file the app writes; a key
// missing here is simply not checked.
const char* const kSavedKeys[] = { "hasSavedSession", "script", "isRunning", "isOverlayVisible",
    "privacyModeEnabled", "speedPointsPerSecond", "fontSize", "overlayWidth", "overlayHeight", "countdownSeconds",
    "countdownBehavior", "scrollMode", "selectedScreenID", "displayMode", "adaptiveFontSize", "floatingWidth",
    "floatingHeight", "voiceEngine", "voiceFollowNotchHeight", "cueNotchHeight", "showCueTotalTimer",
    "spacePauseEnabled", "motionStyle", "timerMode", "timerTargetSeconds", "statsEnabled", "showSessionSummary",
    "gestureControlEnabled", "miniPrompterEnabled", "handsFreeKeysEnabled" };

// A throwaway home for one test: the app reads and writes its settings at preferences(), under the
// folder's config/Tavilo tree.
struct Home {
    TempDir dir;
    fs::path preferences() const { return dir.path() / "config" / "Tavilo" / "preferences.json"; }
    // Every child process of a test gets this same environment, so the app and later command-line
    // runs share one config location.
    std::map<std::string, std::string> env() const { return AppProcess::isolatedEnvironment(dir.path()); }

    json readPreferences() const
    {
        std::ifstream in(preferences());
        // nlohmann's parse throws on a missing or malformed file, so a launch that leaves no valid
        // JSON fails the test here.
        return json::parse(in);
    }
    void writePreferences(const std::string& text) const
    {
        // A fresh home has no config folder, and an ofstream does not create parent directories.
        fs::create_directories(preferences().parent_path());
        std::ofstream(preferences()) << text;
    }
    int launch(double seconds, std::vector<std::string> extra = {}) const
    {
        // std::to_string(0.8) gives "0.800000", so the app receives the seconds as a fixed
        // six-decimal string.
        std::vector<std::string> args { "--quit-after", std::to_string(seconds) };
        args.insert(args.end(), extra.begin(), extra.end());
        std::string err;
        const int status = AppProcess::run(args, env(), nullptr, &err);
        // EXPECT rather than ASSERT, so the caller still reads whatever was written; the child's
        // stderr is printed on failure.
        EXPECT_EQ(status, 0) << err;
        return status;
    }
};

} // namespace

TEST(Launch, FirstLaunchWritesTheWholeSettingsTable)
{
    Home home;
    const fs::path shot = home.dir.path() / "panel.png";
    home.launch(1.0, { "--screenshot", shot.string() });
    const json prefs = home.readPreferences();
    for (const char* key : kSavedKeys)
        EXPECT_TRUE(prefs.contains(key)) << key;
    EXPECT_EQ(prefs["hasSavedSession"], true);
    EXPECT_EQ(prefs["script"], "在这里粘贴你的稿件。\n\n提示：用菜单栏图标或快捷键开始/暂停、重置滚动。");
    // A first launch has no library entry to point at, so no active script ID may be written.
    EXPECT_FALSE(prefs.contains("activeScriptID"));
    ASSERT_TRUE(fs::exists(shot));
    std::ifstream png(shot, std::ios::binary);
    char magic[8] {};
    png.read(magic, 8);
    // A PNG signature has a non-ASCII first byte followed by the letters PNG, so only bytes 1 to 3
    // are compared.
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
}

TEST(Launch, OutOfRangeValuesAreClampedAndWrittenBackClamped)
{
    Home home;
    home.writePreferences(R"({"hasSavedSession": true, "script": "kept", "fontSize": 50, "overlayHeight": 100,
        "speedPointsPerSecond": 303, "countdownSeconds": -3, "timerTargetSeconds": 2, "displayMode": "sideways",
        "backgroundOpacity": 0.3, "activeScriptID": "not-a-uuid"})");
    home.launch(0.8);
    // Each value is pulled to its nearest bound, e.g. fontSize 50 to 40, overlayHeight 100 to 120,
    // countdownSeconds -3 to 0. The unknown displayMode falls back to "notch". The key outside the
    // table and the malformed ID are dropped when the file is written back.
    const json prefs = home.readPreferences();
    EXPECT_EQ(prefs["script"], "kept");
    EXPECT_EQ(prefs["fontSize"], 40.0);
    EXPECT_EQ(prefs["overlayHeight"], 120.0);
    EXPECT_EQ(prefs["speedPointsPerSecond"], 300.0);
    EXPECT_EQ(prefs["countdownSeconds"], 0);
    EXPECT_EQ(prefs["timerTargetSeconds"], 5);
    EXPECT_EQ(prefs["displayMode"], "notch");
    EXPECT_FALSE(prefs.contains("backgroundOpacity"));
    EXPECT_FALSE(prefs.contains("activeScriptID"));
}

TEST(Launch, UnreadablePreferencesAreKeptAside)
{
    Home home;
    // The JSON stops inside a string, so it cannot be parsed at all.
    const std::string broken = "{\"hasSavedSession\": true, \"script\": \"my whole talk";
    home.writePreferences(broken);
    home.launch(0.8);
    // Parsing succeeds, so the app replaced the broken file with a fresh, valid one.
    EXPECT_EQ(home.readPreferences()["hasSavedSession"], true);
    std::vector<fs::path> aside;
    for (const auto& entry : fs::directory_iterator(home.preferences().parent_path())) {
        // The suffix after this prefix varies, so only the prefix is matched, and exactly one such
        // file must exist.
        if (entry.path().filename().string().starts_with("preferences.json.unreadable-"))
            aside.push_back(entry.path());
    }
    ASSERT_EQ(aside.size(), 1u);
    std::ifstream in(aside[0]);
    // The set-aside copy must hold the original bytes unchanged.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), broken);
}

TEST(Launch, TerminationSignalsEndCleanlyAndSave)
{
    // A fresh home for each signal, so the second run cannot read what the first one saved.
    for (int signal : { SIGTERM, SIGINT }) {
        Home home;
        AppProcess app({}, home.env());
        // Waiting for this stderr line ensures the signal arrives after startup rather than during
        // it.
        ASSERT_TRUE(app.waitForStderr("first panel frame", 20s)) << app.err();
        app.sendSignal(signal);
        // Exit status 0 means the signal was handled as a normal quit, not a kill by the signal.
        EXPECT_EQ(app.waitForExit(20s), 0) << app.err();
        EXPECT_EQ(home.readPreferences()["hasSavedSession"], true);
    }
}

TEST(Launch, FollowDiagnosticsSwitchKeepsALogForTheLaunch)
{
    Home home;
    const fs::path logs = home.dir.path() / "state" / "Tavilo" / "logs";
    home.launch(0.5);
    // Without the switch, the logs folder is never created.
    EXPECT_FALSE(fs::exists(logs));
    home.launch(0.5, { "--follow-diagnostics" });
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(logs))
        files.push_back(entry.path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].extension(), ".jsonl");
    // rfind with position 0 returns 0 only when the name begins with "follow-".
    EXPECT_EQ(files[0].filename().string().rfind("follow-", 0), 0u);
}

TEST(Launch, FirstRunScriptIsInTheStoredLanguage)
{
    Home english;
    // Without hasSavedSession this counts as a first run, yet the stored language still picks the
    // starter script and is kept in the file.
    english.writePreferences(R"({"appLanguage": "en"})");
    english.launch(0.8);
    EXPECT_EQ(english.readPreferences()["script"],
        "Paste your script here.\n\nTip: Use the menu bar icon to start/pause or reset the scroll.");
    EXPECT_EQ(english.readPreferences()["appLanguage"], "en");
}

TEST(Launch, ActiveScriptSurvivesOnlyWhileTheStoredLibraryHoldsIt)
{
    const std::string kept = "6F1C3B7E-2A4D-4E8F-9B0A-1C2D3E4F5A6B";
    const std::string library
        = R"([{"id":")" + kept + R"(","title":"Keynote","content":"Hello","updatedAt":800000000}])";
    // The first ID matches the library's one entry; the second matches nothing.
    for (const std::string& active : { kept, std::string("0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D") }) {
        Home home;
        // The library is stored as base64 of its JSON text under a "data" key.
        home.writePreferences(R"({"hasSavedSession": true, "script": "Hello", "activeScriptID": ")" + active
            + R"(", "scriptLibraryV1": {"data": ")" + tavilo::base64Encode(tavilo::bytesFromString(library)) + R"("}})");
        home.launch(0.8);
        const json prefs = home.readPreferences();
        if (active == kept)
            EXPECT_EQ(prefs["activeScriptID"], kept);
        else
            EXPECT_FALSE(prefs.contains("activeScriptID"));
        EXPECT_EQ(prefs["script"], "Hello");
        EXPECT_TRUE(prefs.contains("scriptLibraryV1"));
    }
}

TEST(Launch, FloatingPanelOpensAtLeastAtItsMinimumSizeWithoutWritingItsFrame)
{
    Home home;
    // Both sizes are below the minimum, which the screenshot below shows as 320 by 160.
    home.writePreferences(R"({"hasSavedSession": true, "displayMode": "floating", "floatingWidth": 100,
        "floatingHeight": 50})");
    const fs::path shot = home.dir.path() / "floating.png";
    home.launch(0.8, { "--screenshot", shot.string() });
    std::ifstream png(shot, std::ios::binary);
    ASSERT_TRUE(png);
    // The PNG header's IHDR: width and height, big-endian, from byte 16.
    unsigned char header[24] {};
    png.read(reinterpret_cast<char*>(header), sizeof header);
    // Joins four bytes, most significant first; for example, bytes 0, 0, 1, 64 give 320.
    auto be32 = [&](int at) { return header[at] << 24 | header[at + 1] << 16 | header[at + 2] << 8 | header[at + 3]; };
    EXPECT_EQ(be32(16), 320);
    EXPECT_EQ(be32(20), 160);
    const json prefs = home.readPreferences();
    EXPECT_FALSE(prefs.contains("floatingOriginX")); // placing it is not the user's move
    EXPECT_EQ(prefs["floatingWidth"], 320.0);         // the clamp on load, written back
}

TEST(CommandLineProcess, HelpVersionOutlineAndBadArguments)
{
    Home home;
    std::string out, err;
    EXPECT_EQ(AppProcess::run({ "--help" }, home.env(), &out), 0);
    EXPECT_NE(out.find("--screenshot"), std::string::npos);
    EXPECT_EQ(AppProcess::run({ "--version" }, home.env(), &out), 0);
    EXPECT_EQ(out.rfind("tavilo ", 0), 0u);

    // An unknown option exits with 2 and a single error line.
    EXPECT_EQ(AppProcess::run({ "--bogus" }, home.env(), &out, &err), 2);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;

    const fs::path talk = home.dir.path() / "talk.txt";
    // The text before the first heading forms its own section, giving three sections; the budgets
    // add up to 90 + 30 = 120 seconds, and the "> " line is a material of section 1.
    std::ofstream(talk) << "Hello\n## Opening [1:30]\nWelcome.\n> Thank the hosts\n## Close [0:30]\nBye.";
    ASSERT_EQ(AppProcess::run({ "outline", talk.string() }, home.env(), &out, &err), 0) << err;
    const json outline = json::parse(out);
    EXPECT_EQ(outline["totalBudgetSeconds"], 120);
    EXPECT_EQ(outline["sections"].size(), 3u);
    EXPECT_EQ(outline["sections"][1]["materials"][0]["text"], "Thank the hosts");
    // A missing input file exits with 1.
    EXPECT_EQ(AppProcess::run({ "outline", (home.dir.path() / "missing.txt").string() }, home.env(), &out, &err), 1);
}

TEST(CommandLineProcess, ConvertsADocumentWithoutADisplay)
{
    Home home;
    auto env = home.env();
    // With both display variables removed, convert must work without any windowing connection.
    env.erase("DISPLAY");
    env.erase("WAYLAND_DISPLAY");
    std::string out, err;
    // The extension is upper case, so format detection must ignore case.
    const fs::path rtf = home.dir.path() / "Talk.RTF";
    std::ofstream(rtf) << R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}Good evening\par \u22823\'3f\u23478\'3f\u22909\'3f})";
    const fs::path text = home.dir.path() / "talk.txt";
    ASSERT_EQ(AppProcess::run({ "convert", rtf.string(), text.string() }, env, &out, &err), 0) << err;
    std::ifstream in(text);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "Good evening\n大家好");

    // Exporting to PDF is refused with exit code 1 and exactly this one-line message.
    EXPECT_EQ(AppProcess::run({ "convert", text.string(), (home.dir.path() / "talk.pdf").string() }, env, &out, &err), 1);
    EXPECT_EQ(err, "tavilo: Export format .pdf is not supported.\n");
}

TEST(Launch, TemporaryFilesAKilledSaveLeftBehindAreGoneAfterALaunch)
{
    // A plain TempDir is used here because the test also fills the data folder.
    TempDir home;
    const fs::path config = home.path() / "config" / "Tavilo";
    const fs::path data = home.path() / "data" / "Tavilo";
    fs::create_directories(config);
    fs::create_directories(data);
    std::ofstream(config / "preferences.json") << R"({"hasSavedSession": true, "script": "Kept"})";
    // A dot-prefixed .tmp- file holding a truncated copy, as an interrupted save would leave it.
    std::ofstream(config / ".preferences.json.tmp-Ab12Cd") << R"({"hasSavedSession": tr)";
    std::ofstream(data / ".rehearsal_stats.json.tmp-Ef34Gh") << "[";
    AppProcess app({}, AppProcess::isolatedEnvironment(home.path()));
    ASSERT_TRUE(app.waitForStderr("first panel frame", 20s)) << app.err();
    // By the first frame, startup has already removed both leftovers.
    EXPECT_FALSE(fs::exists(config / ".preferences.json.tmp-Ab12Cd"));
    EXPECT_FALSE(fs::exists(data / ".rehearsal_stats.json.tmp-Ef34Gh"));
    // 4 is the length of "Kept", so the real preferences were loaded rather than the partial
    // temporary copy.
    EXPECT_TRUE(app.waitForState([](const json& s) { return s["scriptCharacters"] == 4; })) << app.lastState().dump();
}

TEST(Launch, FirstRunScriptFollowsAChineseStoredLanguageToo)
{
    Home chinese;
    // The zhHans language yields the same Chinese starter script that the first-launch test
    // expects.
    chinese.writePreferences(R"({"appLanguage": "zhHans"})");
    chinese.launch(0.8);
    EXPECT_EQ(chinese.readPreferences()["script"], "在这里粘贴你的稿件。\n\n提示：用菜单栏图标或快捷键开始/暂停、重置滚动。");
}
