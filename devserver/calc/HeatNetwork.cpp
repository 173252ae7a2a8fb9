/*
 * Works out the steady state of a two-line heat network. Each system's plan flow comes from the
 * temperature schedule, the flow solver then finds flows and heads, and temperatures are carried
 * out along the supply, through the systems and back along the return. The stages must run in this
 * order, as each uses the one before. They share index rules: pipe i owns links 2i (supply) and
 * 2i+1 (return), and system i keeps its place in the input, the results and the helper vectors. If
 * the flows do not settle, the run ends before any temperature is worked out.
 */
#include "HeatNetwork.h"

#include "FlowSolver.h"

#include <QMap>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace calc {

// A finite value of zero or less counts as not stated: 0 with connection 0 gives 15 m, and -2 with
// connection 1 gives 5 m. NaN fails the first test but is caught by the second and returned as it
// is.
double RequiredHead(double stated, int connection)
{
    constexpr double kElevatorHead = 15; // m an elevator needs when its system states none
    constexpr double kDirectHead = 5;
    // A stated value that is no finite number is kept for the input check to name: −∞ is no
    // "not stated".
    return stated > 0 || !std::isfinite(stated) ? stated : connection == 0 ? kElevatorHead : kDirectHead;
}

// The answer steers both the plan (load scaled by Share, return at T2) and the later actual load,
// which reacts weakly to flow for these types.
bool FollowsOutdoor(int sysType)
{
    return sysType == SysKind::DependentHeating || sysType == SysKind::IndependentHeating ||
        sysType == SysKind::VentilationLow || sysType == SysKind::VentilationHigh;
}

// These types carry two loads that are planned and evaluated separately. They are not among the
// types of FollowsOutdoor, so their halves are told explicitly which one is heating.
bool IsCombined(int sysType)
{
    return sysType == SysKind::SerialHotWaterAndHeating || sysType == SysKind::PreHotWaterAndHeating;
}

// The part of the design load needed at an outdoor temperature. With indoor 20, Tnvoz -30 and
// outdoor -5 it is 25 / 50 = 0.5. It is 0 once it is as warm outside as inside, and it passes 1
// below Tnvoz.
double TSchedule::Share(double outdoor, double indoor) const
{
    if (indoor <= Tnvoz)
        return 1;
    return std::max(0.0, (indoor - outdoor) / (indoor - Tnvoz));
}

// A straight line from Tvvoz at no load to T1 at full load, then cut. With T1 150, Tvvoz 20 and a
// share of 0.5 it gives 85. A cut of 0 is off, and HighCut comes last, so it wins if the two
// cross.
double TSchedule::Supply(double outdoor) const
{
    double t = Tvvoz + (T1 - Tvvoz) * Share(outdoor, Tvvoz);
    if (LowCut > 0)
        t = std::max(t, LowCut);
    if (HighCut > 0)
        t = std::min(t, HighCut);
    return t;
}

