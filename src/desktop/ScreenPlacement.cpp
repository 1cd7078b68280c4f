/*
 * Turns the window system's outputs into descriptors with stable hashed ids, picks the output the
 * notch panel belongs on, and works out the panel's frame and whether a move should animate.
 * notchPanelScreen chains the steps: it builds descriptors from the ScreenInfo list,
 * resolveScreenID chooses an id through a fallback order, and screenWithID maps that id back to a
 * ScreenInfo by hashing each name again. Ids are recomputed on every call rather than stored, so
 * they depend only on connector names.
 */
#include "ScreenPlacement.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace tavilo {

namespace {

// Each byte goes to std::tolower as an unsigned char, because a negative char argument is
// undefined; the bytes of a multi-byte name are lowered one at a time.
std::string lowerCased(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower;
}

bool startsWith(std::string_view text, std::string_view prefix)
{
    // substr clamps at the text's end, so a prefix longer than the text compares unequal instead
    // of throwing.
    return text.substr(0, prefix.size()) == prefix;
}

} // namespace

uint32_t screenIdForName(std::string_view connectorName)
{
    // FNV-1a: stable across launches and builds, unlike std::hash.
    uint32_t hash = 2166136261u;
    for (unsigned char c : connectorName) {
        hash ^= c;
        hash *= 16777619u;
    }
    // 0 is kept for "automatic", so a name that happens to hash to 0 gets id 1 and then shares it
    // with any name hashing to 1.
    return hash == 0 ? 1 : hash;
}

bool isBuiltInConnector(std::string_view connectorName)
{
    // Matching is case-insensitive: "eDP-1" lowers to "edp-1" and matches the "edp" prefix.
    const std::string name = lowerCased(connectorName);
    return startsWith(name, "edp") || startsWith(name, "lvds") || startsWith(name, "dsi");
}

std::vector<ScreenDescriptor> screenDescriptors(const std::vector<ScreenInfo>& screens)
{
    std::vector<ScreenDescriptor> descriptors;
    for (const auto& screen : screens) {
        // An unnamed output gets no descriptor, and screenWithID skips it too, so it can never be
        // chosen by id.
        if (screen.name.empty())
            continue;
        // The label falls back to the connector name when the model is empty, and the primary
        // output becomes the menu-bar screen.
        descriptors.push_back({ screenIdForName(screen.name), screen.model.empty() ? screen.name : screen.model,
            isBuiltInConnector(screen.name), screen.isPrimary });
    }
    return descriptors;
}

std::optional<uint32_t> resolveScreenID(uint32_t preferred, const std::vector<ScreenDescriptor>& descriptors)
{
    if (descriptors.empty())
        return std::nullopt;
    auto first = [&](auto predicate) -> std::optional<uint32_t> {
        auto it = std::find_if(descriptors.begin(), descriptors.end(), predicate);
        if (it == descriptors.end())
            return std::nullopt;
        return it->id;
    };
    // A stored id whose screen is no longer attached finds nothing here and falls through to the
    // automatic rules.
    if (preferred != 0) {
        if (auto id = first([&](const ScreenDescriptor& d) { return d.id == preferred; }))
            return id;
    }
    if (auto id = first([](const ScreenDescriptor& d) { return d.isBuiltIn; }))
        return id;
    // The name is lowered first, so a label such as "Built-In Display" matches.
    if (auto id = first([](const ScreenDescriptor& d) {
            const std::string name = lowerCased(d.localizedName);
            return name.find("built-in") != std::string::npos || name.find("built in") != std::string::npos;
        }))
        return id;
    if (auto id = first([](const ScreenDescriptor& d) { return d.isMenuBarScreen; }))
        return id;
    return descriptors.front().id;
}

std::optional<ScreenInfo> screenWithID(const std::vector<ScreenInfo>& screens, uint32_t id)
{
    for (const auto& screen : screens) {
        // The first screen whose hash equals id wins, so when two names collide the earlier screen
        // is returned.
        if (!screen.name.empty() && screenIdForName(screen.name) == id)
            return screen;
    }
    return std::nullopt;
}

std::optional<ScreenInfo> notchPanelScreen(uint32_t selectedScreenID, const std::vector<ScreenInfo>& screens)
{
    if (const auto id = resolveScreenID(selectedScreenID, screenDescriptors(screens))) {
        if (auto screen = screenWithID(screens, *id))
            return screen;
    }
    // Reached when resolving gave nothing, for example when every screen is unnamed and there are
    // no descriptors; the primary screen is then used.
    for (const auto& screen : screens) {
        if (screen.isPrimary)
            return screen;
    }
    if (screens.empty())
        return std::nullopt;
    return screens.front();
}

PanelRect placeAtTopCentre(const PanelRect& screen, double width, double height)
{
    // Example: a screen at x 100 with width 1440 has midX 820; a width of 301 gives 820 − 150.5 =
    // 669.5, which rounds to x 670, with y taken unchanged from the screen.
    const double midX = screen.x + screen.width * 0.5;
    // std::lround takes halves away from zero.
    return { static_cast<int>(std::lround(midX - width * 0.5)), screen.y, static_cast<int>(std::lround(width)),
        static_cast<int>(std::lround(height)) };
}

// An empty last means the first placement, which never animates.
bool shouldAnimatePlacement(const std::optional<PanelRect>& last, const PanelRect& next)
{
    // Frames are whole points, so any change is more than half a point.
    return last && *last != next;
}

} // namespace tavilo
