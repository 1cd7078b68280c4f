/*
 * Tests the one-line JSON state report and the handler that answers requests from another
 * instance. World launches a real AppDelegate on a ManualLoop under a temporary home. stateJson
 * turns the model, panel descriptors and tray details into JSON; InstanceRequestHandler runs each
 * request against the delegate, using callbacks for screenshots, panel descriptions, catching up
 * with input and document failures, and replies through a callback that may run later on the loop.
 */
#include "app/InstanceRequestHandler.h"
#include "app/StateReport.h"
#include "base/ManualLoop.h"
#include "base/ScriptLimit.h"

#include "TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

using namespace tavilo;
using nlohmann::json;

namespace {

struct World {
    ManualLoop loop;
    PreferencesStore store;
    NotificationCenter notifications;
    TempDir home;
    AppDelegate delegate { loop, store, notifications, AppPaths::underRoot(home.path()) };

    World()
    {
        delegate.applicationDidFinishLaunching();
        // With countdowns off, start() runs at once, so the report shows running and not counting
        // down.
        delegate.model().countdownBehavior = CountdownBehavior::never;
    }
};

// One panel visible on a named screen and one hidden at a negative x with no screen, which the
// report writes as null.
const PanelDescriptor kNotch { DisplayMode::notch, true, { 420, 0, 600, 150 }, "HDMI-1" };
const PanelDescriptor kFloating { DisplayMode::floating, false, { -1500, 200, 700, 320 }, std::nullopt };

} // namespace

TEST(StateReport, CarriesTheRunTheModesTheScriptLengthAndEachPanel)
{
    World w;
    PrompterModel& model = w.delegate.model();
    // Eight characters: an emoji with its skin tone and an e with a combining accent count once each.
    model.script = "Hi 👍🏽 e\xcc\x81你好";
    model.speedPointsPerSecond = 95;
    model.fontSize = 27;
    model.displayMode = DisplayMode::floating;
    model.isOverlayVisible = false;
    model.start();

    // The report must be a single line, with no newline anywhere.
    const std::string text = stateJson(model, { kNotch, kFloating });
    EXPECT_EQ(text.find('\n'), std::string::npos);
    const json state = json::parse(text);
    EXPECT_EQ(state["isRunning"], true);
    EXPECT_EQ(state["isCountingDown"], false);
    EXPECT_EQ(state["countdownRemaining"], 0);
    EXPECT_EQ(state["readingMode"], "normal");
    EXPECT_EQ(state["displayMode"], "floating");
    EXPECT_EQ(state["isOverlayVisible"], false);
    EXPECT_EQ(state["speedPointsPerSecond"], 95.0);
    EXPECT_EQ(state["fontSize"], 27.0);
    EXPECT_EQ(state["scriptCharacters"], 8);
    EXPECT_EQ(state["panels"]["notch"],
        json::parse(R"({"visible": true, "frame": {"x": 420, "y": 0, "width": 600, "height": 150}, "screen": "HDMI-1"})"));
    EXPECT_EQ(state["panels"]["floating"],
        json::parse(R"({"visible": false, "frame": {"x": -1500, "y": 200, "width": 700, "height": 320}, "screen": null})"));

    // Without tray details the report shows no tray, a null protocol, an empty menu and no
    // windows.
    EXPECT_EQ(state["tray"], json::parse(R"({"available": false, "protocol": null, "menu": []})"));
    EXPECT_EQ(state["windows"], json::array());

    // Entering cue mode stops the run, so the second report shows isRunning false.
    model.enterCue();
    // The tray details split across two keys: availability, menu and protocol go under tray, and
    // the window list under windows.
    const json inCue = json::parse(stateJson(model, {}, { true, { "Start", "-", "Quit Tavilo" }, { "summary" }, "statusNotifier" }));
    EXPECT_EQ(inCue["readingMode"], "cue");
    EXPECT_EQ(inCue["isRunning"], false);
    EXPECT_EQ(inCue["panels"], json::object());
    EXPECT_EQ(inCue["tray"], json::parse(R"({"available": true, "protocol": "statusNotifier", "menu": ["Start", "-", "Quit Tavilo"]})"));
    EXPECT_EQ(inCue["windows"], json::parse(R"(["summary"])"));
}

