#pragma once
// Rounding to whole numbers: to the nearest whole number, halves to the even
// neighbour (2.5 -> 2, 1.5 -> 2, -2.5 -> -2). Every conversion of a real value
// to a whole one in the client goes through these, never through qRound
// (which rounds halves away from zero).

#include <cstdint>

// Values beyond the range of int are clamped to INT_MIN / INT_MAX, +inf and
// -inf likewise; NaN gives 0. No input is undefined behaviour.
int RoundHalfEvenClamped(double v);

// Painting rounds every vertex of every object, so the common case is inline:
// the truncating conversion and the integer parity do not depend on the
// floating-point rounding mode, and v - trunc(v) is exact below 2^31.
inline int RoundHalfEven(double v)
{
    if (v >= -2147483648.0 && v < 2147483647.0) { // false for NaN and infinities
        // Without branches: the fractions of the coordinates painted fall either way at
        // random, and a mispredicted branch costs more than the arithmetic. From the
        // value truncated towards zero, a fraction beyond a half goes one further out, and
        // a half exactly goes to the even neighbour.
        const long long t = static_cast<long long>(v);
        const double diff = v - static_cast<double>(t); // in (-1, 1), the sign of v
        const long long odd = t & 1;
        const long long up = static_cast<long long>(diff > 0.5) | (static_cast<long long>(diff == 0.5) & odd);
        const long long down = static_cast<long long>(diff < -0.5) | (static_cast<long long>(diff == -0.5) & odd);
        return static_cast<int>(t + up - down);
    }
    return RoundHalfEvenClamped(v);
}

// The same over the 64-bit range (clamped to INT64_MIN / INT64_MAX, NaN 0).
std::int64_t RoundHalfEven64(double v);
