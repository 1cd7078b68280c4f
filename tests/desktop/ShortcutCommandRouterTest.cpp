/*
 * Checks that ShortcutCommandRouter turns each ShortcutCommand into calls on the PrompterCommands
 * callbacks it is given. RecordingPrompter fills every callback with a lambda that appends a
 * readable name to calls, so a test only has to route a command and compare the list. Its
 * normalMode flag is what isNormalReadingMode answers, and that answer decides whether cueToggle
 * first stops voice follow.
 */
#include "desktop/ShortcutCommandRouter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tavilo;

namespace {

// Records the operations called, as "name" or "name(argument)".
struct RecordingPrompter {
    std::vector<std::string> calls;
    bool normalMode = true;

    PrompterCommands commands()
    {
        // record returns a callback that captures the name by value and this by pointer, so the
        // prompter must outlive any router built from these commands.
        auto record = [this](std::string name) { return [this, name] { calls.push_back(name); }; };
        PrompterCommands c;
        c.toggleRunning = record("toggleRunning");
        c.reset = record("reset");
        c.jumpBack = record("jumpBack");
        c.togglePrivacy = record("togglePrivacy");
        c.toggleOverlay = record("toggleOverlay");
        // The delta is truncated to int when recorded, so steps of ±5 read as adjustSpeed(5) and
        // adjustSpeed(-5).
        c.adjustSpeed = [this](double delta) { calls.push_back("adjustSpeed(" + std::to_string(int(delta)) + ")"); };
        c.isNormalReadingMode = [this] { return normalMode; };
        c.stopVoiceFollow = record("stopVoiceFollow");
        c.toggleCue = record("toggleCue");
        c.nextCuePoint = record("nextCuePoint");
        c.previousCuePoint = record("previousCuePoint");
        c.toggleCueOverview = record("toggleCueOverview");
        c.switchScript = [this](ScriptDirection direction) {
            calls.push_back(direction == ScriptDirection::forward ? "switchScript(forward)" : "switchScript(backward)");
        };
        c.jumpToCuePoint = [this](std::int64_t i) { calls.push_back("jumpToCuePoint(" + std::to_string(i) + ")"); };
        c.scrollCue = [this](std::int64_t s) { calls.push_back("scrollCue(" + std::to_string(s) + ")"); };
        return c;
    }
};

TEST(ShortcutCommandRouterTest, EachCommandReachesItsOperation)
{
    const std::pair<ShortcutCommand, std::vector<std::string>> table[] = {
        { ShortcutCommand::startPause, { "toggleRunning" } },
        { ShortcutCommand::reset, { "reset" } },
        { ShortcutCommand::jumpBack, { "jumpBack" } },
        { ShortcutCommand::togglePrivacy, { "togglePrivacy" } },
        { ShortcutCommand::toggleOverlay, { "toggleOverlay" } },
        { ShortcutCommand::speedUp, { "adjustSpeed(5)" } },
        { ShortcutCommand::speedDown, { "adjustSpeed(-5)" } },
        { ShortcutCommand::cueToggle, { "stopVoiceFollow", "toggleCue" } },
        { ShortcutCommand::cueNext, { "nextCuePoint" } },
        { ShortcutCommand::cuePrev, { "previousCuePoint" } },
        { ShortcutCommand::cueOverview, { "toggleCueOverview" } },
        { ShortcutCommand::scriptNext, { "switchScript(forward)" } },
        { ShortcutCommand::scriptPrev, { "switchScript(backward)" } },
    };
    // The table must have one row per command in shortcutCommands(), so a new command added
    // without a row fails here.
    ASSERT_EQ(std::size(table), shortcutCommands().size());
    RecordingPrompter prompter;
    ShortcutCommandRouter router(prompter.commands());
    for (const auto& [command, expected] : table) {
        // Cleared before each route so that each comparison sees only the calls of one command.
        prompter.calls.clear();
        router.route(command);
        EXPECT_EQ(prompter.calls, expected) << commandName(command);
    }
}

TEST(ShortcutCommandRouterTest, CueToggleInCueModeLeavesVoiceFollowAlone)
{
    RecordingPrompter prompter;
    prompter.normalMode = false;
    ShortcutCommandRouter router(prompter.commands());
    router.route(ShortcutCommand::cueToggle);
    EXPECT_EQ(prompter.calls, std::vector<std::string> { "toggleCue" });
}

TEST(ShortcutCommandRouterTest, IndexAndStepCallbacks)
{
    RecordingPrompter prompter;
    ShortcutCommandRouter router(prompter.commands());
    // jumpToIndex and cueScroll pass their argument straight through to jumpToCuePoint and
    // scrollCue.
    router.jumpToIndex(3);
    router.cueScroll(-1);
    EXPECT_EQ(prompter.calls, (std::vector<std::string> { "jumpToCuePoint(3)", "scrollCue(-1)" }));
}

TEST(ShortcutCommandRouterTest, RefusesAnUnboundCommand)
{
    RecordingPrompter prompter;
    auto commands = prompter.commands();
    // With scrollCue emptied, constructing the router throws invalid_argument.
    commands.scrollCue = nullptr;
    EXPECT_THROW(ShortcutCommandRouter { commands }, std::invalid_argument);
}

} // namespace
