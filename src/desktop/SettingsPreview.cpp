/*
 * Derives the appearance page's miniature from the panel's size, font and motion style: its
 * geometry, its caption and the spring that moves it.
 */
#include "SettingsPreview.h"

#include "core/ClockFormat.h"

#include <algorithm>

namespace tavilo {

PreviewGeometry previewGeometry(double overlayWidth, double overlayHeight, double fontSize)
{
    const double ratio = overlayWidth < 1 ? overlayHeight : overlayHeight / overlayWidth;
    // For a 600 × 150 panel with a 20-point font, the ratio is 0.25, the height is 90 and the font
    // is 360 / 600 × 20 × 1.6 = 19.2. A width below 1 takes the height itself as the ratio.
    const double height = std::max(std::min(std::max(ratio, 0.2) * kPreviewWidth, 220.0), 70.0);
    const double font = std::max(kPreviewWidth / std::max(overlayWidth, 1.0) * fontSize * 1.6, 9.0);
    return { kPreviewWidth, height, font };
}

std::string previewCaption(double overlayWidth, double overlayHeight, double fontSize)
{
    return std::to_string(truncatedWhole(overlayWidth)) + " × " + std::to_string(truncatedWhole(overlayHeight))
        + "  ·  " + std::to_string(truncatedWhole(fontSize)) + "pt";
}

PreviewAnimation previewAnimation(MotionStyle style, bool reduceMotion)
{
    if (reduceMotion)
        return {};
    switch (style) {
    case MotionStyle::standard:
        return { true, 0.38, 0.82 };
    case MotionStyle::brisk:
        return { true, 0.24, 0.9 };
    case MotionStyle::minimal:
        return {};
    }
    return {};
}

} // namespace tavilo