namespace {

constexpr double kDry = 1e-9; // t/h: a flow below carries no heat

// A node: an object on one line (0 supply, 1 return); a pipe end at a shut line has its own.
struct TNodeKey
{
    int Object = 0;
    int Line = 0;
    // 0 stands for the object's shared node, so pipe ids must differ from 0.
    int Pipe = 0;
    bool operator==(const TNodeKey&) const = default;
};
// Lets TNodeIndex use the key in its QHash. It must cover no field that operator== ignores, or
// equal keys could get two nodes.
size_t qHash(const TNodeKey& k, size_t seed = 0)
{
    return qHashMulti(seed, k.Object, k.Line, k.Pipe);
}

// A link turned to run with its water, so that Propagate need not deal with negative flows.
struct TDirected
{
    int From = 0, To = 0;
    double Flow = 0; // t/h, positive
    double Length = 0, Diameter = 0; // m
    int Index = 0; // the caller's link
    double LossKoef = 0; // W/(m·K); 0: the normative figure of the diameter
};

// Temperatures along the flow: water entering at nodes (flow, temperature) and mixing where
// streams meet; cooling towards the soil along each link when asked. The temperature at the
// end of each link by its Index in ends.
std::vector<double> Propagate(int nodes, const std::vector<TDirected>& links, const std::vector<double>& inFlow,
    const std::vector<double>& inTemp, bool cool, double soil, std::vector<double>& ends)
{
    std::vector<std::vector<int>> out(nodes);
    // Counts the incoming links still to deliver their water. A node is handled only when this
    // reaches 0, because its mixed temperature is not known earlier. Nodes on a ring of flow would
    // never get there.
    std::vector<int> pending(nodes, 0);
    for (int i = 0; i < static_cast<int>(links.size()); ++i) {
        out[links[i].From].push_back(i);
        ++pending[links[i].To];
    }
    std::vector<double> heat(nodes, 0.0), mass(nodes, 0.0), temp(nodes, soil);
    for (int i = 0; i < nodes; ++i) {
        // Heat is kept as flow times temperature, so streams simply add up: 10 t/h at 90 and 30
        // t/h at 70 give 3000 / 40 = 75 °C.
        heat[i] = inFlow[i] * inTemp[i];
        mass[i] = inFlow[i];
    }
    std::vector<int> queue;
    for (int i = 0; i < nodes; ++i)
        if (pending[i] == 0)
            queue.push_back(i);
    for (size_t q = 0; q < queue.size(); ++q) {
        const int n = queue[q];
        // A node without flow keeps the soil temperature it started with, which also avoids
        // dividing by zero.
        if (mass[n] > kDry)
            temp[n] = heat[n] / mass[n];
        for (int i : out[n]) {
            const TDirected& l = links[i];
            double t = temp[n];
            if (cool) {
                // Exponential cooling towards the soil; 3.6 turns t/h into kg/s and 4186.8 is the
                // heat capacity of water in J/(kg·K). With 0.35 W/(m·K), 1000 m, 10 t/h and soil
                // at 5 °C, water at 95 °C arrives at about 92.3 °C.
                const double kgPerS = l.Flow / 3.6;
                const double koef = l.LossKoef > 0 ? l.LossKoef : NormativeLossKoef(l.Diameter);
                t = soil + (t - soil) * std::exp(-koef * l.Length / (kgPerS * 4186.8));
            }
            ends[l.Index] = t;
            heat[l.To] += l.Flow * t;
            mass[l.To] += l.Flow;
            if (--pending[l.To] == 0)
                queue.push_back(l.To);
        }
    }
    return temp;
}

} // namespace

// The flow that delivers the load at the design temperatures, whatever the weather: 1000 Mcal/h at
// 150/70 needs 12.5 t/h. A stated return temperature counts only for loads other than heating. A
// drop of zero or less gives 0, and such a system is later treated as not fed.
double PlanFlow(const TSchedule& sch, double load, bool heating, double tempObr)
{
    const double back = heating || tempObr <= 0 ? sch.T2 : tempObr;
    const double dt = sch.T1 - back;
    return dt > 0 ? load / dt : 0;
}

double NormativeLossKoef(double diameterM)
{
    return 0.2 + 1.5 * diameterM;
}

