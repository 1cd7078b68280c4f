/*
 * Measures how much of the confirmed reading position a drawn frame shows, decides which frames
 * reach the diagnostics log, and turns one frame's report into named diagnostic values.
 */
#include "FollowFrameDiagnostics.h"

namespace tavilo {

FrameVisibility frameVisibility(const FollowTextLines& lines, int64_t confirmed, double scrollY, double height)
{
    const double bottom = scrollY + height;
    // lineAt maps the confirmed offset to a line index, and lines[current] assumes that index
    // exists, which is why at least one line is required.
    const size_t current = lines.lineAt(confirmed);
    FrameVisibility result;
    result.lineHeight = lines[current].height;
    result.currentVisible = lines.fullyInside(current, scrollY, bottom) ? 1 : 0;
    // When the current line is the last one, nextVisible keeps its default of -1.
    if (current + 1 < lines.size())
        result.nextVisible = lines.fullyInside(current + 1, scrollY, bottom) ? 1 : 0;
    // Counting stops at the first line not wholly in view, so a visible line further down after a
    // gap is not counted.
    for (size_t next = current + 1; next < lines.size() && lines.fullyInside(next, scrollY, bottom); ++next)
        ++result.followingLines;
    return result;
}

bool FrameDiagnosticsSampler::take(int64_t sequence, double now)
{
    // A frame is skipped only when the result is unchanged and less than 0.2 s has passed; for
    // example, sequence 5 logged at 1.0 s is skipped at 1.1 s but taken again at 1.25 s.
    if (sequence == m_lastSequence && now - m_lastFrame < kInterval)
        return false;
    m_lastSequence = sequence;
    m_lastFrame = now;
    return true;
}

DiagnosticValues frameDiagnosticValues(const FrameReport& report)
{
    // -1 means no recognition result has arrived yet; otherwise this is the gap since that result,
    // in milliseconds.
    const double sinceRecognitionMs = report.recognitionTime > 0 ? (report.now - report.recognitionTime) * 1000 : -1;
    return {
        { "sequence", static_cast<double>(report.sequence) },
        { "sinceRecognitionMs", sinceRecognitionMs },
        { "currentVisible", static_cast<double>(report.visibility.currentVisible) },
        { "nextVisible", static_cast<double>(report.visibility.nextVisible) },
        { "followingLines", static_cast<double>(report.visibility.followingLines) },
        { "height", report.height },
        { "width", report.width },
        { "fontSize", report.fontSize },
        { "lineHeight", report.visibility.lineHeight },
        { "scrollError", report.scrollError },
    };
}

} // namespace tavilo
