/*
 * Declines every capture exclusion request on X11 by returning false.
 */
#include "X11CaptureExclusion.h"

namespace tavilo {

bool setExcludedFromScreenCapture(unsigned long, bool)
{
    return false;
}

} // namespace tavilo