TEST(InstanceRequestHandler, AnswersEachRequestOnTheModel)
{
    World w;
    std::vector<std::string> savedTo;
    bool saveSucceeds = true;
    // Only the screenshot and panel callbacks are given; catchUpWithInput is left empty.
    InstanceRequestHandler handler(w.delegate,
        { .saveScreenshot = [&](const std::string& path) { savedTo.push_back(path); return saveSucceeds; },
            .describePanels = [] { return std::vector<PanelDescriptor> { kNotch, kFloating }; },
            .catchUpWithInput = {} });
    std::vector<InstanceReply> replies;
    auto ask = [&](const InstanceRequest& request) { handler.answer(request, [&](InstanceReply r) { replies.push_back(r); }); };

    w.delegate.model().isOverlayVisible = false;
    // Activating shows the overlay that was hidden just before.
    ask(InstanceRequest::activate());
    EXPECT_TRUE(w.delegate.model().isOverlayVisible());
    ask(InstanceRequest::runCommand(ShortcutCommand::speedUp));
    EXPECT_EQ(w.delegate.model().speedPointsPerSecond(), 85.0);
    ask(InstanceRequest::screenshot("/tmp/a.png"));
    saveSucceeds = false;
    // While the save fails, a path containing a newline comes back quoted in the error with the
    // newline written as \x0A; the callback still gets the raw path.
    ask(InstanceRequest::screenshot("/tmp/dir\n/b.png"));
    EXPECT_EQ(savedTo, (std::vector<std::string> { "/tmp/a.png", "/tmp/dir\n/b.png" }));
    // One reply per request, in order: activate, the command, the saved screenshot, then the
    // failed one.
    EXPECT_EQ(replies, (std::vector<InstanceReply> { InstanceReply::ok(), InstanceReply::ok(), InstanceReply::ok(),
                           InstanceReply::error("cannot save the screenshot to \"/tmp/dir\\x0A/b.png\"") }));
}

TEST(InstanceRequestHandler, StateComesAfterTheInputDeliveredBeforeIt)
{
    // Hotkeys post their commands to the main loop; the state asked for after a key press
    // must show that press's effect.
    World w;
    int catchUps = 0;
    InstanceRequestHandler handler(w.delegate,
        { .saveScreenshot = {},
            .describePanels = [] { return std::vector<PanelDescriptor> { kNotch }; },
            .catchUpWithInput =
                [&] {
                    ++catchUps;
                    // The press is posted, not run, so answering at once would report a stopped
                    // prompter.
                    w.loop.post([&] { w.delegate.routeCommand(ShortcutCommand::startPause); });
                } });
    std::optional<InstanceReply> reply;
    handler.answer(InstanceRequest::state(), [&](InstanceReply r) { reply = r; });
    // The handler calls catchUpWithInput once and holds its reply.
    EXPECT_EQ(catchUps, 1);
    EXPECT_FALSE(reply) << "answered before the posted key press ran";
    // Running pending work performs the press and then the answer, so the state shows isRunning
    // true.
    w.loop.runPending();
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->status, InstanceReply::Status::ok);
    const json state = json::parse(reply->text);
    EXPECT_EQ(state["isRunning"], true);
    EXPECT_EQ(state["panels"]["notch"]["visible"], true);
}

TEST(InstanceRequestHandler, ADocumentLongerThanAScriptMayBeIsRefusedInTheInterfacesLanguage)
{
    World w;
    const std::string before = w.delegate.model().script();
    const auto document = w.home.path() / "huge.txt";
    // Writes a document one byte over kMaxScriptBytes.
    std::ofstream(document) << std::string(kMaxScriptBytes + 1, 'x');
    std::vector<std::string> told;
    InstanceRequestHandler handler(w.delegate, { .documentFailed = [&](const std::string& text) { told.push_back(text); } });
    std::optional<InstanceReply> reply;
    handler.answer(InstanceRequest::openDocument(document.string()), [&](InstanceReply r) { reply = r; });
    // The document is answered through work posted back to the loop, so the test waits for posted
    // work, up to 20 seconds each time, until the reply has come.
    while (!reply)
        ASSERT_TRUE(w.loop.waitForPosted(std::chrono::seconds(20)));
    // The reply and the documentFailed callback carry the same zhHans text about the limit, and
    // the script is left as it was.
    EXPECT_EQ(*reply, InstanceReply::error("稿件最多只能容纳 16 MB 文字。"));
    EXPECT_EQ(told, std::vector<std::string> { "稿件最多只能容纳 16 MB 文字。" });
    EXPECT_EQ(w.delegate.model().script(), before);
}
