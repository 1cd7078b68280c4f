#include "core/ClockFormat.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace tavilo {

namespace {

// `whole` of the value where the 64-bit range holds it; not-a-number as 0, the rest at its ends.
template<typename Whole>
int64_t saturating(double value, Whole whole)
{
    if (std::isnan(value))
        return 0;
    // 2^63 is exactly representable; anything at or beyond it would overflow.
    constexpr double limit = 9223372036854775808.0;
    if (value >= limit)
        return std::numeric_limits<int64_t>::max();
    if (value <= -limit)
        return std::numeric_limits<int64_t>::min();
    return whole(value);
}

} // namespace

int64_t roundedSeconds(double seconds)
{
    return saturating(seconds, [](double v) { return static_cast<int64_t>(std::llround(v)); });
}

int64_t truncatedWhole(double value)
{
    return saturating(value, [](double v) { return static_cast<int64_t>(std::trunc(v)); });
}

std::string formatClock(int64_t seconds)
{
    const long long s = seconds < 0 ? 0 : static_cast<long long>(seconds);
    char buffer[32];
    if (s < 3600)
        std::snprintf(buffer, sizeof buffer, "%lld:%02lld", s / 60, s % 60);
    else
        std::snprintf(buffer, sizeof buffer, "%lld:%02lld:%02lld", s / 3600, s % 3600 / 60, s % 60);
    return buffer;
}

} // namespace tavilo
