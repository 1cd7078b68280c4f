/*
 * Tests the "studio" command: parsing its switches, building a generation request from the shipped
 * template catalog, and running it either as the offline sample or against a scripted local HTTP
 * gateway. The fixture adds "studio" in front of the arguments, parses them and builds a
 * StudioCommand that sends output and errors into two strings. start returns an exit status when
 * the command ends at once, or nullopt when work goes on; finish then drives the loop until the
 * completion callback records a status.
 */
#include "studio/ScriptedHttpServer.h"

#include "app/CommandLine.h"
#include "app/StudioCommand.h"
#include "base/ManualLoop.h"
#include "studio/MockStudioGenerator.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace tavilo;
using namespace std::chrono_literals;

namespace {

TemplateCatalog catalog()
{
    // The source directory macro and the path literal are joined at compile time into one path.
    return loadCatalog(TAVILO_SOURCE_DIR "/resources/Templates.json");
}

class StudioCommandTest : public ::testing::Test {
protected:
    // "*" makes requests to the local scripted server bypass any proxy set in the environment; it
    // is set once for the whole suite.
    static void SetUpTestSuite() { setenv("no_proxy", "*", 1); }

    std::optional<int> start(const std::vector<std::string>& args)
    {
        std::vector<std::string> all { "studio" };
        all.insert(all.end(), args.begin(), args.end());
        const auto parsed = CommandLine::parse(all);
        EXPECT_TRUE(parsed.commandLine) << parsed.error;
        // 2 is the same status the command returns for a request it refuses to build.
        if (!parsed.commandLine)
            return 2;
        StudioClient::Options options;
        // A fixed locale and time zone keep printed times, such as the quota reset hour, the same
        // on every machine.
        options.formatTime = [](double t) { return shortTimeIn(t, "en_GB", "UTC"); };
        // Each start replaces the previous command, which is destroyed here.
        command = std::make_unique<StudioCommand>(loop, preferences, shipped, parsed.commandLine->studio,
            [this](std::string_view text) { out += text; }, [this](std::string_view text) { errors += text; }, options);
        return command->start([this](int status) { finished = status; });
    }

    // Runs the loop (and the clock) until the command has finished.
    std::optional<int> finish()
    {
        // The wall-clock deadline makes a command that never finishes fail the test instead of
        // hanging it; each round waits up to 20ms for work posted from other threads, then moves
        // the manual clock by 100ms.
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!finished && std::chrono::steady_clock::now() < deadline) {
            loop.waitForPosted(20ms);
            loop.advance(100ms);
        }
        return finished;
    }

    ManualLoop loop;
    PreferencesStore preferences;
    TemplateCatalog shipped = catalog();
    std::unique_ptr<StudioCommand> command;
    std::string out;
    std::string errors;
    std::optional<int> finished;
};

TEST_F(StudioCommandTest, PrintsTheOfflineSampleWhenTheGatewayIsNotAnAddress)
{
    // A gateway setting that is not an address selects the offline sample; with no language set
    // the locale is "zh", and the default stage "experienced" is filled in.
    preferences.writeText(StudioClient::kGatewayURLKey, "no gateway here");
    EXPECT_EQ(start({ "--template", "interview", "--field", "targetRole=tester", "--field", "experiences=QA\nlead", "--duration", "90" }),
        std::nullopt);
    EXPECT_EQ(finish(), 0);
    StudioRequest expected;
    expected.templateId = "interview";
    expected.locale = "zh";
    expected.targetDurationSec = 90;
    expected.fields = { { "targetRole", "tester" }, { "experiences", "QA\nlead" }, { "stage", "experienced" } };
    EXPECT_EQ(out, MockStudioGenerator::sampleText(expected) + "\n");
    EXPECT_EQ(errors, "离线示例模式（云端生成未接入）\n");
}

