/*
 * Checks qtPlatformForSession, which reads environment variables through a lookup callback and
 * picks a Qt platform. A Wayland session, known by WAYLAND_DISPLAY or XDG_SESSION_TYPE, with a
 * non-empty DISPLAY gets "xcb"; no or empty DISPLAY, an explicit QT_QPA_PLATFORM, an X11 session
 * or an empty environment get nullopt, leaving Qt's own choice.
 */
#include "app/SessionPlatform.h"

#include <gtest/gtest.h>

#include <map>

using namespace tavilo;

TEST(SessionPlatform, WaylandWithAnXServerRunsOnTheXServerUnlessTheUserChose)
{
    using Environment = std::map<std::string, std::string>;
    struct Case {
        Environment environment;
        std::optional<std::string> platform;
    };
    const Case cases[] = {
        { { { "WAYLAND_DISPLAY", "wayland-0" }, { "DISPLAY", ":0" } }, "xcb" },
        { { { "XDG_SESSION_TYPE", "wayland" }, { "DISPLAY", ":1" } }, "xcb" },
        // No Xwayland: Qt's own choice, the Wayland platform.
        { { { "WAYLAND_DISPLAY", "wayland-0" } }, std::nullopt },
        { { { "WAYLAND_DISPLAY", "wayland-0" }, { "DISPLAY", "" } }, std::nullopt },
        { { { "WAYLAND_DISPLAY", "wayland-0" }, { "DISPLAY", ":0" }, { "QT_QPA_PLATFORM", "wayland" } }, std::nullopt },
        { { { "XDG_SESSION_TYPE", "x11" }, { "DISPLAY", ":0" } }, std::nullopt },
        { {}, std::nullopt },
    };
    for (const auto& c : cases) {
        // The lookup returns nullopt for an absent variable and the value otherwise, so a DISPLAY
        // set to "" is a different case from no DISPLAY.
        const auto platform = qtPlatformForSession([&](const char* name) -> std::optional<std::string> {
            auto it = c.environment.find(name);
            if (it == c.environment.end())
                return std::nullopt;
            return it->second;
        });
        // The environment's size is printed to tell a failing case apart.
        EXPECT_EQ(platform, c.platform) << c.environment.size();
    }
}