// On failure the result holds the systems with their plan figures and one message, but no pipes or
// nodes. Progress is reported only if a callback was given.
THeatResult CalcHeat(const THeatInput& in, const TProgressFn& progress)
{
    THeatResult r;
    const auto say = [&](const QString& phase, const QString& detail) {
        if (progress)
            progress(phase, detail);
    };
    say(QStringLiteral("Расчет тепловой сети"), QStringLiteral("Подготовка данных"));

    // Nodes: one per object and line; a line shut at an object gets a node per pipe end there.
    TFlowProblem p;
    p.Water = kHotWater;
    p.Tolerance = in.Tolerance;
    p.MaxIterations = in.MaxIterations;
    TNodeIndex<TNodeKey> index(p);
    std::vector<int> objectOf;
    // The source and the consumers pass pipe 0 and always get the shared node. Where a line is
    // shut, the pipe ends get nodes of their own, so nothing joins them to that shared node and a
    // system there ends up unfed.
    const auto node = [&](int object, int line, int pipe) {
        const QSet<int>& shut = line == 0 ? in.ClosedP : in.ClosedO;
        const int n = index({object, line, shut.contains(object) ? pipe : 0});
        if (n == static_cast<int>(objectOf.size()))
            objectOf.push_back(object);
        return n;
    };
    const int srcP = node(in.Source, 0, 0);
    const int srcO = node(in.Source, 1, 0);
    p.Nodes[srcP].Fixed = true;
    p.Nodes[srcP].Head = in.HeadP;
    p.Nodes[srcO].Fixed = true;
    p.Nodes[srcO].Head = in.HeadO;

    // Supply lines run start→end, return lines end→start.
    const int pipes = static_cast<int>(in.Pipes.size());
    // The order of the two pushes is a rule: supply at 2i, return at 2i+1. The naming of a bad
    // link, the temperature runs and the pipe results all count on it.
    for (const THeatPipe& pipe : in.Pipes) {
        const int supFrom = node(pipe.Start, 0, pipe.Id);
        const int supTo = node(pipe.End, 0, pipe.Id);
        p.Links.push_back(PipeLink(supFrom, supTo, pipe.LengthP, pipe.DiamP, pipe.RoughP));
        const int retFrom = node(pipe.End, 1, pipe.Id);
        const int retTo = node(pipe.Start, 1, pipe.Id);
        p.Links.push_back(PipeLink(retFrom, retTo, pipe.LengthO, pipe.DiamO, pipe.RoughO));
    }

    // Which nodes the pipes join to the source's heads: a system works only with both lines.
    // A consumer without pipes adds its two nodes below.
    std::vector<int> parent(p.Nodes.size() + 2 * in.Systems.size());
    std::iota(parent.begin(), parent.end(), 0);
    // Union-find lookup that shortens the path as it walks, so repeated checks stay quick.
    const auto find = [&](int i) {
        while (parent[i] != i)
            i = parent[i] = parent[parent[i]];
        return i;
    };
    // Only pipes are joined here, before the systems add links of their own. Otherwise a system's
    // link would tie supply to return and distort the check for Fed.
    for (const TFlowLink& l : p.Links)
        parent[find(l.From)] = find(l.To);

    const TSchedule& sch = in.Schedule;
    // The supply temperature at the present outdoor temperature, not the design value sch.T1 that
    // sets the plan flows.
    const double t1 = sch.Supply(in.Outdoor);
    // The plan of a system or half: heating follows the outdoor temperature, hot water does not.
    const auto plan = [&](double load, bool heating, double temper, double tempObr) {
        THeatPart part;
        part.Temper = temper > 0 ? temper : sch.Tvvoz;
        // The flow stays at its design value while the load follows the weather. For 800 Mcal/h at
        // 150/70 the flow is 10 t/h; at a share of 0.5 and t1 of 85 the load is 400 and the return
        // is planned at 85 - 40 = 45 °C.
        part.PlanFlow = PlanFlow(sch, load, heating, tempObr);
        part.PlanLoad = heating ? load * sch.Share(in.Outdoor, part.Temper) : load;
        part.TempOutPlan = part.PlanFlow > 0 ? t1 - part.PlanLoad / part.PlanFlow : t1;
        return part;
    };
    r.Systems.reserve(in.Systems.size());
    std::vector<int> systemLink(in.Systems.size(), -1);
    std::vector<std::pair<int, int>> systemNodes(in.Systems.size(), {-1, -1});
    for (size_t i = 0; i < in.Systems.size(); ++i) {
        const THeatSystem& sys = in.Systems[i];
        THeatSystemResult s;
        s.Id = sys.Id;
        s.Consumer = sys.Consumer;
        s.SysType = sys.SysType;
        s.Geo = in.Geo.value(sys.Consumer);
        const bool heating = FollowsOutdoor(sys.SysType);
        const double back = heating || sys.TempObr <= 0 ? sch.T2 : sys.TempObr;
        THeatPart whole;
        if (IsCombined(sys.SysType)) {
            s.HotWater = plan(sys.HotWaterLoad, false, sys.HotWaterTemper, sys.TempObr);
            // The system's load is the total, so heating gets what remains after hot water.
            s.Heating = plan(sys.Load - sys.HotWaterLoad, true, sys.Temper, 0);
            whole.PlanFlow = s.HotWater.PlanFlow + s.Heating.PlanFlow;
            whole.PlanLoad = s.HotWater.PlanLoad + s.Heating.PlanLoad;
            whole.Temper = s.Heating.Temper;
            // The return of the joined streams, taken from the summed loads and flows, since the
            // two halves may come back at different temperatures.
            whole.TempOutPlan = whole.PlanFlow > 0 ? t1 - whole.PlanLoad / whole.PlanFlow : t1;
        } else {
            whole = plan(sys.Load, heating, sys.Temper, sys.TempObr);
        }
        s.Temper = whole.Temper;
        s.PlanFlow = whole.PlanFlow;
        s.PlanLoad = whole.PlanLoad;
        s.TempOutPlan = whole.TempOutPlan;
        // The return water mixed into each tonne of supply: T1 150, mix 95 and back 70 give 55 /
        // 25 = 2.2. The bounds keep the result positive and the divisor above zero.
        if (sys.SysType == SysKind::DependentHeating && sys.MixTemp > back && sys.MixTemp < sch.T1)
            s.KoefSm = (sch.T1 - sys.MixTemp) / (sys.MixTemp - back);
        const int a = node(sys.Consumer, 0, 0);
        const int b = node(sys.Consumer, 1, 0);
        s.Fed = !sys.Shut && find(a) == find(srcP) && find(b) == find(srcO) && s.PlanFlow > 0;
        systemNodes[i] = {a, b};
        if (s.Fed) {
            if (in.Mode == 1) {
                TFlowLink l;
                l.Kind = TFlowLink::Resistance;
                l.From = a;
                l.To = b;
                // The resistance is set so that the plan flow uses up just the required head, plus
                // any device loss. With 15 m and 10 t/h S is 0.15, so 30 m at the inlet would
                // drive about 14.1 t/h.
                l.S = sys.RequiredHead / (s.PlanFlow * s.PlanFlow) + std::max(0.0, sys.DeviceS);
                systemLink[i] = static_cast<int>(p.Links.size());
                p.Links.push_back(l);
            } else {
                // In the other modes the plan flow is imposed: it leaves the supply node and
                // enters the return node, whatever the heads turn out to be.
                p.Nodes[a].Demand += s.PlanFlow;
                p.Nodes[b].Demand -= s.PlanFlow;
            }
        }
        r.Systems.push_back(s);
    }

    say(QStringLiteral("Гидравлический расчет"), QString());
    const TFlowSolution sol =
        SolveTelling(p, [&](const QString& step) { say(QStringLiteral("Гидравлический расчет"), step); });
    r.Converged = sol.Converged;
    r.Iterations = sol.Iterations;
    if (!sol.Converged) {
        // Links below 2 × pipes belong to pipes, two to each, so halving the index finds the pipe.
        // Later links belong to systems and are looked up in systemLink.
        if (sol.BadLink >= 0 && sol.BadLink < 2 * pipes) {
            r.Messages.append(NoFiniteFlow(in.Pipes[size_t(sol.BadLink / 2)].Id, ObjKind::Pipe));
        } else if (sol.BadLink >= 0) {
            const auto at = std::find(systemLink.cbegin(), systemLink.cend(), sol.BadLink);
            r.Messages.append(NoFiniteFlow(in.Systems[size_t(at - systemLink.cbegin())].Consumer, ObjKind::Consumer));
        } else {
            r.Messages.append(NotConverged(sol, in.Source, in.SourceType));
        }
        return r;
    }

    say(QStringLiteral("Тепловой расчет"), QString());
    for (size_t i = 0; i < in.Systems.size(); ++i) {
        THeatSystemResult& s = r.Systems[i];
        const auto [a, b] = systemNodes[i];
        // Heads are filled in for unfed systems too; flow and the head check are for fed ones
        // only.
        s.NaporP = sol.Head[a];
        s.NaporO = sol.Head[b];
        if (!s.Fed)
            continue;
        s.Napor = s.NaporP - s.NaporO;
        s.Flow = systemLink[i] >= 0 ? sol.Flow[systemLink[i]] : s.PlanFlow;
        const double required = in.Systems[i].RequiredHead;
        // A shortfall of up to 5 mm is let pass: 14.996 m against 15 m is silent, 14.98 m is
        // reported.
        if (s.Napor < required - 0.005)
            r.Messages.append({QStringLiteral("Недостаточный располагаемый напор: %1 м при требуемом %2 м")
                                   .arg(s.Napor, 0, 'f', 2)
                                   .arg(required, 0, 'f', 2),
                s.Consumer, ObjKind::Consumer});
    }

    // Supply temperatures along the supply flow from the source.
    const int nodes = static_cast<int>(p.Nodes.size());
    std::vector<TDirected> supply, back;
    for (int i = 0; i < pipes; ++i) {
        for (int line = 0; line < 2; ++line) {
            const int k = 2 * i + line;
            const TFlowLink& l = p.Links[k];
            const double q = sol.Flow[k];
            // Dry links are left out, as the cooling formula divides by the flow.
            if (std::abs(q) <= kDry)
                continue;
            // A negative flow swaps the ends, so the link points the way the water really runs.
            // Only supply links get a stated loss coefficient, because the return is not cooled.
            TDirected d {q > 0 ? l.From : l.To, q > 0 ? l.To : l.From, std::abs(q), l.Length, l.Diameter, k,
                line == 0 ? in.Pipes[i].LossKoefP : 0};
            (line == 0 ? supply : back).push_back(d);
        }
    }
    std::vector<double> ends(p.Links.size(), t1);
    std::vector<double> inFlow(nodes, 0.0), inTemp(nodes, t1);
    // The amount does not matter while no supply water runs back into the source: heat over mass
    // gives t1 for any flow above kDry.
    inFlow[srcP] = 1;
    const std::vector<double> tempP = Propagate(nodes, supply, inFlow, inTemp, in.PadTemp, in.SoilTemp, ends);

    // The systems take the water at their inlet's temperature and give it back cooler.
    std::fill(inFlow.begin(), inFlow.end(), 0.0);
    std::fill(inTemp.begin(), inTemp.end(), 0.0);
    std::vector<double> heatBack(nodes, 0.0);
    for (size_t i = 0; i < in.Systems.size(); ++i) {
        THeatSystemResult& s = r.Systems[i];
        const auto [a, b] = systemNodes[i];
        s.TempIn = tempP[a];
        // A fed system with no flow delivers nothing, so its indoor temperature falls to the
        // outdoor one. For an unfed system both figures are 0.
        if (!s.Fed || s.Flow <= kDry) {
            s.TempOut = 0;
            s.TempFact = s.Fed ? in.Outdoor : 0;
            continue;
        }
        // A radiator's output follows the flow weakly; hot water takes no more than it needs. The
        // halves of a combined system share its flow in the ratio of their plan flows.
        const double share = s.Flow / s.PlanFlow;
        const auto take = [&](THeatPart& part, bool heating) {
            part.Flow = part.PlanFlow * share;
            // Scales the planned load by the inlet temperature that really arrives: with t1 85,
            // planned return 45 and inlet 81 the factor is 36 / 40 = 0.9. The small floor guards
            // the division when the plan load is 0 and both temperatures are equal.
            const double design = part.PlanLoad * (s.TempIn - part.TempOutPlan) / std::max(t1 - part.TempOutPlan, 1e-9);
            // At half the plan flow heating still gives about 81 % and hot water 50 %; at double
            // flow heating gives about 123 % and hot water stays at 100 %.
            part.Load = heating ? design * std::pow(share, 0.3) : design * std::min(1.0, share);
            // Caps the load at what the water holds above the soil temperature.
            part.Load = std::min(part.Load, part.Flow * std::max(0.0, s.TempIn - in.SoilTemp));
            part.TempOut = part.Flow > kDry ? s.TempIn - part.Load / part.Flow : 0;
            // Heating places the room between outdoors and its target by the share of load met:
            // 0.9 at -5 °C outside and a target of 20 gives 17.5 °C. Hot water scales its target
            // down directly and never exceeds it.
            part.TempFact = heating && part.PlanLoad > 0
                ? in.Outdoor + (part.Temper - in.Outdoor) * part.Load / part.PlanLoad
                : (part.PlanLoad > 0 ? part.Temper * std::min(1.0, part.Load / part.PlanLoad) : part.Temper);
        };
        if (IsCombined(s.SysType)) {
            take(s.HotWater, false);
            take(s.Heating, true);
            s.Load = s.HotWater.Load + s.Heating.Load;
            s.TempOut = s.TempIn - s.Load / s.Flow;
            s.TempFact = s.Heating.TempFact;
        } else {
            // take() fills in a local copy, so the results have to be carried back to s by hand.
            THeatPart whole = s.Whole();
            take(whole, FollowsOutdoor(s.SysType));
            s.Load = whole.Load;
            s.TempOut = s.TempIn - s.Load / s.Flow;
            s.TempFact = whole.TempFact;
        }
        // Systems of one consumer share its return node, so flows and heats are summed here and
        // turned into a mixed temperature below.
        inFlow[b] += s.Flow;
        heatBack[b] += s.Flow * s.TempOut;
    }
    for (int n = 0; n < nodes; ++n)
        inTemp[n] = inFlow[n] > kDry ? heatBack[n] / inFlow[n] : 0;
    // Runs without cooling. It writes only the odd entries of ends, since back holds only return
    // links, so the supply results stay intact.
    const std::vector<double> tempO = Propagate(nodes, back, inFlow, inTemp, false, in.SoilTemp, ends);

    r.Pipes.reserve(in.Pipes.size());
    for (int i = 0; i < pipes; ++i) {
        const THeatPipe& pipe = in.Pipes[i];
        const TFlowLink& sup = p.Links[2 * i];
        const TFlowLink& ret = p.Links[2 * i + 1];
        THeatPipeResult x;
        x.Id = pipe.Id;
        x.RashodP = sol.Flow[2 * i];
        x.RashodO = sol.Flow[2 * i + 1];
        x.PoteriP = sol.Loss[2 * i];
        x.PoteriO = sol.Loss[2 * i + 1];
        x.VelocityP = sol.Velocity[2 * i];
        x.VelocityO = sol.Velocity[2 * i + 1];
        x.LambdaP = sol.Lambda[2 * i];
        x.LambdaO = sol.Lambda[2 * i + 1];
        x.NaporPN = sol.Head[sup.From];
        x.NaporPK = sol.Head[sup.To];
        // The return link runs from the pipe's end to its start, so its To node belongs to the
        // start.
        x.NaporON = sol.Head[ret.To];
        x.NaporOK = sol.Head[ret.From];
        x.GeoN = in.Geo.value(pipe.Start);
        x.GeoK = in.Geo.value(pipe.End);
        x.TempPN = tempP[sup.From];
        // ends holds the temperature where the water leaves the link. That is the pipe's end only
        // when the flow is positive; otherwise the node's own temperature is shown.
        x.TempPK = x.RashodP > kDry ? ends[2 * i] : tempP[sup.To];
        x.TempOK = tempO[ret.From];
        x.TempON = x.RashodO > kDry ? ends[2 * i + 1] : tempO[ret.To];
        x.StepP = in.ClosedP.contains(pipe.Start) || in.ClosedP.contains(pipe.End);
        x.StepO = in.ClosedO.contains(pipe.Start) || in.ClosedO.contains(pipe.End);
        r.Pipes.push_back(x);
    }

    // Objects: the heads of their shared nodes. A line shut at an object has a node per pipe
    // end there: the object shows the side it holds, the highest head of the ends the source
    // still feeds (the lowest pipe id among equals), or none when it feeds none; never the end
    // that hash order happens to bring first.
    struct TPick
    {
        int Node = -1;
        int Pipe = 0;
    };
    QMap<int, std::array<TPick, 2>> picks;
    for (auto it = index.Nodes().cbegin(); it != index.Nodes().cend(); ++it) {
        const auto [object, line, pipe] = it.key();
        TPick& x = picks[object][size_t(line)];
        const int n = *it;
        // A shared node wins outright, whichever order the hash yields; the test below keeps later
        // pipe ends from replacing it.
        if (pipe == 0) {
            x = {n, 0};
            continue;
        }
        if (!sol.Fed[size_t(n)] || (x.Node >= 0 && x.Pipe == 0))
            continue;
        const bool better = x.Node < 0 || sol.Head[size_t(n)] > sol.Head[size_t(x.Node)] ||
            (sol.Head[size_t(n)] == sol.Head[size_t(x.Node)] && pipe < x.Pipe);
        if (better)
            x = {n, pipe};
    }
    QMap<int, THeatNodeResult> objects;
    for (auto it = picks.cbegin(); it != picks.cend(); ++it) {
        THeatNodeResult& o = objects[it.key()];
        o.Id = it.key();
        o.Geo = in.Geo.value(it.key());
        // Without a chosen node the line's head and temperature keep their defaults.
        if (const int n = it.value()[0].Node; n >= 0) {
            o.NaporP = sol.Head[size_t(n)];
            o.TempP = tempP[size_t(n)];
        }
        if (const int n = it.value()[1].Node; n >= 0) {
            o.NaporO = sol.Head[size_t(n)];
            o.TempO = tempO[size_t(n)];
        }
    }
    // The map is ordered by object id, so the nodes come out in ascending id and not in hash
    // order.
    for (const THeatNodeResult& o : std::as_const(objects))
        r.Nodes.push_back(o);

    r.NaporPN = in.HeadP;
    r.NaporON = in.HeadO;
    r.TempPN = t1;
    r.TempON = tempO[srcO];
    // The source's totals add up the flows of pipes that start at its shared nodes.
    for (int i = 0; i < pipes; ++i) {
        if (p.Links[2 * i].From == srcP)
            r.RashodP += sol.Flow[2 * i];
        if (p.Links[2 * i + 1].To == srcO)
            r.RashodO += sol.Flow[2 * i + 1];
    }
    say(QStringLiteral("Расчет завершен"), QString());
    return r;
}

} // namespace calc
