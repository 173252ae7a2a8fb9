// The recommended diameters: the catalogue pipes whose specific loss at a flow lies in a range.

#include "calc/PipeCatalog.h"

#include <gtest/gtest.h>

namespace {

// Runs each flow and range through PipesWithin and recomputes every returned pipe's loss, so the
// list is checked against SpecificLoss and not against fixed pipe names. Outer diameters must
// strictly grow, which makes the front pipe the smallest that fits.
TEST(PipeCatalogTest, TheRangeKeepsThePipesWhoseLossLiesInItByDiameter)
{
    const struct
    {
        double Flow, From, To;
        // The third range is given backwards (40 to 1) and the fourth flow is negative; both must
        // still find pipes.
        size_t AtLeast;
    } cases[] = {{36, 0.5, 40, 2}, {300, 1, 10, 2}, {5, 40, 1, 1}, {-36, 0.5, 40, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Flow);
        const std::vector<calc::TCatalogPipe> r = calc::PipesWithin(c.Flow, c.From, c.To, 0.5, calc::kHotWater);
        // Stops the test on a short list, since front() below needs at least one pipe.
        ASSERT_GE(r.size(), c.AtLeast);
        const double lo = std::min(c.From, c.To), hi = std::max(c.From, c.To);
        for (size_t i = 0; i < r.size(); ++i) {
            const double s = calc::SpecificLoss(c.Flow, r[i].Inner(), 0.5, calc::kHotWater);
            EXPECT_GE(s, lo);
            EXPECT_LE(s, hi);
            if (i > 0)
                EXPECT_GT(r[i].Outer, r[i - 1].Outer);
        }
        // The first is the recommended one, and the next smaller catalogue pipe loses more than
        // the range allows.
        EXPECT_EQ(calc::RecommendedPipe(c.Flow, lo, hi, 0.5, calc::kHotWater).Id, r.front().Id);
        const auto all = calc::PipeCatalog();
        // Starts at 1 because the smallest catalogue pipe has no smaller neighbour to compare.
        for (size_t i = 1; i < all.size(); ++i)
            if (all[i].Id == r.front().Id)
                EXPECT_GT(calc::SpecificLoss(c.Flow, all[i - 1].Inner(), 0.5, calc::kHotWater), hi);
    }
    // No flow gives no loss, which is below 0.5.
    EXPECT_TRUE(calc::PipesWithin(0, 0.5, 40, 0.5, calc::kHotWater).empty());
}

TEST(PipeCatalogTest, SpecificLossFallsWithTheDiameterAndGrowsWithTheFlow)
{
    const auto all = calc::PipeCatalog();
    // Strict comparison of neighbours also requires the catalogue to be ordered by growing inner
    // diameter.
    for (size_t i = 1; i < all.size(); ++i)
        EXPECT_LT(calc::SpecificLoss(50, all[i].Inner(), 0.5, calc::kHotWater),
            calc::SpecificLoss(50, all[i - 1].Inner(), 0.5, calc::kHotWater));
    EXPECT_LT(calc::SpecificLoss(10, 100, 0.5, calc::kHotWater), calc::SpecificLoss(20, 100, 0.5, calc::kHotWater));
    // A zero diameter must give exactly 0, not an infinite loss.
    EXPECT_EQ(calc::SpecificLoss(10, 0, 0.5, calc::kHotWater), 0);
}

} // namespace
