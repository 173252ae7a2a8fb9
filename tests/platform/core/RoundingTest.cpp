/*
 * Checks rounding to the nearest whole number, halves to even, for int, for 64 bits and for pairs
 * of values. The tests form a chain: tables of literal values fix the int and 64-bit functions,
 * the int one is then compared with the clamped 64-bit one on many generated values, and the pair
 * function with the int one. The generators have fixed seeds, so a failure can be repeated.
 */
#include "platform/core/Rounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {

struct RoundCase
{
    double in;
    // The same number is expected of both widths, so only values whose rounding fits an int belong
    // in this list.
    int out;
};

class RoundHalfEvenTest : public ::testing::TestWithParam<RoundCase>
{};

TEST_P(RoundHalfEvenTest, GivesNearestWithHalvesToEven)
{
    const RoundCase c = GetParam();
    EXPECT_EQ(RoundHalfEven(c.in), c.out) << "input " << c.in;
    EXPECT_EQ(RoundHalfEven64(c.in), c.out) << "input " << c.in;
}

// Beside the halves stand their nearest doubles, which must not be taken for ties.
// 0.49999999999999994 catches rounding by adding 0.5 and cutting off: that sum is already 1.0 in
// double arithmetic, but the answer is 0.
INSTANTIATE_TEST_SUITE_P(Values, RoundHalfEvenTest,
    ::testing::Values(RoundCase {0.0, 0}, RoundCase {-0.0, 0}, RoundCase {0.5, 0}, RoundCase {1.5, 2},
        RoundCase {2.5, 2}, RoundCase {3.5, 4}, RoundCase {-0.5, 0}, RoundCase {-1.5, -2}, RoundCase {-2.5, -2},
        RoundCase {-3.5, -4}, RoundCase {2.4999999999999996, 2}, RoundCase {2.5000000000000004, 3},
        RoundCase {-2.5000000000000004, -3}, RoundCase {0.49999999999999994, 0}, RoundCase {7.7, 8},
        RoundCase {-7.7, -8}, RoundCase {1e-300, 0}, RoundCase {2147483646.5, 2147483646},
        RoundCase {2147483647.4, 2147483647}, RoundCase {-2147483648.4, -2147483648}));

TEST(RoundHalfEven, ClampsWhatIntCannotHold)
{
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    // The two ends are not alike: 2147483647.5 goes to the even 2^31 and has to be clamped, while
    // -2147483648.5 goes to the even -2^31, which fits. NaN has no nearest number and gives 0.
    const struct
    {
        double in;
        int out;
    } cases[] = {
        {2147483647.5, kMax}, // rounds to 2^31, one past the range
        {-2147483648.5, kMin},
        {1e300, kMax},
        {-1e300, kMin},
        {std::numeric_limits<double>::infinity(), kMax},
        {-std::numeric_limits<double>::infinity(), kMin},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RoundHalfEven(c.in), c.out) << "input " << c.in;
}

// The int rounding takes a shortcut inside the int range; the 64-bit one does not.
TEST(RoundHalfEven, AgreesWithTheWideRoundingOverTheIntRange)
{
    std::mt19937_64 rng(7);
    // Reaches one past the int range at either end, so that the clamping can be met too.
    std::uniform_real_distribution<double> any(-2147483649.0, 2147483648.0);
    // Adding 0.5 to a whole number gives an exact tie. Stopping one below the maximum keeps the
    // largest at 2147483646.5, which rounds inside the range.
    std::uniform_int_distribution<int> whole(std::numeric_limits<int>::min(), std::numeric_limits<int>::max() - 1);
    for (int i = 0; i < 200000; ++i) {
        const double v = i % 2 ? any(rng) : whole(rng) + 0.5; // every other one a half
        const std::int64_t wide = RoundHalfEven64(v);
        const int expected = wide > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
            : wide < std::numeric_limits<int>::min()                ? std::numeric_limits<int>::min()
                                                                    : int(wide);
        // Stops at the first mismatch instead of reporting up to 200000 of them.
        ASSERT_EQ(RoundHalfEven(v), expected) << "input " << v;
    }
}

// Pairs round as each value alone does: halves either way, their neighbours, the ends of the
// int range, values beyond it, NaN and infinities, in either place of the pair.
TEST(RoundHalfEven, PairsRoundAsEachValueAlone)
{
    constexpr double kInf = std::numeric_limits<double>::infinity();
    std::vector<double> values {0.0, -0.0, 0.5, -0.5, 1.5, -1.5, 2.5, -2.5, 2.4999999999999996, 2.5000000000000004,
        -2.5000000000000004, 0.49999999999999994, 2147483646.5, 2147483647.4, 2147483647.5, -2147483648.4,
        -2147483648.5, -2147483648.0, 1e300, -1e300, kInf, -kInf, std::numeric_limits<double>::quiet_NaN()};
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> any(-3000000.0, 3000000.0);
    std::uniform_int_distribution<int> whole(-5000000, 5000000);
    for (int i = 0; i < 20000; ++i) {
        const double h = whole(rng) + 0.5;
        // By turns a tie, the double right next to a tie, and an arbitrary value. The neighbour
        // lies above for odd i and below for even i.
        values.push_back(i % 3 == 0 ? h : i % 3 == 1 ? std::nextafter(h, i % 2 ? kInf : -kInf) : any(rng));
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double x = values[i];
        // Gives each value a partner from elsewhere in the list: 0 goes with 3, 1 with 10. There
        // are 23 + 20000 = 20023 values, not a multiple of 7, so each one also comes up exactly
        // once as y. A list whose length divides by 7 would lose that.
        const double y = values[(i * 7 + 3) % values.size()];
        int rx = 0;
        int ry = 0;
        RoundHalfEvenPair(x, y, rx, ry);
        ASSERT_EQ(rx, RoundHalfEven(x)) << "x " << x << " beside " << y;
        ASSERT_EQ(ry, RoundHalfEven(y)) << "y " << y << " beside " << x;
    }
}

TEST(RoundHalfEven64, CoversTheWiderRangeAndClamps)
{
    // This maximum has no double of its own: the doubles next to it are 2^63 - 1024 and 2^63. A
    // range check done in doubles therefore has to refuse 2^63 itself, while -2^63 is exact and
    // allowed.
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    const struct
    {
        double in;
        std::int64_t out;
    } cases[] = {
        {4294967296.5, 4294967296LL},
        {4294967297.5, 4294967298LL},
        {-4294967297.5, -4294967298LL},
        {9007199254740992.0, 9007199254740992LL}, // 2^53, past which doubles have no fractions
        {-9223372036854775808.0, kMin}, // exactly -2^63 fits
        {9223372036854775808.0, kMax}, // 2^63 does not
        {1e300, kMax},
        {-1e300, kMin},
        {std::numeric_limits<double>::infinity(), kMax},
        {-std::numeric_limits<double>::infinity(), kMin},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RoundHalfEven64(c.in), c.out) << "input " << c.in;
}

} // namespace
