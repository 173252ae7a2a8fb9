#pragma once
// A cold-water network fed by one source at a fixed head: each consumer an outlet to the
// level of its building's top (ground plus height) that passes its design flow at 10 m and
// takes no more than that flow at a higher head (its taps throttle the rest). A pumping station
// on the way raises the head from the pipes that end at it (its suction) to those that start
// at it.

#include "CalcTypes.h"

#include <QHash>
#include <QSet>

#include <optional>

#include <vector>

namespace calc {

struct TWaterPipe
{
    int Id = 0;
    int Start = 0, End = 0;
    double Length = 0; // m
    double Diam = 0; // inner, mm
    double Rough = 1; // mm
};

struct TWaterConsumer
{
    int Id = 0; // the consumer
    int System = 0; // its cold-water system
    double Flow = 0; // design flow, t/h
    double Outlet = 0; // ground plus the building's height, m
    bool Shut = false; // its input is shut: it takes nothing
};

// A pumping station the network passes through: its pumps alike, in parallel or in series, each
// raising the head by Head less Sopr q² at its own flow q; or, with Rise set, a fixed rise.
struct TWaterStation
{
    int Id = 0;
    int Pumps = 1;
    bool Serial = false;
    double Head = 0; // m at no flow, per pump
    double Sopr = 0; // m per (t/h)², per pump
    std::optional<double> Rise; // m, whatever the flow
};

struct TWaterInput
{
    int Source = 0;
    int SourceType = 73;
    double Head = 0; // absolute, m
    std::vector<TWaterPipe> Pipes;
    std::vector<TWaterConsumer> Consumers;
    std::vector<TWaterStation> Stations;
    QHash<int, double> Geo;
    QSet<int> Closed; // valves shut
    double Tolerance = 0.001;
    int MaxIterations = 100;
};

// The head an outlet needs above its level to pass its design flow.
inline constexpr double kOutletHead = 10;

struct TWaterPipeResult
{
    int Id = 0;
    double Rashod = 0, Poteri = 0, NaporN = 0, NaporK = 0, GeoK = 0, Velocity = 0, Lambda = 0;
    bool Step = false;
};

struct TWaterConsumerResult
{
    int Id = 0;
    int System = 0;
    bool Fed = false;
    double PlanFlow = 0, Flow = 0; // t/h
    double Napor = 0; // absolute head at the inlet
    double Geo = 0;
};

struct TWaterNodeResult
{
    int Id = 0;
    double Geo = 0, Napor = 0; // a pumping station: the head it gives
};

struct TWaterResult : TRunResult
{
    std::vector<TWaterPipeResult> Pipes;
    std::vector<TWaterConsumerResult> Consumers;
    std::vector<TWaterNodeResult> Nodes;
    double Rashod = 0; // leaving the source, t/h
};

TWaterResult CalcWater(const TWaterInput& in, const TProgressFn& progress = {});

} // namespace calc
