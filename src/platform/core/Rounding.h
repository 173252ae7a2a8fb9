#pragma once
// Rounding to whole numbers: to the nearest whole number, halves to the even
// neighbour (2.5 -> 2, 1.5 -> 2, -2.5 -> -2). Every conversion of a real value
// to a whole one in the client goes through these, never through qRound
// (which rounds halves away from zero).

#include <cstdint>

// Values beyond the range of int are clamped to INT_MIN / INT_MAX, +inf and
// -inf likewise; NaN gives 0. No input is undefined behaviour.
int RoundHalfEven(double v);

// The same over the 64-bit range (clamped to INT64_MIN / INT64_MAX, NaN 0).
std::int64_t RoundHalfEven64(double v);
