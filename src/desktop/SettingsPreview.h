#pragma once

#include "core/PrompterTypes.h"

#include <string>

namespace tavilo {

// The miniature of the notch panel on the appearance page: always 360 points wide, as high as
// the panel's proportions give (held between 70 and 220 points, the ratio at 0.2 or more so a
// wide, low panel still shows its text), with the font scaled by the same factor and enlarged
// to stay legible.
struct PreviewGeometry {
    double width = 0;
    double height = 0;
    double fontSize = 0;

    bool operator==(const PreviewGeometry&) const = default;
};

inline constexpr double kPreviewWidth = 360;

PreviewGeometry previewGeometry(double overlayWidth, double overlayHeight, double fontSize);

// "600 × 150  ·  20pt": the panel's size and font with their fractions dropped.
std::string previewCaption(double overlayWidth, double overlayHeight, double fontSize);

// How a change of size or font moves the preview: a spring, or no animation at all.
struct PreviewAnimation {
    bool animated = false;
    double responseSeconds = 0;
    double dampingFraction = 0;

    bool operator==(const PreviewAnimation&) const = default;
};

// The motion style's spring; none for the minimal style or while the desktop asks for
// reduced motion, whatever the style.
PreviewAnimation previewAnimation(MotionStyle style, bool reduceMotion);

} // namespace tavilo
