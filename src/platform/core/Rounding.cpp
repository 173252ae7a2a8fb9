#include "platform/core/Rounding.h"

#include <cmath>
#include <limits>

namespace {

// The nearest whole number as a double, halves to even. Worked out by hand
// rather than with nearbyint so that a rounding mode changed elsewhere in the
// process (a library, a driver) cannot change the answer.
double RoundHalfEvenReal(double v)
{
    const double f = std::floor(v);
    const double diff = v - f; // exact for every finite double
    if (diff < 0.5)
        return f;
    if (diff > 0.5)
        return f + 1.0;
    return std::fmod(f, 2.0) == 0.0 ? f : f + 1.0;
}

template <typename T> T RoundClamped(double v)
{
    if (std::isnan(v))
        return 0;
    // Both limits are powers of two (or one less), so the lower one and the
    // upper one plus one are exact doubles.
    constexpr double lo = static_cast<double>(std::numeric_limits<T>::min());
    constexpr double hiExclusive = -lo;
    if (std::isinf(v))
        return v < 0 ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
    const double r = RoundHalfEvenReal(v);
    if (r < lo)
        return std::numeric_limits<T>::min();
    if (r >= hiExclusive)
        return std::numeric_limits<T>::max();
    return static_cast<T>(r);
}

} // namespace

int RoundHalfEvenClamped(double v)
{
    return RoundClamped<int>(v);
}

std::int64_t RoundHalfEven64(double v)
{
    return RoundClamped<std::int64_t>(v);
}
