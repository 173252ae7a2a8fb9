#include "FlowSolver.h"

#include <Eigen/SparseCholesky>
#include <Eigen/SparseCore>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

namespace calc {

double FrictionFactor(double reynolds, double relativeRoughness)
{
    if (reynolds <= 0)
        return 0;
    if (reynolds < 2300)
        return 64 / reynolds;
    return 0.11 * std::pow(relativeRoughness + 68 / reynolds, 0.25);
}

TLossAt LinkLoss(const TFlowLink& l, double flow, const TWater& w)
{
    TLossAt r;
    const double g = std::abs(flow);
    if (l.Kind == TFlowLink::Resistance) {
        r.Loss = l.S * flow * g;
        // A small floor keeps a link at rest from standing for an infinite conductance.
        r.Slope = 2 * l.S * std::max(g, 0.01);
        return r;
    }
    if (l.Kind == TFlowLink::Outlet) {
        if (g <= l.Cap) {
            r.Loss = l.S * flow * g;
            r.Slope = 2 * l.S * std::max(g, 0.01);
            return r;
        }
        const double loss = l.S * (l.Cap * l.Cap + kOutletSteepness * (g * g - l.Cap * l.Cap));
        r.Loss = flow < 0 ? -loss : loss;
        r.Slope = 2 * kOutletSteepness * l.S * g;
        return r;
    }
    if (l.Kind == TFlowLink::Pump) {
        // A rise of the head is a negative loss. The floor of the slope keeps a fixed rise (no
        // resistance) from standing for an infinite conductance; the settled flows do not
        // depend on it.
        r.Loss = l.S * flow * g - l.Head;
        r.Slope = std::max(2 * l.S * g, 1e-3);
        return r;
    }
    const double area = std::numbers::pi * l.Diameter * l.Diameter / 4;
    const double perFlow = 1000.0 / 3600.0 / w.Density / area; // m/s per t/h
    const double v = g * perFlow;
    const double re = v * l.Diameter / w.Viscosity;
    r.Velocity = v;
    // Laminar: the loss grows linearly with the flow, also at rest.
    const double laminarSlope = 32 * w.Viscosity * l.Length / (kGravity * l.Diameter * l.Diameter) * perFlow;
    if (re < 2300) {
        r.Lambda = re > 0 ? 64 / re : 0;
        r.Loss = laminarSlope * flow;
        r.Slope = laminarSlope;
        return r;
    }
    r.Lambda = FrictionFactor(re, l.Roughness / l.Diameter);
    const double loss = r.Lambda * l.Length / l.Diameter * v * v / (2 * kGravity);
    r.Loss = flow < 0 ? -loss : loss;
    r.Slope = std::max(2 * loss / g, laminarSlope);
    return r;
}

namespace {

int Find(std::vector<int>& parent, int i)
{
    while (parent[i] != i)
        i = parent[i] = parent[parent[i]];
    return i;
}

} // namespace

TFlowSolution SolveFlows(const TFlowProblem& p, const std::function<void(int, double)>& progress)
{
    const int nodes = static_cast<int>(p.Nodes.size());
    const int links = static_cast<int>(p.Links.size());
    TFlowSolution s;
    s.Flow.assign(links, 0.0);
    s.Loss.assign(links, 0.0);
    s.Velocity.assign(links, 0.0);
    s.Lambda.assign(links, 0.0);
    s.Head.assign(nodes, 0.0);
    s.Fed.assign(nodes, false);

    // Only the parts joined to a fixed head have a solution; the rest stands dry.
    std::vector<int> parent(nodes);
    std::iota(parent.begin(), parent.end(), 0);
    for (const TFlowLink& l : p.Links)
        parent[Find(parent, l.From)] = Find(parent, l.To);
    std::vector<bool> fedRoot(nodes, false);
    for (int i = 0; i < nodes; ++i)
        if (p.Nodes[i].Fixed)
            fedRoot[Find(parent, i)] = true;
    std::vector<int> unknown(nodes, -1); // the node's row in the system
    int rows = 0;
    for (int i = 0; i < nodes; ++i) {
        s.Fed[i] = fedRoot[Find(parent, i)];
        if (p.Nodes[i].Fixed)
            s.Head[i] = p.Nodes[i].Head;
        else if (s.Fed[i])
            unknown[i] = rows++;
    }
    std::vector<int> live;
    for (int i = 0; i < links; ++i)
        if (s.Fed[p.Links[i].From]) {
            live.push_back(i);
            s.Flow[i] = 1.0; // any start will do: each step is a Newton step
        }
    // A pipe without a bore or a length, or a resistance of nothing, conducts without limit:
    // its numbers are no numbers, and nothing settles.
    for (int i : live) {
        const TFlowLink& l = p.Links[i];
        bool bad = false;
        switch (l.Kind) {
        case TFlowLink::Pipe:
            bad = !(l.Diameter > 0) || !(l.Length > 0) || !std::isfinite(l.Roughness);
            break;
        case TFlowLink::Resistance:
            bad = !(l.S > 0) || !std::isfinite(l.S);
            break;
        case TFlowLink::Outlet:
            bad = !(l.S > 0) || !std::isfinite(l.S) || !(l.Cap > 0) || !std::isfinite(l.Cap);
            break;
        case TFlowLink::Pump:
            bad = !(l.S >= 0) || !std::isfinite(l.S) || !std::isfinite(l.Head);
            break;
        }
        if (bad) {
            s.BadLink = i;
            return s;
        }
    }

    // The matrix keeps one pattern over the steps: it is laid out and ordered once, and each
    // step only refills its values and factorizes again. Each link adds to the places of its
    // ends; a value sums its links in their order.
    struct TPlaces
    {
        int AA = -1, AB = -1, BB = -1, BA = -1;
    };
    std::vector<TPlaces> places(links);
    Eigen::SparseMatrix<double> m(rows, rows);
    {
        std::vector<Eigen::Triplet<double>> t;
        t.reserve(live.size() * 4);
        for (int i : live) {
            const int a = unknown[p.Links[i].From];
            const int b = unknown[p.Links[i].To];
            if (a >= 0)
                t.emplace_back(a, a, 0.0);
            if (a >= 0 && b >= 0) {
                t.emplace_back(a, b, 0.0);
                t.emplace_back(b, a, 0.0);
            }
            if (b >= 0)
                t.emplace_back(b, b, 0.0);
        }
        m.setFromTriplets(t.begin(), t.end());
        m.makeCompressed();
        const auto place = [&](int row, int col) {
            const int* inner = m.innerIndexPtr();
            const int* at = std::lower_bound(inner + m.outerIndexPtr()[col], inner + m.outerIndexPtr()[col + 1], row);
            return static_cast<int>(at - inner);
        };
        for (int i : live) {
            const int a = unknown[p.Links[i].From];
            const int b = unknown[p.Links[i].To];
            TPlaces& x = places[i];
            if (a >= 0)
                x.AA = place(a, a);
            if (b >= 0)
                x.BB = place(b, b);
            if (a >= 0 && b >= 0) {
                x.AB = place(a, b);
                x.BA = place(b, a);
            }
        }
    }
    Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>> solver;
    if (rows > 0)
        solver.analyzePattern(m);
    double* values = m.valuePtr();
    const Eigen::Index nonZeros = m.nonZeros();
    std::vector<double> g(links), c(links);
    Eigen::VectorXd rhs(rows), h(rows);
    double lastChange = 0; // of the step before the last
    for (int it = 1; it <= p.MaxIterations; ++it) {
        std::fill(values, values + nonZeros, 0.0);
        rhs.setZero();
        for (int i = 0; i < nodes; ++i)
            if (unknown[i] >= 0)
                rhs[unknown[i]] -= p.Nodes[i].Demand;
        for (int i : live) {
            const TFlowLink& l = p.Links[i];
            const TLossAt at = LinkLoss(l, s.Flow[i], p.Water);
            g[i] = 1 / at.Slope;
            c[i] = s.Flow[i] - g[i] * at.Loss;
            const int a = unknown[l.From];
            const int b = unknown[l.To];
            const TPlaces& x = places[i];
            // The flow of the link after the step: c + g (H_from - H_to).
            if (a >= 0) {
                values[x.AA] += g[i];
                rhs[a] -= c[i];
                if (b >= 0)
                    values[x.AB] -= g[i];
                else
                    rhs[a] += g[i] * s.Head[l.To];
            }
            if (b >= 0) {
                values[x.BB] += g[i];
                rhs[b] += c[i];
                if (a >= 0)
                    values[x.BA] -= g[i];
                else
                    rhs[b] += g[i] * s.Head[l.From];
            }
        }
        double change = 0;
        if (rows > 0) {
            solver.factorize(m);
            if (solver.info() != Eigen::Success)
                return s;
            h = solver.solve(rhs);
            for (int i = 0; i < nodes; ++i)
                if (unknown[i] >= 0)
                    s.Head[i] = h[unknown[i]];
        }
        // A pipe whose flow sits at the laminar limit may flip between the two laws from step to
        // step; once the steps stop shrinking they are taken by halves, so that the flip dies out.
        const double step = it > 10 && s.LastChange > 0 && lastChange > 0.5 * s.LastChange ? 0.5 : 1.0;
        for (int i : live) {
            const TFlowLink& l = p.Links[i];
            const double q = s.Flow[i] + step * (c[i] + g[i] * (s.Head[l.From] - s.Head[l.To]) - s.Flow[i]);
            // A value that is no number compares false with everything: the step's largest
            // change would pass it by, and the run would count as settled.
            if (!std::isfinite(q)) {
                s.BadLink = i;
                s.Iterations = it;
                return s;
            }
            change = std::max(change, std::abs(q - s.Flow[i]));
            s.Flow[i] = q;
        }
        s.Iterations = it;
        lastChange = s.LastChange;
        s.LastChange = change;
        if (progress)
            progress(it, change);
        if (change <= p.Tolerance) {
            s.Converged = true;
            break;
        }
    }
    for (int i : live) {
        const TLossAt at = LinkLoss(p.Links[i], s.Flow[i], p.Water);
        s.Loss[i] = at.Loss;
        s.Velocity[i] = at.Velocity;
        s.Lambda[i] = at.Lambda;
    }
    return s;
}

TFlowSolution SolveTelling(const TFlowProblem& p, const std::function<void(const QString&)>& detail)
{
    return SolveFlows(p, [&](int it, double change) {
        detail(QStringLiteral("Итерация %1: изменение расхода %2 т/ч").arg(it).arg(change, 0, 'g', 4));
    });
}

TCalcMessage NotConverged(const TFlowSolution& s, int source, int sourceType)
{
    return {QStringLiteral("Расчет не сошелся за %1 итераций: расход меняется на %2 т/ч")
                .arg(s.Iterations)
                .arg(s.LastChange, 0, 'f', 4),
        source, sourceType};
}

TCalcMessage NoFiniteFlow(int objId, int objType)
{
    return {objType == ObjKind::Pipe
            ? QStringLiteral("Расчет не сошелся: у участка нет диаметра или длины, его расход не определяется")
            : QStringLiteral("Расчет не сошелся: у системы нет сопротивления, ее расход не определяется"),
        objId, objType};
}

} // namespace calc
