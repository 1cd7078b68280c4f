// The real app scrolling a script, driven through the command channel like a desktop shortcut.

#include "AppProcess.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QImage>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <thread>

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

const char* const kScript = "Ladies and gentlemen, thank you for coming tonight.\\n"
                            "We have worked for two years on this product, and today we share it with you.\\n"
                            "It began with a simple question: why must a speaker look down at notes?\\n"
                            "Let me show you what we built.\\nThe text scrolls right under the camera.\\n"
                            "You keep eye contact with every viewer.\\nAnd nobody sees you read.";

// For every row, how far right its lit pixels reach: the length of the line of text it
// crosses, which the edge fade dims but does not change.
std::vector<int> rowExtents(const QImage& image)
{
    std::vector<int> rows(static_cast<size_t>(image.height()), 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) > 60)
                rows[static_cast<size_t>(y)] = x;
    return rows;
}

// How far up the text of `later` moved against `earlier`: the shift that makes the line
// lengths in the unfaded middle of the panel agree best.
int upwardShift(const QImage& earlier, const QImage& later, int bandTop, int bandBottom)
{
    const auto a = rowExtents(earlier), b = rowExtents(later);
    int best = -1;
    double bestError = 1e300;
    for (int shift = 0; shift <= (bandBottom - bandTop) / 2; ++shift) {
        double error = 0;
        int count = 0;
        for (int y = bandTop + shift; y < bandBottom; ++y, ++count)
            error += std::abs(a[static_cast<size_t>(y)] - b[static_cast<size_t>(y - shift)]);
        error /= count;
        if (error < bestError) {
            bestError = error;
            best = shift;
        }
    }
    return best;
}

} // namespace

TEST(ScrollingApp, TextMovesUpAtItsSpeedAndAResetRecordsTheRun)
{
    TempDir home;
    const fs::path prefs = home.path() / "config" / "Tavilo" / "preferences.json";
    fs::create_directories(prefs.parent_path());
    std::ofstream(prefs) << R"({"hasSavedSession": true, "countdownBehavior": "never", "speedPointsPerSecond": 40.0,
        "overlayHeight": 300.0, "script": ")" << kScript << R"("})";
    const auto env = AppProcess::isolatedEnvironment(home.path());
    AppProcess app({}, env);
    ASSERT_TRUE(app.waitForState([](const json& s) { return s["panels"]["notch"]["visible"] == true; }))
        << app.lastState().dump() << app.err();

    using Clock = std::chrono::steady_clock;
    std::string out, err;
    const auto startSent = Clock::now();
    ASSERT_EQ(AppProcess::run({ "--command", "startPause" }, env, &out, &err), 0) << err;
    ASSERT_TRUE(app.waitForState([](const json& s) { return s["isRunning"] == true; })) << app.lastState().dump();
    // The run began before the start command was answered. The speed eases in, closing its
    // gap by a factor e every eighth of a second, so 1.5 s later it is at full speed.
    const auto runningBy = Clock::now();
    std::this_thread::sleep_until(runningBy + 1500ms);

    // The two pictures are taken while their requests are under way, so the time between them
    // lies between the gap from the first reply to the second request and the whole span.
    const fs::path first = home.path() / "first.png", second = home.path() / "second.png";
    const auto firstSent = Clock::now();
    ASSERT_EQ(AppProcess::run({ "--screenshot", first.string() }, env, &out, &err), 0) << err;
    const auto firstAnswered = Clock::now();
    std::this_thread::sleep_until(firstAnswered + 1s);
    const auto secondSent = Clock::now();
    ASSERT_EQ(AppProcess::run({ "--screenshot", second.string() }, env, &out, &err), 0) << err;
    const auto secondAnswered = Clock::now();
    const double shortest = std::chrono::duration<double>(secondSent - firstAnswered).count();
    const double longest = std::chrono::duration<double>(secondAnswered - firstSent).count();

    const QImage a(QString::fromStdString(first.string())), b(QString::fromStdString(second.string()));
    ASSERT_FALSE(a.isNull());
    ASSERT_EQ(a.size(), b.size());
    // The panel is 300 points high with the text between 58 and 284; its middle is not faded.
    const double scale = a.height() / 300.0;
    const int shift = static_cast<int>(upwardShift(a, b, static_cast<int>(110 * scale), static_cast<int>(235 * scale)) / scale);
    std::printf("text moved up %d points in %.3f to %.3f s\n", shift, shortest, longest);
    // 40 points per second over that time, give or take a frame and the rounding of the match.
    const double slack = 40.0 / 60 + 3;
    EXPECT_GE(shift, 40 * shortest - slack);
    EXPECT_LE(shift, 40 * longest + slack);

    // Over 3 s of running in all when the reset comes.
    std::this_thread::sleep_until(runningBy + 3s);
    ASSERT_EQ(AppProcess::run({ "--command", "reset" }, env, &out, &err), 0) << err;
    const double runUpTo = std::chrono::duration<double>(Clock::now() - startSent).count();
    std::ifstream statsFile(home.path() / "data" / "Tavilo" / "rehearsal_stats.json");
    ASSERT_TRUE(statsFile) << "no statistics file";
    const auto sessions = nlohmann::json::parse(statsFile);
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_GE(sessions[0]["duration"].get<double>(), 3);
    EXPECT_LE(sessions[0]["duration"].get<double>(), runUpTo);
    EXPECT_FALSE(sessions[0]["reachedEnd"].get<bool>());

    app.sendSignal(SIGTERM);
    EXPECT_EQ(app.waitForExit(20s), 0) << app.err();
}
