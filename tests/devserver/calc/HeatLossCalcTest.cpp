// The normative heat losses of a pipe: the table read between and beyond its rows, the water's
// density between its tabulated temperatures, the leakage and the heat it carries away.

#include "calc/HeatLoss.h"

#include <gtest/gtest.h>

#include <numbers>

namespace {

// Two diameters at two temperatures, kcal/(m·h).
const QList<calc::TNormLossRow> kTable = {{100, 50, 20}, {100, 70, 30}, {200, 50, 30}, {200, 70, 46}};

TEST(HeatLossCalcTest, TheTableIsReadBetweenAndBeyondItsRows)
{
    const struct
    {
        double Diam, Temp, Expected;
        const char* What;
    } cases[] = {
        {100, 50, 20, "a row itself"},
        {100, 60, 25, "between two temperatures"},
        {150, 60, 31.5, "between diameters and temperatures"},
        {100, 45, 17.5, "below the first temperature along the first two"},
        {200, 90, 62, "above the last temperature along the last two"},
        {100, 0, 0, "never below zero"},
        {50, 60, 25, "a diameter below the table takes the first"},
        {400, 50, 30, "a diameter above the table takes the last"},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(calc::NormSpecificLoss(kTable, c.Diam, c.Temp), c.Expected, 1e-9) << c.What;
    EXPECT_EQ(calc::NormSpecificLoss({}, 100, 60), 0) << "an empty table";
    EXPECT_NEAR(calc::NormSpecificLoss({{100, 65, 12}}, 300, 90), 12, 1e-9) << "one row";
}

TEST(HeatLossCalcTest, WaterDensityIsInterpolatedBetweenItsTemperatures)
{
    EXPECT_NEAR(calc::WaterDensity(130), 934.8, 1e-9);
    EXPECT_NEAR(calc::WaterDensity(150), 917.0, 1e-9);
    EXPECT_NEAR(calc::WaterDensity(145), (926.1 + 917.0) / 2, 1e-9);
    EXPECT_NEAR(calc::WaterDensity(135), (934.8 + 926.1) / 2, 1e-9);
    EXPECT_NEAR(calc::WaterDensity(200), 917.0, 1e-9) << "held at the last";
    EXPECT_NEAR(calc::WaterDensity(-5), 999.8, 1e-9) << "held at the first";
}

TEST(HeatLossCalcTest, APipeLosesItsNormTimesLengthAndItsLeakage)
{
    const calc::TPipeLoss l = calc::PipeLoss(kTable, {100, 100, 60, 1.2}, 5);
    EXPECT_NEAR(l.Norm, 2.5, 1e-12); // 25 kcal/(m·h) × 100 m = 2.5 Mcal/h
    EXPECT_NEAR(l.Ras, 3.0, 1e-12);
    const double volume = std::numbers::pi * 0.01 / 4 * 100;
    EXPECT_NEAR(l.Utech, 0.0025 * volume, 1e-12);
    EXPECT_NEAR(l.UtechT, 0.0025 * volume * 983.2 * 55 / 1000, 1e-12);
    // No head over the cold water: the leakage carries no heat away.
    const calc::TPipeLoss cold = calc::PipeLoss(kTable, {100, 100, 4, 1}, 5);
    EXPECT_EQ(cold.UtechT, 0);
    EXPECT_GT(cold.Utech, 0);
    EXPECT_EQ(calc::PipeLoss(kTable, {0, 100, 60, 1}, 5).Utech, 0) << "no diameter, no volume";
}

} // namespace
