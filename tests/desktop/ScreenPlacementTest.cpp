#include "desktop/ScreenPlacement.h"

#include <gtest/gtest.h>

using namespace tavilo;

namespace {

ScreenDescriptor screen(const char* name, bool builtIn = false, bool menuBar = false)
{
    return { screenIdForName(name), name, builtIn, menuBar };
}

struct ChoiceCase {
    const char* name;
    uint32_t preferred;
    std::vector<ScreenDescriptor> screens;
    std::optional<uint32_t> expected;
};

class ScreenChoice : public testing::TestWithParam<ChoiceCase> {};

TEST_P(ScreenChoice, FollowsTheOrderOfPreference)
{
    EXPECT_EQ(resolveScreenID(GetParam().preferred, GetParam().screens), GetParam().expected);
}

const uint32_t kHdmi = screenIdForName("HDMI-1");
const uint32_t kEdp = screenIdForName("eDP-1");
const uint32_t kDp = screenIdForName("DP-2");

INSTANTIATE_TEST_SUITE_P(Cases, ScreenChoice,
    testing::Values(ChoiceCase { "NoScreens", 0, {}, std::nullopt },
        ChoiceCase { "BuiltInSecond", 0, { screen("HDMI-1", false, true), screen("eDP-1", true) }, kEdp },
        ChoiceCase { "PreferredAttached", kHdmi, { screen("HDMI-1"), screen("eDP-1", true) }, kHdmi },
        ChoiceCase { "PreferredUnpluggedFallsBack", kDp, { screen("HDMI-1"), screen("eDP-1", true) }, kEdp },
        ChoiceCase {
            "NameSaysBuiltInAnyCase", 0, { screen("HDMI-1", false, true), screen("Color LCD BUILT-IN") }, screenIdForName("Color LCD BUILT-IN") },
        ChoiceCase { "NameSaysBuiltIn", 0, { screen("HDMI-1"), screen("Built in Retina") }, screenIdForName("Built in Retina") },
        ChoiceCase { "MenuBarScreen", 0, { screen("HDMI-1"), screen("DP-2", false, true) }, kDp },
        ChoiceCase { "First", 0, { screen("HDMI-1"), screen("DP-2") }, kHdmi }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScreenDescriptors, NamedOutputsWithStableIdsAndBuiltInConnectors)
{
    const std::vector<ScreenInfo> screens = { { "HDMI-1", "DELL U2720Q", true, {} }, { "", "nameless", false, {} },
        { "eDP-1", "", false, {} }, { "LVDS1", "", false, {} }, { "DSI-1", "", false, {} } };
    const auto descriptors = screenDescriptors(screens);
    ASSERT_EQ(descriptors.size(), 4u);
    EXPECT_EQ(descriptors[0], (ScreenDescriptor { screenIdForName("HDMI-1"), "DELL U2720Q", false, true }));
    EXPECT_EQ(descriptors[1], (ScreenDescriptor { screenIdForName("eDP-1"), "eDP-1", true, false }));
    EXPECT_TRUE(descriptors[2].isBuiltIn);
    EXPECT_TRUE(descriptors[3].isBuiltIn);
    // The id of an output is the same in every launch: a fixed hash of its name, never 0.
    EXPECT_EQ(screenIdForName("HDMI-1"), 0x1D804BC5u);
    EXPECT_NE(screenIdForName("HDMI-1"), screenIdForName("HDMI-2"));
    EXPECT_NE(screenIdForName(""), 0u);
}

TEST(NotchPlacement, MinimumHeightsWhileListeningOrInCueMode)
{
    const ScreenRect screen { 0, 0, 1920, 1080 };
    struct Case {
        double overlayHeight;
        bool listening;
        bool cue;
        double height;
    };
    // Listening raises only to the voice-follow height, whatever the reading mode.
    const Case cases[] = { { 150, false, true, 300 }, { 150, true, true, 200 }, { 250, true, false, 250 },
        { 150, false, false, 150 } };
    for (const auto& c : cases) {
        const auto frame = notchPanelFrame(screen, { 600, c.overlayHeight, 300, 200, c.listening, c.cue });
        EXPECT_EQ(frame.height, c.height) << c.overlayHeight << c.listening << c.cue;
    }
}

TEST(NotchPlacement, CentredFlushWithTheTopAndRoundedHalvesAway)
{
    // A screen to the right of another, whose top is lower than the desktop's.
    const ScreenRect screen { 1920, 120, 2560, 1440 };
    EXPECT_EQ(notchPanelFrame(screen, { 600, 150, 300, 280, false, false }), (ScreenRect { 2900, 120, 600, 150 }));
    // midX 3200 − 300.5 = 2899.5 rounds away from zero; 600.4 × 150.5 round to 600 × 151.
    EXPECT_EQ(notchPanelFrame(screen, { 601, 150.5, 300, 280, false, false }).x, 2900);
    EXPECT_EQ(notchPanelFrame(screen, { 600.4, 150.5, 300, 280, false, false }),
        (ScreenRect { 2900, 120, 600, 151 }));
    // A screen left of the origin: −1280 + 640 − 300.5 = −940.5 rounds to −941.
    EXPECT_EQ(notchPanelFrame({ -1280, 0, 1280, 800 }, { 601, 150, 300, 280, false, false }).x, -941);
}

TEST(NotchPlacement, AnimatesOnlyRealChangesAfterTheFirstPlacement)
{
    const ScreenRect frame { 100, 0, 600, 150 };
    EXPECT_FALSE(shouldAnimatePlacement(std::nullopt, frame));
    EXPECT_FALSE(shouldAnimatePlacement(ScreenRect { 100.4, 0, 600.5, 149.6 }, frame));
    EXPECT_TRUE(shouldAnimatePlacement(ScreenRect { 100, 0, 600, 149 }, frame));
    EXPECT_TRUE(shouldAnimatePlacement(ScreenRect { 98, 0, 600, 150 }, frame));
}

} // namespace
