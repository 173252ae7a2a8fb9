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
// floating-point rounding mode, and v - floor(v) is exact below 2^31.
inline int RoundHalfEven(double v)
{
    if (v >= -2147483648.0 && v < 2147483647.0) { // false for NaN and infinities
        // Without branches: the fractions of the coordinates painted fall either way at
        // random, and a mispredicted branch costs more than the arithmetic.
        long long t = static_cast<long long>(v); // towards zero
        t -= static_cast<long long>(static_cast<double>(t) > v); // floor
        const double diff = v - static_cast<double>(t);
        t += static_cast<long long>(diff > 0.5) | (static_cast<long long>(diff == 0.5) & (t & 1));
        return static_cast<int>(t);
    }
    return RoundHalfEvenClamped(v);
}

// The same over the 64-bit range (clamped to INT64_MIN / INT64_MAX, NaN 0).
std::int64_t RoundHalfEven64(double v);