TEST_F(StudioCommandTest, StreamsFromTheGatewayAndReportsItsErrors)
{
    ScriptedHttpServer server;
    preferences.writeText(StudioClient::kGatewayURLKey, server.baseURL());
    preferences.writeText("appLanguage", "en");
    // The gateway answers with status 200 and a quota header, then sends two data lines, the
    // second followed by the end marker.
    server.route("/v1/generate",
        { 200, { { "X-Quota-Remaining", "4" } },
            { ScriptedHttpServer::send(ScriptedHttpServer::dataLine("Hello")),
                ScriptedHttpServer::send(ScriptedHttpServer::dataLine(", world") + "data: [DONE]\n") } });
    // The value " cats " is trimmed, the duration falls back to 60 seconds, and the template's
    // default format is added.
    EXPECT_EQ(start({ "--template", "short-video", "--field", "topic= cats ", "--tone", "warm", "--effort", "fast" }), std::nullopt);
    EXPECT_EQ(finish(), 0);
    EXPECT_EQ(out, "Hello, world\n");
    EXPECT_EQ(errors, "4 generations left today\n");
    const auto sent = decodeRequest(server.requests().at(0).body);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->locale, "en");
    EXPECT_EQ(sent->targetDurationSec, 60);
    EXPECT_EQ(sent->tone, StudioTone::warm);
    EXPECT_EQ(sent->effort, "fast");
    EXPECT_EQ(sent->fields, (std::map<std::string, std::string> { { "topic", "cats" }, { "format", "vertical" } }));

    // A 429 answer with a reset time ends the command with status 1 and prints that time in the
    // fixed locale.
    server.route("/v1/generate", { 429, {}, { ScriptedHttpServer::send(R"({"resetAt":"2026-12-14T08:00:00Z"})") } });
    out.clear();
    errors.clear();
    // finished must be cleared, or finish would return the previous command's status at once.
    finished.reset();
    EXPECT_EQ(start({ "--template", "short-video", "--field", "topic=cats" }), std::nullopt);
    EXPECT_EQ(finish(), 1);
    EXPECT_EQ(out, "");
    EXPECT_EQ(errors, "tavilo: Daily free quota used up — come back tomorrow (08:00)\n");
}

TEST_F(StudioCommandTest, RefusesRequestsThatCannotBeBuilt)
{
    // Each refused request returns 2 from start itself, before any asynchronous work begins.
    EXPECT_EQ(start({ "--template", "nope" }), 2);
    EXPECT_NE(errors.find("no template \"nope\" (templates: live-opening, "), std::string::npos) << errors;
    errors.clear();
    EXPECT_EQ(start({ "--template", "interview", "--field", "salary=lots" }), 2);
    EXPECT_NE(errors.find("has no field \"salary\""), std::string::npos) << errors;
    errors.clear();
    EXPECT_EQ(start({ "--template", "interview", "--field", "stage=retired" }), 2);
    EXPECT_NE(errors.find("field \"stage\" is one of graduate, experienced"), std::string::npos) << errors;
    errors.clear();
    // A field of spaces counts as empty, and the message lists every required field still missing.
    EXPECT_EQ(start({ "--template", "interview", "--field", "targetRole=  " }), 2);
    EXPECT_EQ(errors, "tavilo: 请填写必填项：应聘岗位 (--field targetRole=…)、拿得出手的经历 (--field experiences=…)\n");

    // With an empty catalog the status is 1, not the usage error 2.
    shipped = TemplateCatalog {};
    errors.clear();
    EXPECT_EQ(start({ "--template", "interview" }), 1);
    EXPECT_EQ(errors, "tavilo: 模板加载失败，请重装应用\n");
}

TEST(StudioCommandLine, ParsesTheStudioSwitchesAndRefusesBadOnes)
{
    // "original=a=b" is split at the first '=' only, so the value keeps the second one.
    const auto parsed = CommandLine::parse({ "studio", "--template", "rewrite", "--field", "original=a=b", "--field", "goal=shorten",
        "--duration", "120", "--tone", "humorous", "--locale", "en", "--effort", "deep" });
    ASSERT_TRUE(parsed.commandLine) << parsed.error;
    const CommandLine::Studio& studio = parsed.commandLine->studio;
    EXPECT_EQ(parsed.commandLine->action, CommandLine::Action::studio);
    EXPECT_EQ(studio.templateId, "rewrite");
    EXPECT_EQ(studio.fields, (std::vector<std::pair<std::string, std::string>> { { "original", "a=b" }, { "goal", "shorten" } }));
    EXPECT_EQ(studio.durationSeconds, 120);
    EXPECT_EQ(studio.tone, "humorous");
    EXPECT_EQ(studio.locale, "en");
    EXPECT_EQ(studio.effort, "deep");

    // Missing template or value, empty key, no '=', zero or fractional duration, unknown tone,
    // locale or effort, and a stray argument are all refused.
    const std::vector<std::vector<std::string>> bad { { "studio" }, { "studio", "--template" }, { "studio", "--field", "a=b" },
        { "studio", "--template", "t", "--field", "=b" }, { "studio", "--template", "t", "--field", "novalue" },
        { "studio", "--template", "t", "--duration", "0" }, { "studio", "--template", "t", "--duration", "1.5" },
        { "studio", "--template", "t", "--tone", "angry" }, { "studio", "--template", "t", "--locale", "fr" },
        { "studio", "--template", "t", "--effort", "max" }, { "studio", "--template", "t", "extra" } };
    for (const auto& args : bad) {
        const auto r = CommandLine::parse(args);
        EXPECT_FALSE(r.commandLine) << args.back();
        EXPECT_FALSE(r.error.empty());
        // Each error fits on one line.
        EXPECT_EQ(r.error.find('\n'), std::string::npos);
    }
}

} // namespace
