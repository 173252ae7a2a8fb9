#pragma once
// Steady flow of water in a network of links between nodes: fixed heads at some nodes,
// demands at the others. Solved by the global gradient method (Newton on flows and heads,
// the heads from one sparse symmetric system per step).

#include "CalcTypes.h"

#include <QHash>
#include <QString>

#include <functional>

#include <vector>

namespace calc {

inline constexpr double kGravity = 9.81;

struct TWater
{
    double Density = 975; // kg/m³
    double Viscosity = 0.3e-6; // m²/s
};
inline constexpr TWater kHotWater {975, 0.3e-6};
inline constexpr TWater kColdWater {1000, 1.31e-6};

// Darcy friction factor: 64/Re below Re 2300, else Altshul 0.11 (ε/D + 68/Re)^0.25.
double FrictionFactor(double reynolds, double relativeRoughness);

struct TFlowNode
{
    bool Fixed = false;
    double Head = 0; // m, of a fixed node
    double Demand = 0; // t/h leaving the network here (negative: entering)
};

struct TFlowLink
{
    // Pipe: Darcy-Weisbach. Resistance: S q|q|. Outlet: a tap that draws up to Cap t/h, S q|q|
    // up to it, the head beyond it throttled off (the loss rises kOutletSteepness times as fast
    // past Cap). Pump: raises the head by Head less S q|q| (Head at no flow, S its resistance;
    // S 0 a fixed rise).
    enum TKind { Pipe, Resistance, Outlet, Pump };
    int From = 0;
    int To = 0;
    TKind Kind = Pipe;
    double Length = 0; // m
    double Diameter = 0; // m
    double Roughness = 0; // m
    double S = 0; // Resistance, Outlet, Pump: head loss m per (t/h)²
    double Cap = 0; // Outlet: the flow it draws at most, t/h
    double Head = 0; // Pump: the rise at no flow, m
};

// How much faster an outlet's loss rises past the flow it draws at most: 30 m of head beyond
// what it needs add some 0.15 % to its flow.
inline constexpr double kOutletSteepness = 1000;

struct TFlowProblem
{
    std::vector<TFlowNode> Nodes;
    std::vector<TFlowLink> Links;
    TWater Water = kHotWater;
    double Tolerance = 0.001; // t/h: the largest change of a flow that counts as still
    int MaxIterations = 100;
};

// A pipe from one node to another: length in m, inner diameter and roughness in mm.
inline TFlowLink PipeLink(int from, int to, double length, double diameterMm, double roughnessMm)
{
    TFlowLink l;
    l.From = from;
    l.To = to;
    l.Length = length;
    l.Diameter = diameterMm / 1000;
    l.Roughness = roughnessMm / 1000;
    return l;
}

// The nodes of a problem by a key of the caller's: a key seen for the first time gets a new
// free node.
template <class TKey> class TNodeIndex
{
public:
    explicit TNodeIndex(TFlowProblem& p) : fProblem(p) {}
    int operator()(const TKey& key)
    {
        const auto it = fIndex.constFind(key);
        if (it != fIndex.cend())
            return *it;
        const int n = static_cast<int>(fProblem.Nodes.size());
        fIndex.insert(key, n);
        fProblem.Nodes.push_back({});
        return n;
    }
    // Every key with its node.
    const QHash<TKey, int>& Nodes() const { return fIndex; }

private:
    TFlowProblem& fProblem;
    QHash<TKey, int> fIndex;
};

struct TFlowSolution
{
    bool Converged = false;
    int Iterations = 0;
    double LastChange = 0; // t/h
    std::vector<double> Flow; // t/h, positive From→To
    std::vector<double> Loss; // m, head at From less head at To
    std::vector<double> Velocity; // m/s (pipes)
    std::vector<double> Lambda; // friction factor (pipes)
    std::vector<double> Head; // m
    std::vector<bool> Fed; // the node is joined to a fixed head (else head 0, links dry)
    // The first link whose flow or head has no finite value (a pipe 0 mm wide or 0 m long, a
    // resistance of 0), which keeps the whole network from settling; -1 for none.
    int BadLink = -1;
};

// Head loss of a link at a flow, in the flow's sign, with its slope d(loss)/d(flow).
struct TLossAt
{
    double Loss = 0;
    double Slope = 0;
    double Velocity = 0;
    double Lambda = 0;
};
TLossAt LinkLoss(const TFlowLink& l, double flow, const TWater& w);

// progress(iteration, largest flow change of it) after every step.
TFlowSolution SolveFlows(const TFlowProblem& p, const std::function<void(int, double)>& progress = {});
// The same, each step told to detail as "Итерация N: изменение расхода X т/ч".
TFlowSolution SolveTelling(const TFlowProblem& p, const std::function<void(const QString&)>& detail);
// The warning of a run that did not settle, about its source.
TCalcMessage NotConverged(const TFlowSolution& s, int source, int sourceType);
// The warning of a run that could not settle for its link s.BadLink, about the object of
// that link (a pipe, a consumer's system).
TCalcMessage NoFiniteFlow(int objId, int objType);

} // namespace calc
