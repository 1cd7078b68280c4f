/*
 * Maps each secondary window to the name that opens it from the command line, and back, by a
 * linear search of one shared table.
 */
#include "SecondaryWindow.h"

#include <array>
#include <utility>

namespace tavilo {

namespace {

// Both lookups read this one table, so a window's name is changed in one place.
constexpr std::array<std::pair<SecondaryWindow, std::string_view>, 5> kNames { {
    { SecondaryWindow::scriptEditor, "editor" },
    { SecondaryWindow::scriptStudio, "studio" },
    { SecondaryWindow::voiceFollowTest, "voiceFollowTest" },
    { SecondaryWindow::stats, "stats" },
    { SecondaryWindow::settings, "settings" },
} };

} // namespace

std::string_view windowName(SecondaryWindow window)
{
    for (const auto& [candidate, name] : kNames) {
        if (candidate == window)
            return name;
    }
    return {};
}

std::optional<SecondaryWindow> windowNamed(std::string_view name)
{
    for (const auto& [window, candidate] : kNames) {
        if (candidate == name)
            return window;
    }
    // Matching is exact and case-sensitive, so "Stats" or an empty name finds nothing.
    return std::nullopt;
}

} // namespace tavilo
