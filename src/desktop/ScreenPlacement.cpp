#include "ScreenPlacement.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace tavilo {

namespace {

std::string lowerCased(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower;
}

bool startsWith(std::string_view text, std::string_view prefix)
{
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
    return hash == 0 ? 1 : hash;
}

bool isBuiltInConnector(std::string_view connectorName)
{
    const std::string name = lowerCased(connectorName);
    return startsWith(name, "edp") || startsWith(name, "lvds") || startsWith(name, "dsi");
}

std::vector<ScreenDescriptor> screenDescriptors(const std::vector<ScreenInfo>& screens)
{
    std::vector<ScreenDescriptor> descriptors;
    for (const auto& screen : screens) {
        if (screen.name.empty())
            continue;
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
    if (preferred != 0) {
        if (auto id = first([&](const ScreenDescriptor& d) { return d.id == preferred; }))
            return id;
    }
    if (auto id = first([](const ScreenDescriptor& d) { return d.isBuiltIn; }))
        return id;
    if (auto id = first([](const ScreenDescriptor& d) {
            const std::string name = lowerCased(d.localizedName);
            return name.find("built-in") != std::string::npos || name.find("built in") != std::string::npos;
        }))
        return id;
    if (auto id = first([](const ScreenDescriptor& d) { return d.isMenuBarScreen; }))
        return id;
    return descriptors.front().id;
}

ScreenRect notchPanelFrame(const ScreenRect& screen, const NotchPanelSizing& sizing)
{
    double width = sizing.overlayWidth;
    double height = sizing.overlayHeight;
    if (sizing.isListening)
        height = std::max(height, sizing.voiceFollowNotchHeight);
    else if (sizing.cueMode)
        height = std::max(height, sizing.cueNotchHeight);
    // std::round takes halves away from zero.
    return { std::round(screen.midX() - width * 0.5), std::round(screen.y), std::round(width), std::round(height) };
}

bool shouldAnimatePlacement(const std::optional<ScreenRect>& last, const ScreenRect& next)
{
    if (!last)
        return false;
    auto moved = [](double a, double b) { return std::abs(a - b) > 0.5; };
    return moved(last->x, next.x) || moved(last->y, next.y) || moved(last->width, next.width)
        || moved(last->height, next.height);
}

} // namespace tavilo
