/*
 * Sizes the devices that burn off surplus head at a consumer's input. SizeThrottles leads: it
 * spends the head in a fixed order, first the back-pressure washer, then the elevator nozzle, then
 * the washers, and each step sees only what the previous one left. The orifice law turns each
 * share of head into a bore.
 */
#include "Throttle.h"

#include <algorithm>
#include <cmath>

namespace calc {

namespace {

constexpr int kMostWashers = 10;
constexpr double kChambers[] = {15, 20, 25, 30, 35, 47, 59};

} // namespace

double OrificeDiameter(double flow, double head)
{
    if (!(flow > 0) || !(head > 0))
        return 0;
    // At 4 t/h and 1 m this gives 10·⁴√16 = 20 mm; OrificeResistance(20) is 1/16, which at 4 t/h
    // gives back 1 m.
    return 10 * std::pow(flow * flow / head, 0.25);
}

double OrificeResistance(double diam)
{
    return diam > 0 ? std::pow(10 / diam, 4) : 0;
}

TWashers SizeWashers(double flow, double head, const TThrottleLimits& limits)
{
    if (!(flow > 0) || !(head > 0))
        return {};
    // 60 m at 25 m each needs 3 washers. The small subtraction keeps rounding noise in an exact
    // multiple from adding another.
    int n = limits.MaxNapor > 0 ? std::max(1, int(std::ceil(head / limits.MaxNapor - 1e-9))) : 1;
    // More washers in series each take less head and so are wider.
    while (n < kMostWashers && OrificeDiameter(flow, head / n) < limits.MinShaiba)
        ++n;
    return {n, std::max(limits.MinShaiba, OrificeDiameter(flow, head / n)), head};
}

double MixingCoefficient(double t1, double t3, double t2)
{
    if (!(t1 > t3) || !(t3 > t2))
        return 0;
    // Water at 150, 95 and 70 °C gives 55 / 25 = 2.2.
    return (t1 - t3) / (t3 - t2);
}

double ElevatorChamber(double flow, double u, double systemHead)
{
    if (!(flow > 0) || !(systemHead > 0))
        return 0;
    const double mixed = flow * (1 + std::max(0.0, u));
    return 8.5 * std::pow(mixed * mixed / systemHead, 0.25);
}

int ElevatorNumber(double chamber)
{
    if (!(chamber > 0))
        return 0;
    for (int i = 0; i < 7; ++i)
        if (kChambers[i] >= chamber)
            return i + 1;
    // A chamber wider than 59 mm still gets the largest number.
    return 7;
}

TThrottleDevices SizeThrottles(const TThrottleCase& c, const TThrottleLimits& limits)
{
    TThrottleDevices d;
    double available = std::max(0.0, c.Available);
    const double spare = available - c.Required;
    const double lacking = c.Height + kFillReserve - c.ReturnHead;
    if (c.Flow > 0 && lacking > 0 && spare > 0) {
        // With 60 m available, 10 required, a 20 m building and 15 m on the return, 10 m is
        // lacking and goes here; of the 40 m surplus then left, a 25 m limit gives the nozzle 25
        // and the washers 15.
        d.NaporPodpor = std::min(lacking, spare);
        d.DiamPodpor = std::max(limits.MinShaiba, OrificeDiameter(c.Flow, d.NaporPodpor));
        available -= d.NaporPodpor;
    }
    d.NaVvode = available;
    double surplus = std::max(0.0, available - c.Required);
    if (c.Elevator) {
        d.KoefSm = MixingCoefficient(c.T1, c.T3, c.T2);
        d.DiamKam = ElevatorChamber(c.Flow, d.KoefSm, c.Required);
        d.NumElev = ElevatorNumber(d.DiamKam);
        // A MaxNapor of 0 leaves no nozzle, whereas SizeWashers reads it as no limit per washer.
        d.NaporSoplo = std::min(surplus, std::max(0.0, limits.MaxNapor));
        if (d.NaporSoplo > 0)
            d.Soplo = std::max(limits.MinSoplo, OrificeDiameter(c.Flow, d.NaporSoplo));
        surplus -= d.NaporSoplo;
    }
    const TWashers w = SizeWashers(c.Flow, surplus, limits);
    d.Kol = w.Count;
    d.Diam = w.Diam;
    d.NaporSh = w.Head;
    return d;
}

} // namespace calc
