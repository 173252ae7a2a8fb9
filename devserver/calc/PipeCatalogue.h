#pragma once
// The catalogue of standard steel pipes that recommended diameters are chosen from, and the rule
// that chooses them: the pipes whose specific head loss at a section's calculated flow lies
// within the user's range, listed by diameter, the smallest of them the recommended one.

#include "FlowSolver.h"

#include <vector>

namespace calc {

// One size of electric-welded steel pipe for heating and water networks: nominal bore, outer
// diameter and wall, in mm.
struct TCataloguePipe
{
    double DiamU = 0; // nominal bore
    double DiamN = 0; // outer
    double Stenka = 0; // wall
    double DiamV() const { return DiamN - 2 * Stenka; } // inner
};

// DN 25 to DN 1400, by diameter.
const std::vector<TCataloguePipe>& SteelPipes();

// Head loss in mm per m (m per km) at a flow in t/h through an inner diameter in mm with a
// wall roughness in mm; 0 for no flow.
double SpecificLoss(double flow, double innerMm, double roughnessMm, const TWater& water);

// The catalogue pipes whose specific loss at the flow lies between the two limits (in either
// order), by diameter; the first is the recommended one. None for no flow.
std::vector<TCataloguePipe> RecommendedPipes(
    double flow, double limit0, double limit1, double roughnessMm, const TWater& water);

} // namespace calc
