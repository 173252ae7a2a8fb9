// The throttle devices of an adjustment run against figures worked out by hand: the orifice law
// d = 10·⁴√(G²/ΔH), washers in series under the largest head one may take, the elevator's mixing
// coefficient and its chamber, the back-pressure washer.

#include "calc/Throttle.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace calc;

TEST(Throttle, TheOrificeLawSizesWashersInSeriesUnderTheLargestHead)
{
    // 10·⁴√(12.5²/20) = 10·⁴√7.8125 = 16.7185…
    EXPECT_NEAR(OrificeDiameter(12.5, 20), 16.7185, 1e-4);
    EXPECT_EQ(OrificeDiameter(0, 20), 0);
    EXPECT_EQ(OrificeDiameter(12.5, 0), 0);

    const TThrottleLimits limits {25, 3, 3};
    struct
    {
        double Flow, Head;
        int Count;
        double Diam;
    } cases[] = {
        {12.5, 20, 1, 16.7185}, // one washer: 20 m is under 25
        {12.5, 60, 3, 16.7185}, // three of 20 m each
        {12.5, 25, 1, 10 * std::pow(12.5 * 12.5 / 25, 0.25)}, // exactly the largest head
        {12.5, 0, 0, 0}, // nothing to take off
        {0, 20, 0, 0}, // no flow
        // 0.05 t/h over 20 m would need a 1.06 mm bore: more washers, each wider, until none is
        // below the smallest; ten at most, then the smallest washer.
        {0.05, 20, 10, 3},
        // 0.5 t/h over 20 m: 3.34 mm, above the smallest.
        {0.5, 20, 1, 10 * std::pow(0.25 / 20, 0.25)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Flow << " t/h, " << c.Head << " m");
        const TWashers w = SizeWashers(c.Flow, c.Head, limits);
        EXPECT_EQ(w.Count, c.Count);
        EXPECT_NEAR(w.Diam, c.Diam, 1e-3);
        EXPECT_NEAR(w.Head, c.Count ? c.Head : 0, 1e-9);
    }
    // Where one washer would be narrower than the smallest, more share the head and each is
    // wider: 0.3 t/h over 20 m needs 2.59 mm in one, 3.08 mm in each of two.
    const TWashers two = SizeWashers(0.3, 20, limits);
    EXPECT_EQ(two.Count, 2);
    EXPECT_NEAR(two.Diam, 10 * std::pow(0.09 / 10, 0.25), 1e-9);
    EXPECT_GE(two.Diam, limits.MinShaiba);
}

TEST(Throttle, AnElevatorMixesTakesItsNozzleHeadAndLeavesTheSystemWhatItNeeds)
{
    // 150/95/70: u = 55/25 = 2.2.
    EXPECT_DOUBLE_EQ(MixingCoefficient(150, 95, 70), 2.2);
    EXPECT_EQ(MixingCoefficient(95, 95, 70), 0);
    EXPECT_EQ(MixingCoefficient(150, 60, 70), 0);
    // 8.5·⁴√((5·3.2)²/1.5) = 8.5·⁴√170.67 = 30.73 mm: elevator No 5 (35 mm).
    EXPECT_NEAR(ElevatorChamber(5, 2.2, 1.5), 8.5 * std::pow(256 / 1.5, 0.25), 1e-9);
    EXPECT_EQ(ElevatorNumber(30.73), 5);
    EXPECT_EQ(ElevatorNumber(15), 1);
    EXPECT_EQ(ElevatorNumber(80), 7);
    EXPECT_EQ(ElevatorNumber(0), 0);

    const TThrottleLimits limits {25, 3, 3};
    TThrottleCase c;
    c.Flow = 5;
    c.Available = 60;
    c.Required = 15;
    c.Elevator = true;
    c.ReturnHead = 40;
    c.Height = 20; // the return keeps the building filled: no back-pressure washer
    const TThrottleDevices d = SizeThrottles(c, limits);
    EXPECT_EQ(d.NaporPodpor, 0);
    EXPECT_EQ(d.DiamPodpor, 0);
    EXPECT_EQ(d.NaVvode, 60);
    EXPECT_DOUBLE_EQ(d.KoefSm, 2.2);
    EXPECT_EQ(d.NaporSoplo, 25); // the nozzle takes the most it may
    EXPECT_NEAR(d.Soplo, OrificeDiameter(5, 25), 1e-9);
    EXPECT_EQ(d.Kol, 1); // and a washer the other 20 m
    EXPECT_NEAR(d.Diam, OrificeDiameter(5, 20), 1e-9);
    EXPECT_NEAR(d.NaVvode - d.NaporSoplo - d.NaporSh, c.Required, 1e-9);
    EXPECT_EQ(d.NumElev, ElevatorNumber(d.DiamKam));

    // A direct connection: no elevator (a negative coefficient), washers for the whole surplus.
    c.Elevator = false;
    const TThrottleDevices direct = SizeThrottles(c, limits);
    EXPECT_LT(direct.KoefSm, 0);
    EXPECT_EQ(direct.Soplo, 0);
    EXPECT_EQ(direct.Kol, 2);
    EXPECT_NEAR(direct.NaporSh, 45, 1e-9);

    // A return line 8 m over the ground under a 12 m building lacks 9 m with the reserve: the
    // back-pressure washer takes them, and the input keeps the rest.
    c.ReturnHead = 8;
    c.Height = 12;
    const TThrottleDevices podpor = SizeThrottles(c, limits);
    EXPECT_NEAR(podpor.NaporPodpor, 9, 1e-9);
    EXPECT_NEAR(podpor.DiamPodpor, OrificeDiameter(5, 9), 1e-9);
    EXPECT_NEAR(podpor.NaVvode, 51, 1e-9);
    EXPECT_NEAR(podpor.NaVvode - podpor.NaporSh, c.Required, 1e-9);

    // Less head than the system needs: nothing to take off, nothing sized.
    c.Available = 10;
    const TThrottleDevices poor = SizeThrottles(c, limits);
    EXPECT_EQ(poor.NaporPodpor, 0);
    EXPECT_EQ(poor.Kol, 0);
    EXPECT_EQ(poor.NaporSh, 0);
}

} // namespace
