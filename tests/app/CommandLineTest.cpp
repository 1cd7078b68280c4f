/*
 * Checks CommandLine::parse, which turns an argument list into either a CommandLine with an action
 * and its options or a one-line error. It also checks the request that a parsed command line sends
 * to an instance that is already running. One test renders a parsed cue script with outlineJson
 * and reads it back through nlohmann::json to check its sections, budgets and total.
 */
#include "app/CommandLine.h"
#include "app/OutlineJson.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>

using namespace tavilo;

TEST(CommandLine, AcceptsTheDocumentedSwitches)
{
    // Options without a subcommand keep the run action, and --quit-after takes a decimal number of
    // seconds.
    auto r = CommandLine::parse({ "--follow-diagnostics", "--screenshot", "/tmp/a.png", "--quit-after", "2.5" });
    ASSERT_TRUE(r.commandLine) << r.error;
    EXPECT_EQ(r.commandLine->action, CommandLine::Action::run);
    EXPECT_TRUE(r.commandLine->followDiagnostics);
    EXPECT_EQ(r.commandLine->screenshotPath, "/tmp/a.png");
    EXPECT_EQ(r.commandLine->quitAfterSeconds, 2.5);
    EXPECT_EQ(CommandLine::parse({ "--help" }).commandLine->action, CommandLine::Action::help);
    EXPECT_EQ(CommandLine::parse({ "--version" }).commandLine->action, CommandLine::Action::version);
    auto outline = CommandLine::parse({ "outline", "talk.txt" });
    EXPECT_EQ(outline.commandLine->action, CommandLine::Action::outline);
    EXPECT_EQ(outline.commandLine->outlineFile, "talk.txt");
    auto convert = CommandLine::parse({ "convert", "talk.docx", "talk.md" });
    EXPECT_EQ(convert.commandLine->action, CommandLine::Action::convert);
    EXPECT_EQ(convert.commandLine->convertInput, "talk.docx");
    EXPECT_EQ(convert.commandLine->convertOutput, "talk.md");
    // follow takes --audio and --script in either order; --engine local, --realtime and
    // --transcript each set a flag, and followGeneralModel stays off when it is not given.
    auto follow = CommandLine::parse(
        { "follow", "--audio", "talk.wav", "--script", "talk.txt", "--engine", "local", "--realtime", "--transcript" });
    ASSERT_TRUE(follow.commandLine) << follow.error;
    EXPECT_EQ(follow.commandLine->action, CommandLine::Action::follow);
    EXPECT_EQ(follow.commandLine->followScript, "talk.txt");
    EXPECT_EQ(follow.commandLine->followAudio, "talk.wav");
    EXPECT_TRUE(follow.commandLine->followLocalEngine);
    EXPECT_TRUE(follow.commandLine->followRealTime);
    EXPECT_TRUE(follow.commandLine->followTranscript);
    EXPECT_FALSE(follow.commandLine->followGeneralModel);
    auto command = CommandLine::parse({ "--command", "scriptPrev" });
    EXPECT_EQ(command.commandLine->action, CommandLine::Action::command);
    EXPECT_EQ(command.commandLine->commandName, "scriptPrev");
}

TEST(CommandLine, BadArgumentsGiveOneLineErrors)
{
    // Each list fails: an option missing its value, a negative or NaN --quit-after, an unknown
    // switch, the wrong number of files for outline or convert, a command name in the wrong case,
    // follow without its audio or script or with an unknown engine or switch, two documents, or a
    // document together with --command. The last two lists carry line breaks inside arguments, and
    // the error must still be one line.
    const std::vector<std::vector<std::string>> bad { { "--screenshot" }, { "--quit-after" }, { "--quit-after", "soon" },
        { "--quit-after", "-1" }, { "--quit-after", "nan" }, { "--frobnicate" }, { "outline" }, { "outline", "a", "b" }, { "convert", "a" }, { "convert", "a", "b", "c" }, { "--command" }, { "--command", "StartPause" },
        { "follow", "--script", "a.txt" }, { "follow", "--audio", "a.wav" }, { "follow", "--script", "a", "--audio", "b", "--engine", "cloud" },
        { "follow", "--script", "a", "--audio", "b", "--loud" },
        { "two", "documents" }, { "talk.docx", "--command", "reset" }, { "--command", "start\nPause" }, { "--frob\r\nnicate" } };
    for (const auto& args : bad) {
        auto r = CommandLine::parse(args);
        EXPECT_FALSE(r.commandLine) << args[0];
        EXPECT_FALSE(r.error.empty());
        EXPECT_EQ(r.error.find('\n'), std::string::npos);
    }
}

TEST(OutlineJson, ShowsSectionsBudgetsAndTotal)
{
    // The text before the first heading forms its own section with no budget. [1:30] gives A 90
    // seconds, which is also the total because B has none. Lines starting with > are materials and
    // stay out of spokenOnly, and >? marks one as optional.
    const auto json = nlohmann::json::parse(outlineJson(CueScript::parse("Hi\n# A [1:30]\n> must\n>? maybe\n# B\nbody")));
    EXPECT_TRUE(json["hasStructure"]);
    EXPECT_EQ(json["spokenOnly"], "Hi\nbody");
    EXPECT_EQ(json["totalBudgetSeconds"], 90);
    ASSERT_EQ(json["sections"].size(), 3u);
    EXPECT_FALSE(json["sections"][0].contains("timeBudgetSeconds"));
    EXPECT_EQ(json["sections"][1]["timeBudgetSeconds"], 90);
    EXPECT_EQ(json["sections"][1]["materials"][1]["isOptional"], true);
    EXPECT_EQ(json["sections"][2]["spoken"], "body");
}

TEST(CommandLine, SaysWhatToAskARunningInstance)
{
    struct Case {
        std::vector<std::string> arguments;
        InstanceRequest request;
    };
    // A plain launch and a lone --quit-after only ask to activate; a lone path becomes an
    // open-document request, even after --follow-diagnostics.
    const Case cases[] {
        { {}, InstanceRequest::activate() },
        { { "--quit-after", "2" }, InstanceRequest::activate() },
        { { "--command", "speedUp" }, InstanceRequest::runCommand(ShortcutCommand::speedUp) },
        { { "--command", "state" }, InstanceRequest::state() },
        { { "--command", "stats" }, InstanceRequest::open(SecondaryWindow::stats) },
        { { "/home/me/talk.docx" }, InstanceRequest::openDocument("/home/me/talk.docx") },
        { { "--follow-diagnostics", "/tmp/a b.odt" }, InstanceRequest::openDocument("/tmp/a b.odt") },
        // The running instance has its own working folder, so the path goes absolute.
        { { "--screenshot", "shots/a.png" }, InstanceRequest::screenshot((std::filesystem::current_path() / "shots/a.png").string()) },
        { { "--screenshot", "/tmp/a.png" }, InstanceRequest::screenshot("/tmp/a.png") },
    };
    for (const Case& c : cases) {
        auto r = CommandLine::parse(c.arguments);
        ASSERT_TRUE(r.commandLine) << r.error;
        EXPECT_EQ(r.commandLine->instanceRequest(), c.request) << formatInstanceRequest(c.request);
    }
    // --command state is an action of its own, not a shortcut command.
    EXPECT_EQ(CommandLine::parse({ "--command", "state" }).commandLine->action, CommandLine::Action::state);
}
