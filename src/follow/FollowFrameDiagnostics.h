#pragma once

#include "follow/FollowDiagnostics.h"
#include "follow/FollowTextLines.h"

#include <cstdint>

namespace tavilo {

// How much of the confirmed reading position a frame shows: whether the line holding it is
// wholly in view, whether the line after it is (-1 when there is none), how many lines after
// it are wholly in view in a row, and that line's height.
struct FrameVisibility {
    int currentVisible = 0;
    int nextVisible = -1;
    int64_t followingLines = 0;
    double lineHeight = 0;
    bool operator==(const FrameVisibility&) const = default;
};

// For the line holding UTF-16 offset `confirmed`, with the view showing [scrollY, scrollY +
// height]. Needs at least one line. Counts only as far as the lines stay in view.
FrameVisibility frameVisibility(const FollowTextLines& lines, int64_t confirmed, double scrollY, double height);

// Which frames go to the diagnostics log: one for every new recognition result, and one at
// least every 0.2 s in between.
class FrameDiagnosticsSampler {
public:
    static constexpr double kInterval = 0.2;

    // True when the frame drawn at `now` (seconds) for result `sequence` is to be logged;
    // then remembers both.
    bool take(int64_t sequence, double now);

private:
    int64_t m_lastSequence = -1;
    double m_lastFrame = 0;
};

// What one logged frame reports.
struct FrameReport {
    int64_t sequence = 0;
    double now = 0; // seconds of the clock the recognition time was taken on
    double recognitionTime = 0; // 0 or less: no result yet
    FrameVisibility visibility;
    double width = 0;
    double height = 0;
    double fontSize = 0;
    double scrollError = 0;
};

// The values of a "frame" event.
DiagnosticValues frameDiagnosticValues(const FrameReport& report);

} // namespace tavilo
