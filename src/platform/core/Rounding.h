#pragma once
// Rounding to whole numbers: to the nearest whole number, halves to the even
// neighbour (2.5 -> 2, 1.5 -> 2, -2.5 -> -2). Every conversion of a real value
// to a whole one in the client goes through these, never through qRound
// (which rounds halves away from zero).

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Two values at once, as RoundHalfEven rounds each: the two coordinates of a point. Painting
// rounds every vertex of every object; side by side in one register the pair costs about
// what one value costs alone.
inline void RoundHalfEvenPair(double x, double y, int& rx, int& ry)
{
#if defined(__SSE2__)
    if (x >= -2147483648.0 && x < 2147483647.0 && y >= -2147483648.0 && y < 2147483647.0) {
        const __m128d v = _mm_set_pd(y, x);
        const __m128i t = _mm_cvttpd_epi32(v); // truncated towards zero, exact in this range
        const __m128d tf = _mm_cvtepi32_pd(t);
        const __m128d diff = _mm_sub_pd(v, tf);
        // Each value's parity over the whole of its lane.
        const __m128i odd32 = _mm_and_si128(_mm_shuffle_epi32(t, _MM_SHUFFLE(1, 1, 0, 0)), _mm_set1_epi32(1));
        const __m128d odd = _mm_castsi128_pd(_mm_cmpeq_epi32(odd32, _mm_set1_epi32(1)));
        const __m128d half = _mm_set1_pd(0.5);
        const __m128d minusHalf = _mm_set1_pd(-0.5);
        const __m128d up = _mm_or_pd(_mm_cmpgt_pd(diff, half), _mm_and_pd(_mm_cmpeq_pd(diff, half), odd));
        const __m128d down = _mm_or_pd(_mm_cmplt_pd(diff, minusHalf), _mm_and_pd(_mm_cmpeq_pd(diff, minusHalf), odd));
        const __m128d one = _mm_set1_pd(1.0);
        const __m128d r = _mm_add_pd(tf, _mm_sub_pd(_mm_and_pd(up, one), _mm_and_pd(down, one)));
        const __m128i ri = _mm_cvttpd_epi32(r); // whole numbers already
        rx = _mm_cvtsi128_si32(ri);
        ry = _mm_cvtsi128_si32(_mm_shuffle_epi32(ri, _MM_SHUFFLE(1, 1, 1, 1)));
        return;
    }
#endif
    rx = RoundHalfEven(x);
    ry = RoundHalfEven(y);
}

// The same over the 64-bit range (clamped to INT64_MIN / INT64_MAX, NaN 0).
std::int64_t RoundHalfEven64(double v);
