/*
 * Works out the friction loss of a flow in a round pipe and searches a constant table of steel
 * sizes for those whose loss fits given limits. Both searches run SpecificLoss on each size in
 * turn. They rely on the table's growing bore, so the first match is the smallest.
 */
#include "PipeCatalog.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace calc {

namespace {

// Steel pipes of district heating and water networks: nominal, outer diameter and wall, mm.
constexpr std::array<TCatalogPipe, 20> kCatalog = {{
    {1, 25, 32, 2.5},
    {2, 32, 38, 2.5},
    {3, 40, 45, 2.5},
    {4, 50, 57, 3.0},
    {5, 65, 76, 3.0},
    {6, 80, 89, 3.5},
    {7, 100, 108, 4.0},
    {8, 125, 133, 4.0},
    {9, 150, 159, 4.5},
    {10, 200, 219, 6.0},
    {11, 250, 273, 7.0},
    {12, 300, 325, 7.0},
    {13, 350, 377, 9.0},
    {14, 400, 426, 9.0},
    {15, 450, 480, 7.0},
    {16, 500, 530, 8.0},
    {17, 600, 630, 8.0},
    {18, 700, 720, 8.0},
    {19, 800, 820, 9.0},
    {20, 1000, 1020, 11.0},
}};

} // namespace

std::span<const TCatalogPipe> PipeCatalog()
{
    return kCatalog;
}

double SpecificLoss(double flow, double innerMm, double roughnessMm, const TWater& water)
{
    const double d = innerMm / 1000;
    if (flow == 0 || d <= 0)
        return 0;
    // Flow in t/h becomes volume: 36 t/h at 1000 kg/m³ is 0.01 m³/s. The sign is dropped, so
    // reversed flow loses the same.
    const double q = std::abs(flow) * 1000 / water.Density / 3600; // m³/s
    const double area = std::numbers::pi * d * d / 4;
    const double v = q / area;
    const double re = v * d / water.Viscosity;
    const double lambda = FrictionFactor(re, roughnessMm / innerMm);
    // Darcy-Weisbach gives metres of head per metre of pipe; the last factor of 1000 turns that
    // into mm/m.
    return lambda / d * v * v / (2 * kGravity) * 1000;
}

const TCatalogPipe& RecommendedPipe(double flow, double lower, double upper, double roughnessMm, const TWater& water)
{
    const TCatalogPipe* atOrBelowUpper = nullptr;
    for (const TCatalogPipe& p : kCatalog) {
        const double loss = SpecificLoss(flow, p.Inner(), roughnessMm, water);
        if (loss >= lower && loss <= upper)
            return p;
        // Kept for when the loss jumps over the band, from above upper at one size to below lower
        // at the next.
        if (loss <= upper && !atOrBelowUpper)
            atOrBelowUpper = &p;
    }
    return atOrBelowUpper ? *atOrBelowUpper : kCatalog.back();
}

std::vector<TCatalogPipe> PipesWithin(
    double flow, double limit0, double limit1, double roughnessMm, const TWater& water)
{
    std::vector<TCatalogPipe> r;
    // Without this the zero loss would match every size whenever the range includes 0.
    if (flow == 0)
        return r;
    const double lo = std::min(limit0, limit1), hi = std::max(limit0, limit1);
    for (const TCatalogPipe& p : kCatalog) {
        const double loss = SpecificLoss(flow, p.Inner(), roughnessMm, water);
        if (loss >= lo && loss <= hi)
            r.push_back(p);
    }
    return r;
}

} // namespace calc
