// `tavilo studio`, the real binary against a scripted gateway on 127.0.0.1: the script is
// printed as it streams, the device token is kept in the preferences, errors are worded as
// the studio words them.
#include "AppProcess.h"
#include "TempDir.h"
#include "studio/ScriptedHttpServer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using tavilo::ScriptedHttpServer;

namespace {

// A temporary home whose preferences point studioGatewayURL at a scripted local server. The server
// member is constructed before the constructor body runs, so its base URL is already known when
// the file is written.
struct StudioHome {
    TempDir dir;
    ScriptedHttpServer server;

    StudioHome()
    {
        const fs::path preferences = dir.path() / "config" / "Tavilo" / "preferences.json";
        fs::create_directories(preferences.parent_path());
        std::ofstream(preferences) << nlohmann::json { { "studioGatewayURL", server.baseURL() } }.dump();
    }
    // Parses the preferences file as the app last left it; this throws if the file is not valid
    // JSON.
    nlohmann::json preferences() const
    {
        std::ifstream in(dir.path() / "config" / "Tavilo" / "preferences.json");
        return nlohmann::json::parse(in);
    }
    // Prepends "studio", then runs the binary in the isolated home with a 20 s limit, capturing
    // stdout and stderr. Returns the exit status.
    int studio(std::vector<std::string> arguments, std::string& out, std::string& err) const
    {
        arguments.insert(arguments.begin(), "studio");
        return AppProcess::run(arguments, AppProcess::isolatedEnvironment(dir.path()), &out, &err, 20s);
    }
};

} // namespace

TEST(StudioCommandInTheApp, PrintsTheScriptAsItStreamsAndKeepsTheDeviceToken)
{
    StudioHome home;
    // A streamed reply: two data lines with a 50 ms pause between them, then the [DONE] marker.
    // The quota header of 9 is expected back as the stderr line.
    home.server.route("/v1/generate",
        { 200, { { "X-Quota-Remaining", "9" } },
            { ScriptedHttpServer::send(ScriptedHttpServer::dataLine("大家好，")), ScriptedHttpServer::pause(50ms),
                ScriptedHttpServer::send(ScriptedHttpServer::dataLine("今天聊剪辑。")), ScriptedHttpServer::send("data: [DONE]\n") } });
    std::string out, err;
    ASSERT_EQ(home.studio({ "--template", "short-video", "--field", "topic=剪辑" }, out, err), 0) << err;
    // Both chunks are joined in order and followed by a single newline.
    EXPECT_EQ(out, "大家好，今天聊剪辑。\n");
    EXPECT_EQ(err, "今日剩余生成次数 9\n");

    const auto requests = home.server.requests();
    ASSERT_EQ(requests.size(), 1u);
    // rfind with position 0 matches only at the start, so this is a prefix check on the app
    // header.
    EXPECT_EQ(requests[0].header("x-tv-app").rfind("tavilo/", 0), 0u);
    const std::string token = home.preferences().value("studioDeviceToken", "");
    // 36 characters is the length of a UUID in its usual hyphenated text form.
    EXPECT_EQ(token.size(), 36u);
    EXPECT_EQ(requests[0].header("x-tv-device"), token);

    // Rerouted to a 503, which must give exit status 1, no stdout and the studio's maintenance
    // wording.
    home.server.route("/v1/generate", { 503, {}, { ScriptedHttpServer::send("maintenance") } });
    EXPECT_EQ(home.studio({ "--template", "short-video", "--field", "topic=剪辑" }, out, err), 1);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "tavilo: 生成服务维护中，请稍后再试\n");
    // The second request, at index 1, sends the same device token kept from the first run.
    EXPECT_EQ(home.server.requests().at(1).header("x-tv-device"), token);
}
