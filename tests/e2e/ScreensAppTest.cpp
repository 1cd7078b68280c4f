// The real app on two named screens side by side (Qt's offscreen platform takes a screen
// layout): the notch panel goes to the laptop's built-in screen, or to the one chosen.

#include "AppProcess.h"
#include "TempDir.h"

#include "desktop/ScreenPlacement.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

struct Placement {
    std::string screen;
    json frame;
};

Placement launchAndPlace(uint32_t selectedScreenID)
{
    TempDir home;
    const fs::path layout = home.path() / "screens.json";
    // An external display first in the list, the built-in one second, to its right.
    std::ofstream(layout) << R"({ "screens": [
        { "name": "HDMI-1", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96, "dpr": 1 },
        { "name": "eDP-1", "x": 1920, "y": 0, "width": 1440, "height": 900, "logicalDpi": 96, "dpr": 1 } ] })";
    fs::create_directories(home.path() / "config" / "Tavilo");
    std::ofstream(home.path() / "config" / "Tavilo" / "preferences.json")
        << R"({"hasSavedSession": true, "overlayWidth": 601.0, "selectedScreenID": )" << selectedScreenID << "}";
    auto env = AppProcess::isolatedEnvironment(home.path());
    env["QT_QPA_PLATFORM"] = "offscreen:configfile=" + layout.string();
    AppProcess app({}, env);
    const auto state = app.waitForState([](const json& s) { return s["panels"]["notch"]["visible"] == true; });
    EXPECT_TRUE(state) << app.err() << app.lastState().dump();
    if (!state)
        return {};
    const json notch = (*state)["panels"]["notch"];
    return { notch["screen"].is_string() ? notch["screen"].get<std::string>() : "", notch["frame"] };
}

} // namespace

TEST(ScreensApp, TheNotchPanelSitsAtTheTopOfTheBuiltInScreenOrTheChosenOne)
{
    // Automatic: the built-in screen, though it is second; centred, x = 1920 + 720 − 300.5
    // rounded away from zero.
    const Placement automatic = launchAndPlace(0);
    EXPECT_EQ(automatic.screen, "eDP-1");
    EXPECT_EQ(automatic.frame, json::parse(R"({"x": 2340, "y": 0, "width": 601, "height": 150})"));

    const Placement chosen = launchAndPlace(tavilo::screenIdForName("HDMI-1"));
    EXPECT_EQ(chosen.screen, "HDMI-1");
    EXPECT_EQ(chosen.frame, json::parse(R"({"x": 660, "y": 0, "width": 601, "height": 150})"));

    // A chosen screen that is not attached: the automatic choice.
    EXPECT_EQ(launchAndPlace(tavilo::screenIdForName("DP-3")).screen, "eDP-1");
}
