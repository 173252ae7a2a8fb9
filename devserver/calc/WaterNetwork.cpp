/*
 * Turns a water supply network into a flow problem, solves it and reads the heads and flows back
 * per pipe, consumer and object. Links are added in a strict order: pipes, then consumer outlets,
 * then pumps. The error messages and the result loops find their links by that position alone, so
 * changing the order or a skip condition means changing both sides. If the solver does not
 * converge, the result holds a message and no rows.
 */
#include "WaterNetwork.h"

#include "FlowSolver.h"

#include <QMap>

#include <cmath>

namespace calc {

TWaterResult CalcWater(const TWaterInput& in, const TProgressFn& progress)
{
    TWaterResult r;
    const auto say = [&](const QString& detail) {
        if (progress)
            progress(QStringLiteral("Расчет водопроводной сети"), detail);
    };
    say(QStringLiteral("Подготовка данных"));
    TFlowProblem p;
    p.Water = kColdWater;
    p.Tolerance = in.Tolerance;
    p.MaxIterations = in.MaxIterations;
    // (object, pipe at a shut valve or 0) -> node; a pumping station's suction is (station, -1).
    TNodeIndex<QPair<int, int>> index(p);
    QHash<int, const TWaterStation*> raising;
    // The source is left out because its head is already fixed. A station with neither a set rise
    // nor working pumps stays an ordinary node that water passes freely.
    for (const TWaterStation& st : in.Stations)
        if (st.Id != in.Source && (st.Rise || (st.Pumps > 0 && st.Head > 0)))
            raising.insert(st.Id, &st);
    // A shut object gets a separate node for each pipe, so nothing flows across it: pipes 3 and 4
    // at shut valve 7 end at (7, 3) and (7, 4).
    const auto node = [&](int object, int pipe) { return index({object, in.Closed.contains(object) ? pipe : 0}); };
    const int src = node(in.Source, 0);
    p.Nodes[src].Fixed = true;
    p.Nodes[src].Head = in.Head;
    for (const TWaterPipe& pipe : in.Pipes) {
        const int from = node(pipe.Start, pipe.Id);
        // Pipes ending at a raising station join its suction and those starting there leave from
        // its pressure side, so the pump link is the way between them.
        const int to = raising.contains(pipe.End) ? index({pipe.End, -1}) : node(pipe.End, pipe.Id);
        p.Links.push_back(PipeLink(from, to, pipe.Length, pipe.Diam, pipe.Rough));
    }
    const size_t pipes = in.Pipes.size();
    std::vector<int> outlets; // the consumer of each outlet link
    for (const TWaterConsumer& c : in.Consumers) {
        if (c.Flow <= 0 || c.Shut)
            continue;
        // The number must be taken and the node added before node() below, which may append a node
        // of its own.
        const int outlet = static_cast<int>(p.Nodes.size());
        p.Nodes.push_back({true, c.Outlet, 0});
        TFlowLink l;
        l.Kind = TFlowLink::Outlet;
        l.From = node(c.Id, 0);
        l.To = outlet;
        // Chosen so that the planned flow loses exactly kOutletHead: for 2 t/h, S is kOutletHead /
        // 4.
        l.S = kOutletHead / (c.Flow * c.Flow);
        l.Cap = c.Flow;
        p.Links.push_back(l);
        outlets.push_back(c.Id);
    }
    // Each station in the order given, so that the same input numbers its links alike.
    for (const TWaterStation& st : in.Stations) {
        if (!raising.contains(st.Id))
            continue;
        TFlowLink l;
        l.Kind = TFlowLink::Pump;
        l.From = index({st.Id, -1});
        l.To = index({st.Id, 0});
        // A stated rise takes precedence over the pump figures.
        if (st.Rise) {
            l.Head = *st.Rise;
        } else {
            // n alike in parallel share the flow, in series add their rises.
            const double n = st.Pumps;
            // Two pumps of head 30 and resistance 0.4 give 60 and 0.8 in series, 30 and 0.1 in
            // parallel.
            l.Head = st.Serial ? n * st.Head : st.Head;
            l.S = st.Serial ? n * st.Sopr : st.Sopr / (n * n);
        }
        p.Links.push_back(l);
    }

    const TFlowSolution sol = SolveTelling(p, say);
    r.Converged = sol.Converged;
    r.Iterations = sol.Iterations;
    if (!sol.Converged) {
        // The position of the bad link tells its owner; a pump link, or no bad link, is reported
        // at the source.
        if (sol.BadLink >= 0 && size_t(sol.BadLink) < pipes) {
            r.Messages.append(NoFiniteFlow(in.Pipes[size_t(sol.BadLink)].Id, ObjKind::Pipe));
        } else if (sol.BadLink >= 0 && size_t(sol.BadLink) < pipes + outlets.size()) {
            r.Messages.append(NoFiniteFlow(outlets[size_t(sol.BadLink) - pipes], ObjKind::Consumer));
        } else {
            r.Messages.append(NotConverged(sol, in.Source, in.SourceType));
        }
        return r;
    }
    for (size_t i = 0; i < pipes; ++i) {
        const TWaterPipe& pipe = in.Pipes[i];
        const TFlowLink& l = p.Links[i];
        TWaterPipeResult x {pipe.Id, sol.Flow[i], sol.Loss[i], sol.Head[l.From], sol.Head[l.To], in.Geo.value(pipe.End),
            sol.Velocity[i], sol.Lambda[i], in.Closed.contains(pipe.Start) || in.Closed.contains(pipe.End)};
        r.Pipes.push_back(x);
        if (l.From == src)
            r.Rashod += sol.Flow[i];
    }
    size_t link = pipes;
    for (const TWaterConsumer& c : in.Consumers) {
        TWaterConsumerResult x;
        x.Id = c.Id;
        x.System = c.System;
        x.PlanFlow = c.Flow;
        x.Geo = in.Geo.value(c.Id);
        // Looked up with a default rather than through index(), which would add a node the
        // solution has no head for.
        const int at = index.Nodes().value({c.Id, 0}, -1);
        x.Napor = at >= 0 ? sol.Head[at] : 0;
        x.Fed = at >= 0 && sol.Fed[at];
        // Must match the condition under which outlet links were made; otherwise link slips and
        // later consumers get each other's flows.
        if (c.Flow > 0 && !c.Shut) {
            x.Flow = sol.Flow[link++];
            // The margin is half the last digit printed, so a shortfall too small to show raises
            // no message.
            if (x.Fed && x.Napor < c.Outlet + kOutletHead - 0.005)
                r.Messages.append({QStringLiteral("Недостаточный напор на вводе: %1 м при требуемых %2 м")
                                       .arg(x.Napor, 0, 'f', 2)
                                       .arg(c.Outlet + kOutletHead, 0, 'f', 2),
                    c.Id, ObjKind::Consumer});
        }
        r.Consumers.push_back(x);
    }
    // A valve shut at an object shows the side it holds: the highest head among the pipe ends
    // the source still feeds (the lowest pipe id among equals), none when it feeds none.
    QMap<int, TWaterNodeResult> objects;
    QHash<int, int> pickedPipe;
    for (auto it = index.Nodes().cbegin(); it != index.Nodes().cend(); ++it) {
        const auto [object, pipe] = it.key();
        const bool known = objects.contains(object);
        TWaterNodeResult& o = objects[object];
        if (!known)
            o = {object, in.Geo.value(object), 0};
        if (pipe < 0)
            continue; // a station's suction: the station shows the head it gives
        if (pipe == 0) {
            o.Napor = sol.Head[*it];
            continue;
        }
        if (!sol.Fed[*it])
            continue;
        const auto was = pickedPipe.constFind(object);
        // The tie-break by pipe id makes the choice independent of the order in which the nodes
        // are visited.
        if (was == pickedPipe.cend() || sol.Head[*it] > o.Napor || (sol.Head[*it] == o.Napor && pipe < *was)) {
            o.Napor = sol.Head[*it];
            pickedPipe.insert(object, pipe);
        }
    }
    // QMap iterates by key, so the nodes come out by growing object id.
    for (const TWaterNodeResult& o : std::as_const(objects))
        r.Nodes.push_back(o);
    say(QStringLiteral("Расчет завершен"));
    return r;
}

} // namespace calc
