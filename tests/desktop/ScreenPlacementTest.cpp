/*
 * Tests of choosing a screen: building descriptors from the platform's outputs, resolving a
 * preferred screen id, picking the screen for the notch panel, and deciding whether a move is
 * animated.
 */
#include "desktop/ScreenPlacement.h"

#include <gtest/gtest.h>

using namespace tavilo;

namespace {

// Descriptor fields: an id hashed from the name, the name, a built-in flag and a menu-bar flag.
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

// The rows bear out this order: the preferred id if it is attached, then a built-in screen (by
// flag, or by a name containing built-in or built in, in any case), then the menu-bar screen, then
// the first screen. No screens gives nullopt.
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
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// An output with an empty connector name gets no descriptor. The id comes from the connector name,
// and the shown name falls back to it when the display name is empty. The primary flag becomes the
// menu-bar flag, and eDP, LVDS and DSI connectors count as built-in.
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

// With id 0 the built-in eDP-1 is resolved; a matching id picks its own output. An empty list
// gives no screen.
TEST(NotchPlacement, TheScreenIsTheResolvedOneElseThePrimaryElseTheFirst)
{
    const std::vector<ScreenInfo> screens = { { "HDMI-1", "", false, { 0, 0, 1920, 1080 } },
        { "eDP-1", "", true, { 1920, 0, 1440, 900 } } };
    EXPECT_EQ(notchPanelScreen(0, screens)->name, "eDP-1");
    EXPECT_EQ(notchPanelScreen(screenIdForName("HDMI-1"), screens)->name, "HDMI-1");
    // Outputs without a name have no descriptor: the primary one takes the panel.
    const std::vector<ScreenInfo> unnamed = { { "", "", false, { 0, 0, 800, 600 } }, { "", "", true, { 800, 0, 800, 600 } } };
    EXPECT_EQ(notchPanelScreen(0, unnamed)->frame.x, 800);
    EXPECT_FALSE(notchPanelScreen(0, {}));
}

// Only a changed frame after an earlier placement is animated, and a difference of one point in
// height already counts.
TEST(NotchPlacement, AnimatesOnlyChangesAfterTheFirstPlacement)
{
    const PanelRect frame { 100, 0, 600, 150 };
    EXPECT_FALSE(shouldAnimatePlacement(std::nullopt, frame));
    EXPECT_FALSE(shouldAnimatePlacement(frame, frame));
    EXPECT_TRUE(shouldAnimatePlacement(PanelRect { 100, 0, 600, 149 }, frame));
}

} // namespace
