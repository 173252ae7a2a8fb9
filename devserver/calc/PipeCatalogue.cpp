/*
 * Lists steel pipe sizes by growing bore and picks those whose head loss at a flow lies in a
 * range, taking the loss from the flow solver's own link formula.
 */
#include "PipeCatalogue.h"

#include <algorithm>
#include <cmath>

namespace calc {

const std::vector<TCataloguePipe>& SteelPipes()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<TCataloguePipe> pipes = {{25, 32, 3.0}, {32, 38, 3.0}, {40, 45, 3.0}, {50, 57, 3.5},
        {65, 76, 3.5}, {80, 89, 4.0}, {100, 108, 4.0}, {125, 133, 4.0}, {150, 159, 4.5}, {200, 219, 6.0},
        {250, 273, 7.0}, {300, 325, 8.0}, {350, 377, 9.0}, {400, 426, 9.0}, {500, 530, 8.0}, {600, 630, 9.0},
        {700, 720, 10.0}, {800, 820, 11.0}, {900, 920, 11.0}, {1000, 1020, 12.0}, {1200, 1220, 14.0},
        {1400, 1420, 16.0}};
    return pipes;
}

double SpecificLoss(double flow, double innerMm, double roughnessMm, const TWater& water)
{
    if (flow == 0 || innerMm <= 0)
        return 0;
    constexpr double kKm = 1000;
    // Loss over a 1000 m link in metres equals mm per m, so no conversion follows. Nodes 0 and 1
    // only fill the link's ends.
    return std::abs(LinkLoss(PipeLink(0, 1, kKm, innerMm, roughnessMm), std::abs(flow), water).Loss);
}

std::vector<TCataloguePipe> RecommendedPipes(
    double flow, double limit0, double limit1, double roughnessMm, const TWater& water)
{
    std::vector<TCataloguePipe> r;
    if (flow == 0)
        return r;
    const double lo = std::min(limit0, limit1), hi = std::max(limit0, limit1);
    for (const TCataloguePipe& p : SteelPipes()) {
        const double s = SpecificLoss(flow, p.DiamV(), roughnessMm, water);
        if (s >= lo && s <= hi)
            r.push_back(p);
    }
    return r;
}

} // namespace calc
