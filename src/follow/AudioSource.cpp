/*
 * Computes a buffer's meter level as its root mean square scaled by 20, clamped at 1.
 */
#include "AudioSource.h"

#include <algorithm>
#include <cmath>

namespace tavilo {

float AudioSource::level(const std::vector<float>& samples)
{
    if (samples.empty())
        return 0;
    double sum = 0;
    for (float x : samples)
        sum += static_cast<double>(x) * x;
    const double rms = std::sqrt(sum / static_cast<double>(samples.size()));
    // For example, an rms of 0.02 gives 0.4, and any rms of 0.05 or more gives 1.
    return static_cast<float>(std::min(20.0 * rms, 1.0));
}

} // namespace tavilo
