#pragma once
// The catalogue of pipes the recommended diameters are chosen from, and the rule of the choice:
// of the pipes whose specific head loss at the calculated flow lies within the user's limits
// (lower ≤ loss ≤ upper, mm/m), the one with the smallest bore. When no pipe lies within them
// (a flow so small that even the smallest pipe loses less than the lower limit, or so large
// that even the largest loses more than the upper one), the nearest end of the catalogue is
// taken: the smallest pipe whose loss stays at or below the upper limit, else the largest.

#include "FlowSolver.h"

#include <span>
#include <vector>

namespace calc {

struct TCatalogPipe
{
    int Id = 0; // "DId"
    double Nominal = 0; // mm, "DiamU"
    double Outer = 0; // mm, "DiamN"
    double Wall = 0; // mm, "Stenka"
    double Inner() const { return Outer - 2 * Wall; } // mm, "DiamV"
};

// The catalogue, by growing bore.
std::span<const TCatalogPipe> PipeCatalog();

// Specific head loss, mm/m, of a flow (t/h, either sign) through a pipe of that inner
// diameter (mm) and roughness (mm); 0 for no flow or no bore.
double SpecificLoss(double flow, double innerMm, double roughnessMm, const TWater& water);

// The recommended catalogue pipe for the flow by the rule above.
const TCatalogPipe& RecommendedPipe(double flow, double lower, double upper, double roughnessMm, const TWater& water);

// Every catalogue pipe whose specific loss at the flow lies between the two limits (in either
// order), by growing bore: the first is the recommended one. None for no flow.
std::vector<TCatalogPipe> PipesWithin(
    double flow, double limit0, double limit1, double roughnessMm, const TWater& water);

} // namespace calc
