// The recommended diameters: the catalogue pipes whose specific loss at a flow lies in a range.

#include "calc/PipeCatalogue.h"

#include <gtest/gtest.h>

namespace {

// Checks RecommendedPipes by recomputing the loss of each returned pipe from its DiamV, then looks
// one step down the SteelPipes list to show that no smaller neighbour would have fitted. DiamN
// must strictly grow, so two results sharing one DiamN fail.
TEST(PipeCatalogueTest, TheRangeKeepsThePipesWhoseLossLiesInItByDiameter)
{
    const struct
    {
        double Flow, From, To;
        size_t AtLeast;
    } cases[] = {{36, 0.5, 40, 2}, {300, 1, 10, 2}, {5, 40, 1, 1}, {-36, 0.5, 40, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Flow);
        // From and To go in as written, so 40 to 1 must act as 1 to 40; the checks below use the
        // sorted bounds.
        const std::vector<calc::TCataloguePipe> r = calc::RecommendedPipes(c.Flow, c.From, c.To, 0.5, calc::kHotWater);
        // A fatal check, as front() on an empty list is undefined.
        ASSERT_GE(r.size(), c.AtLeast);
        const double lo = std::min(c.From, c.To), hi = std::max(c.From, c.To);
        for (size_t i = 0; i < r.size(); ++i) {
            const double s = calc::SpecificLoss(c.Flow, r[i].DiamV(), 0.5, calc::kHotWater);
            EXPECT_GE(s, lo);
            EXPECT_LE(s, hi);
            if (i > 0)
                EXPECT_GT(r[i].DiamN, r[i - 1].DiamN);
        }
        // The next smaller catalogue pipe than the recommended one loses more than the range allows.
        const auto& all = calc::SteelPipes();
        // Finds the first result in the full list by DiamU; if it is the very first entry, nothing
        // is compared.
        for (size_t i = 1; i < all.size(); ++i)
            if (all[i].DiamU == r.front().DiamU)
                EXPECT_GT(calc::SpecificLoss(c.Flow, all[i - 1].DiamV(), 0.5, calc::kHotWater), hi);
    }
    EXPECT_TRUE(calc::RecommendedPipes(0, 0.5, 40, 0.5, calc::kHotWater).empty());
}

TEST(PipeCatalogueTest, SpecificLossFallsWithTheDiameterAndGrowsWithTheFlow)
{
    const auto& all = calc::SteelPipes();
    // Holds only while SteelPipes is ordered by strictly growing DiamV, so an entry added out of
    // order fails here.
    for (size_t i = 1; i < all.size(); ++i)
        EXPECT_LT(calc::SpecificLoss(50, all[i].DiamV(), 0.5, calc::kHotWater),
            calc::SpecificLoss(50, all[i - 1].DiamV(), 0.5, calc::kHotWater));
    EXPECT_LT(calc::SpecificLoss(10, 100, 0.5, calc::kHotWater), calc::SpecificLoss(20, 100, 0.5, calc::kHotWater));
    // Zero diameter is answered with exactly 0.
    EXPECT_EQ(calc::SpecificLoss(10, 0, 0.5, calc::kHotWater), 0);
}

} // namespace
