/*
 * Keeps a window's frame as four space-separated integers and decides where the window reopens. It
 * reopens at the kept spot if enough of it still lies on a screen, otherwise centred.
 */
#include "WindowFrame.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace tavilo {

std::string formatWindowFrame(const PanelRect& frame)
{
    return std::to_string(frame.x) + " " + std::to_string(frame.y) + " " + std::to_string(frame.width) + " "
        + std::to_string(frame.height);
}

std::optional<PanelRect> parseWindowFrame(std::string_view text)
{
    int values[4] {};
    const char* at = text.data();
    const char* end = text.data() + text.size();
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            // Exactly one space separates the numbers. Since from_chars skips no whitespace, a
            // leading or doubled space fails.
            if (at == end || *at != ' ')
                return std::nullopt;
            ++at;
        }
        const auto [next, error] = std::from_chars(at, end, values[i]);
        if (error != std::errc())
            return std::nullopt;
        at = next;
    }
    // Trailing text, as in "1 2 3 4 ", fails; negative x or y are accepted.
    if (at != end || values[2] <= 0 || values[3] <= 0)
        return std::nullopt;
    return PanelRect { values[0], values[1], values[2], values[3] };
}

namespace {

// How far two spans overlap (negative when apart), in wide integers so no sum overflows.
long long overlap(long long start, long long length, long long otherStart, long long otherLength)
{
    return std::min(start + length, otherStart + otherLength) - std::max(start, otherStart);
}

} // namespace

PanelRect restoredWindowFrame(const std::optional<PanelRect>& kept, const std::vector<PanelRect>& availableAreas,
    const PanelSize& defaultSize, const PanelSize& minimum, const PanelSize& maximum, int minimumVisible)
{
    // std::max keeps clamp's bounds in order. When maximum is below minimum, minimum wins.
    auto held = [&](PanelSize size) {
        return PanelSize { std::clamp(size.width, minimum.width, std::max(minimum.width, maximum.width)),
            std::clamp(size.height, minimum.height, std::max(minimum.height, maximum.height)) };
    };
    if (kept) {
        const PanelSize size = held({ kept->width, kept->height });
        for (const PanelRect& area : availableAreas) {
            // The overlap uses the held size. A 600-wide frame at x = -580 over an area from 0 to
            // 1920 overlaps 20 points, below the default 40, so that area does not count.
            if (overlap(kept->x, size.width, area.x, area.width) >= minimumVisible
                && overlap(kept->y, size.height, area.y, area.height) >= minimumVisible)
                return { kept->x, kept->y, size.width, size.height };
        }
    }
    const PanelSize size = held(defaultSize);
    if (availableAreas.empty())
        return { 100, 100, size.width, size.height };
    const PanelRect& area = availableAreas.front();
    // A 600 × 150 window in a 1920 × 1080 area at (0, 25) opens at (660, 490).
    return { static_cast<int>(std::lround(area.x + (area.width - size.width) / 2.0)),
        static_cast<int>(std::lround(area.y + (area.height - size.height) / 2.0)), size.width, size.height };
}

} // namespace tavilo
