// The stand-in calculation against cases worked out by hand: ground 100 m, source heads
// 60/30 m above it, roughness 0.5 mm, schedule 150/70 °C.

#include "calc/CalcParams.h"
#include "calc/DrainNetwork.h"
#include "calc/FlowSolver.h"
#include "calc/HeatNetwork.h"
#include "calc/Traversal.h"
#include "calc/WaterNetwork.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using namespace calc;

constexpr int kSource = 1;

// A network of one source (object 1) at ground 100 with heads 160/130.
THeatInput Town(int mode)
{
    THeatInput in;
    in.Source = kSource;
    in.HeadP = 160;
    in.HeadO = 130;
    in.Mode = mode;
    in.Outdoor = in.Schedule.Tnvoz;
    in.Tolerance = 1e-7;
    return in;
}

void AddPipe(THeatInput& in, int id, int from, int to, double length, double diam)
{
    in.Pipes.push_back({id, from, to, length, length, diam, diam, 0.5, 0.5});
    in.Geo[from] = 100;
    in.Geo[to] = 100;
}

void AddSystem(THeatInput& in, int id, int consumer, double load, double required = 0)
{
    in.Systems.push_back({id, consumer, SysKind::DependentHeating, load, 18, 0, required, 0});
}

const THeatPipeResult& Pipe(const THeatResult& r, int id)
{
    return *std::find_if(r.Pipes.begin(), r.Pipes.end(), [&](const auto& p) { return p.Id == id; });
}
const THeatNodeResult& Node(const THeatResult& r, int id)
{
    return *std::find_if(r.Nodes.begin(), r.Nodes.end(), [&](const auto& n) { return n.Id == id; });
}
const THeatSystemResult& System(const THeatResult& r, int id)
{
    return *std::find_if(r.Systems.begin(), r.Systems.end(), [&](const auto& s) { return s.Id == id; });
}

TEST(NetworkCalcTest, OnePipeToOneConsumer)
{
    THeatInput in = Town(2);
    AddPipe(in, 10, kSource, 2, 100, 100);
    AddSystem(in, 100, 2, 1000);
    const THeatResult r = CalcHeat(in);
    ASSERT_TRUE(r.Converged);
    const THeatPipeResult& p = Pipe(r, 10);
    EXPECT_NEAR(p.RashodP, 12.50, 0.01);
    EXPECT_NEAR(p.RashodO, 12.50, 0.01); // end→start on the return line
    EXPECT_NEAR(p.VelocityP, 0.45, 0.01);
    EXPECT_NEAR(p.LambdaP, 0.0299, 0.0001);
    EXPECT_NEAR(p.PoteriP, 0.31, 0.01);
    EXPECT_NEAR(p.PoteriO, 0.31, 0.01);
    EXPECT_NEAR(System(r, 100).Napor, 29.37, 0.01);
    EXPECT_NEAR(r.RashodP, 12.50, 0.01);
    EXPECT_TRUE(r.Messages.isEmpty());
}

TEST(NetworkCalcTest, TrunkWithThreeBranches)
{
    THeatInput in = Town(2);
    AddPipe(in, 10, kSource, 2, 200, 150);
    const struct
    {
        int Consumer;
        double Length, Diam, Load, Available;
    } branches[] = {{3, 50, 80, 400, 29.35}, {4, 80, 80, 600, 28.93}, {5, 120, 100, 800, 29.03}};
    for (const auto& b : branches) {
        AddPipe(in, 10 + b.Consumer, 2, b.Consumer, b.Length, b.Diam);
        AddSystem(in, 100 + b.Consumer, b.Consumer, b.Load);
    }
    const THeatResult r = CalcHeat(in);
    ASSERT_TRUE(r.Converged);
    EXPECT_NEAR(Pipe(r, 10).RashodP, 22.50, 0.01);
    EXPECT_NEAR(Pipe(r, 10).PoteriP, 0.24, 0.01);
    EXPECT_NEAR(Node(r, 2).NaporP, 159.76, 0.01);
    EXPECT_NEAR(Node(r, 2).NaporO, 130.24, 0.01);
    for (const auto& b : branches)
        EXPECT_NEAR(System(r, 100 + b.Consumer).Napor, b.Available, 0.01) << b.Consumer;
}

TEST(NetworkCalcTest, ParallelPipesShareTheFlow)
{
    THeatInput in = Town(2);
    AddPipe(in, 10, kSource, 2, 100, 100);
    AddPipe(in, 11, kSource, 2, 300, 100);
    AddSystem(in, 100, 2, 1600);
    const THeatResult r = CalcHeat(in);
    ASSERT_TRUE(r.Converged);
    EXPECT_NEAR(Pipe(r, 10).RashodP, 12.71, 0.01);
    EXPECT_NEAR(Pipe(r, 11).RashodP, 7.29, 0.01);
    EXPECT_NEAR(Pipe(r, 10).PoteriP, 0.32, 0.01);
    EXPECT_NEAR(Pipe(r, 11).PoteriP, 0.32, 0.01);
    EXPECT_NEAR(System(r, 100).Napor, 29.35, 0.01);
}

TEST(NetworkCalcTest, ASystemAsAResistanceTakesWhatTheHeadGives)
{
    THeatInput in = Town(1);
    AddPipe(in, 10, kSource, 2, 100, 100);
    AddSystem(in, 100, 2, 1000, 20);
    const THeatResult r = CalcHeat(in);
    ASSERT_TRUE(r.Converged);
    const THeatSystemResult& s = System(r, 100);
    EXPECT_NEAR(s.Flow, 15.08, 0.01);
    EXPECT_NEAR(s.Koef(), 1.206, 0.001);
    EXPECT_NEAR(s.Napor, 29.09, 0.01);
    EXPECT_NEAR(s.PlanFlow, 12.50, 0.01);
}

TEST(NetworkCalcTest, AWastewaterPipeRunsPartFull)
{
    const TFill f = PartFill(20, 0.3, 0.005, 0.013);
    EXPECT_FALSE(f.Overloaded);
    EXPECT_NEAR(f.HD, 0.371, 0.001);
    EXPECT_NEAR(f.Velocity, 0.84, 0.01);
    EXPECT_DOUBLE_EQ(ManningN(0), 0.013);
}

TEST(NetworkCalcTest, ShortOfHeadIsReportedPerConsumer)
{
    THeatInput in = Town(2);
    AddPipe(in, 10, kSource, 2, 100, 100);
    AddSystem(in, 100, 2, 1000, 35); // more than the 30 m the source gives
    const THeatResult r = CalcHeat(in);
    ASSERT_TRUE(r.Converged);
    ASSERT_EQ(r.Messages.size(), 1);
    EXPECT_EQ(r.Messages[0].ObjId, 2);
    EXPECT_EQ(r.Messages[0].ObjType, ObjKind::Consumer);
}

TEST(NetworkCalcTest, AShutLineCarriesNothing)
{
    // Valve 2 between the source and the consumer, shut on one line at a time.
    for (int line = 0; line < 2; ++line) {
        THeatInput in = Town(2);
        AddPipe(in, 10, kSource, 2, 50, 100);
        AddPipe(in, 11, 2, 3, 50, 100);
        AddSystem(in, 100, 3, 1000);
        (line == 0 ? in.ClosedP : in.ClosedO).insert(2);
        const THeatResult r = CalcHeat(in);
        ASSERT_TRUE(r.Converged) << line;
        EXPECT_FALSE(System(r, 100).Fed) << line;
        EXPECT_DOUBLE_EQ(System(r, 100).Flow, 0) << line;
        EXPECT_NEAR(Pipe(r, 10).RashodP, 0, 1e-9) << line;
        EXPECT_NEAR(Pipe(r, 11).RashodO, 0, 1e-9) << line;
        EXPECT_EQ(Pipe(r, 10).StepP, line == 0);
        EXPECT_EQ(Pipe(r, 10).StepO, line == 1);
    }
}

TEST(NetworkCalcTest, SupplyWaterCoolsOnlyWhenAsked)
{
    for (bool pad : {false, true}) {
        THeatInput in = Town(2);
        AddPipe(in, 10, kSource, 2, 2000, 100);
        AddSystem(in, 100, 2, 1000);
        in.PadTemp = pad;
        const THeatResult r = CalcHeat(in);
        ASSERT_TRUE(r.Converged);
        const double end = Pipe(r, 10).TempPK;
        if (pad) {
            EXPECT_LT(end, 150 - 1);
            EXPECT_GT(end, 140);
        } else {
            EXPECT_DOUBLE_EQ(end, 150);
        }
        EXPECT_DOUBLE_EQ(Pipe(r, 10).TempPN, 150);
        // What comes back is what the system left, less nothing on the way back.
        EXPECT_NEAR(r.TempON, System(r, 100).TempOut, 1e-9);
    }
}

TEST(NetworkCalcTest, HeatingFlowStaysAsTheOutdoorAirWarms)
{
    THeatInput in = Town(2);
    AddPipe(in, 10, kSource, 2, 100, 100);
    AddSystem(in, 100, 2, 1000);
    in.Outdoor = -3.5; // half way from -25 to 18
    const THeatResult r = CalcHeat(in);
    ASSERT_TRUE(r.Converged);
    EXPECT_NEAR(r.TempPN, 84, 1e-9);
    EXPECT_NEAR(System(r, 100).PlanFlow, 12.5, 1e-9);
    EXPECT_NEAR(System(r, 100).PlanLoad, 500, 1e-9);
    EXPECT_NEAR(System(r, 100).TempOut, 44, 1e-6);
}

// A combined system figures its halves apart: the heating half follows the outdoor air, the
// hot-water half does not and comes back at its own return; the input takes both.
TEST(NetworkCalcTest, ACombinedSystemFiguresItsHalvesApart)
{
    for (int kind : {SysKind::SerialHotWaterAndHeating, SysKind::PreHotWaterAndHeating}) {
        SCOPED_TRACE(kind);
        THeatInput in = Town(2);
        AddPipe(in, 10, kSource, 2, 100, 100);
        // 1200 Mcal/h: 300 hot water at 60 °C back at 30 °C, 900 heating.
        THeatSystem s {100, 2, kind, 1200, 18, 30, 0, 0};
        s.HotWaterLoad = 300;
        s.HotWaterTemper = 60;
        in.Systems.push_back(s);
        in.Outdoor = -3.5; // half way from -25 to 18
        const THeatResult r = CalcHeat(in);
        ASSERT_TRUE(r.Converged);
        const THeatSystemResult& x = System(r, 100);
        EXPECT_NEAR(x.HotWater.PlanLoad, 300, 1e-9);
        EXPECT_NEAR(x.HotWater.PlanFlow, 2.5, 1e-9); // 300 / (150 - 30)
        EXPECT_NEAR(x.HotWater.Temper, 60, 1e-9);
        EXPECT_NEAR(x.Heating.PlanLoad, 450, 1e-9);
        EXPECT_NEAR(x.Heating.PlanFlow, 11.25, 1e-9); // 900 / (150 - 70)
        EXPECT_NEAR(x.Heating.Temper, 18, 1e-9);
        EXPECT_NEAR(x.PlanFlow, 13.75, 1e-9);
        EXPECT_NEAR(x.PlanLoad, 750, 1e-9);
        // Each half draws its plan; the loads and flows of the halves make the whole.
        EXPECT_NEAR(x.Flow, 13.75, 1e-9);
        EXPECT_NEAR(x.HotWater.Flow + x.Heating.Flow, x.Flow, 1e-9);
        EXPECT_NEAR(x.HotWater.Load + x.Heating.Load, x.Load, 1e-9);
        EXPECT_NEAR(x.Heating.TempOut, 44, 1e-6);
    }
}

TEST(NetworkCalcTest, AFlowThatKeepsMovingIsNotConverged)
{
    THeatInput in = Town(2);
    AddPipe(in, 10, kSource, 2, 100, 100);
    AddSystem(in, 100, 2, 1000);
    in.MaxIterations = 1;
    const THeatResult r = CalcHeat(in);
    EXPECT_FALSE(r.Converged);
    ASSERT_EQ(r.Messages.size(), 1);
    EXPECT_EQ(r.Messages[0].ObjId, kSource);
    EXPECT_TRUE(r.Pipes.empty());
}

// A pipe without a bore or without a length conducts without limit: its flow has no finite
// value, and the run must not count as settled nor give numbers, whichever run meets it.
TEST(NetworkCalcTest, APipeOfNoBoreOrNoLengthIsNeverSettled)
{
    const struct
    {
        double Length, Diam;
    } faults[] = {{100, 0}, {0, 100}};
    for (const auto& f : faults) {
        const std::string what = "length " + std::to_string(f.Length) + " diam " + std::to_string(f.Diam);
        for (int mode : {1, 2}) {
            THeatInput in = Town(mode);
            AddPipe(in, 10, kSource, 2, 100, 100);
            AddPipe(in, 11, 2, 3, f.Length, f.Diam);
            AddPipe(in, 12, 2, 4, 50, 80);
            AddSystem(in, 100, 3, 1000, 10);
            AddSystem(in, 101, 4, 500, 10);
            const THeatResult r = CalcHeat(in);
            EXPECT_FALSE(r.Converged) << what << " mode " << mode;
            ASSERT_EQ(r.Messages.size(), 1) << what << " mode " << mode;
            EXPECT_EQ(r.Messages[0].ObjId, 11);
            EXPECT_EQ(r.Messages[0].ObjType, ObjKind::Pipe);
            EXPECT_TRUE(r.Pipes.empty());
        }
        TWaterInput w;
        w.Source = 1;
        w.Head = 150;
        w.Pipes.push_back({10, 1, 2, 100, 150, 1});
        w.Pipes.push_back({11, 2, 3, f.Length, f.Diam, 1});
        w.Consumers.push_back({3, 300, 5, 110});
        w.Geo = {{1, 100}, {2, 100}, {3, 100}};
        const TWaterResult wr = CalcWater(w);
        EXPECT_FALSE(wr.Converged) << what;
        ASSERT_EQ(wr.Messages.size(), 1) << what;
        EXPECT_EQ(wr.Messages[0].ObjId, 11);
        EXPECT_TRUE(wr.Pipes.empty());
        // The solver itself names the link.
        TFlowProblem p;
        p.Nodes = {{true, 50, 0}, {false, 0, 3}, {false, 0, 0}};
        p.Links = {PipeLink(0, 1, 100, 100, 0.5), PipeLink(1, 2, f.Length, f.Diam, 0.5), PipeLink(0, 2, 80, 100, 0.5)};
        const TFlowSolution s = SolveFlows(p);
        EXPECT_FALSE(s.Converged) << what;
        EXPECT_EQ(s.BadLink, 1) << what;
    }
}

// A valve shut on a branch shows the head of the side it holds back, the pipe end the source
// still feeds, and the dead pipe beyond it no head: on every branch, never the end that hash
// order brings first.
TEST(NetworkCalcTest, AShutValveShowsTheSideItHolds)
{
    constexpr int kBranches = 16;
    THeatInput in = Town(2);
    AddPipe(in, 10, kSource, 2, 100, 200);
    TWaterInput w;
    w.Source = kSource;
    w.Head = 150;
    w.Tolerance = 1e-8;
    w.Pipes.push_back({10, kSource, 2, 100, 200, 1});
    w.Geo = {{kSource, 100}, {2, 100}};
    for (int k = 0; k < kBranches; ++k) {
        const int valve = 1000 + k, house = 2000 + k, open = 3000 + k;
        AddPipe(in, 100 + k, 2, valve, 30 + k, 80);
        AddPipe(in, 200 + k, valve, house, 20, 80);
        AddSystem(in, 300 + k, house, 300);
        in.ClosedP.insert(valve);
        in.ClosedO.insert(valve);
        // A working house beside each valve keeps water moving through the trunk.
        AddPipe(in, 400 + k, 2, open, 25, 80);
        AddSystem(in, 500 + k, open, 200);
        w.Pipes.push_back({100 + k, 2, valve, 30.0 + k, 80, 1});
        w.Pipes.push_back({200 + k, valve, house, 20, 80, 1});
        w.Pipes.push_back({400 + k, 2, open, 25, 80, 1});
        w.Consumers.push_back({house, 300 + k, 2, 110});
        w.Consumers.push_back({open, 500 + k, 2, 110});
        w.Geo[valve] = w.Geo[house] = w.Geo[open] = 100;
        w.Closed.insert(valve);
    }
    const THeatResult r = CalcHeat(in);
    ASSERT_TRUE(r.Converged);
    const TWaterResult wr = CalcWater(w);
    ASSERT_TRUE(wr.Converged);
    for (int k = 0; k < kBranches; ++k) {
        const int valve = 1000 + k;
        const THeatPipeResult& up = Pipe(r, 100 + k);
        EXPECT_GT(up.NaporPK, 150) << k;
        EXPECT_DOUBLE_EQ(Node(r, valve).NaporP, up.NaporPK) << k;
        EXPECT_DOUBLE_EQ(Node(r, valve).NaporO, up.NaporOK) << k;
        EXPECT_EQ(Pipe(r, 200 + k).NaporPN, 0) << k;
        EXPECT_EQ(Pipe(r, 200 + k).NaporOK, 0) << k;
        const auto node = std::find_if(wr.Nodes.begin(), wr.Nodes.end(), [&](const auto& n) { return n.Id == valve; });
        const auto pipe =
            std::find_if(wr.Pipes.begin(), wr.Pipes.end(), [&](const auto& p) { return p.Id == 100 + k; });
        ASSERT_NE(node, wr.Nodes.end());
        EXPECT_GT(pipe->NaporK, 140) << k;
        EXPECT_DOUBLE_EQ(node->Napor, pipe->NaporK) << k;
    }
}

// An outlet passes its design flow at 10 m over its level, less by the square root of the head
// below that, and no more above it: its taps throttle what the network offers beyond.
TEST(NetworkCalcTest, ColdWaterOutletsDrawTheirDesignFlowAtTenMetresAndNoMore)
{
    const struct
    {
        double Over; // the source's head over the outlet's level; the pipe loses next to nothing
        double Low, High; // the flow drawn, t/h
    } cases[] = {{10, 4.999, 5.0001}, {2.5, 2.499, 2.501}, {40, 5, 5.01}, {90, 5, 5.025}};
    for (const auto& c : cases) {
        TWaterInput in;
        in.Source = 1;
        in.Head = 100 + 30 + c.Over;
        in.Tolerance = 1e-8;
        in.Pipes.push_back({10, 1, 2, 1, 300, 1});
        in.Consumers.push_back({2, 200, 5, 100 + 30});
        in.Geo = {{1, 100}, {2, 100}};
        const TWaterResult r = CalcWater(in);
        ASSERT_TRUE(r.Converged) << c.Over;
        ASSERT_EQ(r.Consumers.size(), 1u);
        EXPECT_GE(r.Consumers[0].Flow, c.Low) << c.Over;
        EXPECT_LE(r.Consumers[0].Flow, c.High) << c.Over;
        EXPECT_NEAR(r.Pipes[0].Rashod, r.Consumers[0].Flow, 1e-6) << c.Over;
    }
}

// A reservoir (4 m of water over its ground) feeds a house through a pumping station: the pipe
// into the station ends at its suction, the one out of it starts at the head its pumps give,
// higher by their rise at the flow they pass; a station without pumps passes the water on as a
// node does (that reservoir on a hill 50 m higher).
TEST(NetworkCalcTest, AReservoirFeedsThroughAPumpingStationThatRaisesItsHead)
{
    const struct
    {
        const char* What;
        TWaterStation Station;
        std::function<double(double)> Rise; // of the flow, t/h
        double Head = 104;
    } cases[] = {
        {"two in parallel", {2, 2, false, 58, 0.004, {}}, [](double q) { return 58 - 0.004 * (q / 2) * (q / 2); }},
        {"two in series", {2, 2, true, 30, 0.002, {}}, [](double q) { return 2 * (30 - 0.002 * q * q); }},
        {"a fixed rise", {2, 1, false, 0, 0, 55.0}, [](double) { return 55; }},
        {"no pumps", {2, 0, false, 58, 0.004, {}}, [](double) { return 0; }, 154},
    };
    for (const auto& c : cases) {
        TWaterInput in;
        in.Source = 1;
        in.SourceType = 74;
        in.Head = c.Head;
        in.Tolerance = 1e-8;
        in.Pipes.push_back({10, 1, 2, 50, 150, 1});
        in.Pipes.push_back({11, 2, 3, 200, 100, 1});
        in.Consumers.push_back({3, 300, 20, 100 + 30});
        in.Stations.push_back(c.Station);
        in.Geo = {{1, c.Head - 4}, {2, 100}, {3, 100}};
        const TWaterResult r = CalcWater(in);
        ASSERT_TRUE(r.Converged) << c.What;
        EXPECT_TRUE(r.Messages.isEmpty()) << c.What;
        const auto pipe = [&](int id) {
            return *std::find_if(r.Pipes.begin(), r.Pipes.end(), [&](const auto& p) { return p.Id == id; });
        };
        const TWaterPipeResult in10 = pipe(10), out11 = pipe(11);
        const double q = in10.Rashod;
        EXPECT_NEAR(q, 20, 0.05) << c.What;
        EXPECT_NEAR(out11.Rashod, q, 1e-6) << c.What;
        EXPECT_NEAR(r.Consumers[0].Flow, q, 1e-6) << c.What;
        EXPECT_NEAR(out11.NaporN - in10.NaporK, c.Rise(q), 1e-4) << c.What;
        EXPECT_NEAR(in10.NaporN - in10.NaporK, in10.Poteri, 1e-9) << c.What;
        const auto station = std::find_if(r.Nodes.begin(), r.Nodes.end(), [](const auto& n) { return n.Id == 2; });
        ASSERT_NE(station, r.Nodes.end());
        EXPECT_DOUBLE_EQ(station->Napor, out11.NaporN) << c.What;
    }
}

TEST(NetworkCalcTest, WastewaterGathersDownTheTreeAndFlagsOverloads)
{
    // Consumers 5 and 6 drain into well 2 and 3; 3 drains into 2, 2 into the facility 1.
    TDrainInput in;
    in.Facility = 1;
    in.Pipes = {{10, 2, 1, 100, 300, 0, 0.005}, {11, 3, 2, 100, 100, 0, 0}, {12, 5, 2, 10, 150, 0, 0.02},
        {13, 6, 3, 10, 150, 0, 0.02}};
    in.Invert = {{1, 95}, {2, 95.5}, {3, 96}};
    in.Discharge = {{5, 2}, {6, 12}};
    const TDrainResult r = CalcDrain(in);
    const auto pipe = [&](int id) {
        return *std::find_if(r.Pipes.begin(), r.Pipes.end(), [&](const auto& p) { return p.Id == id; });
    };
    EXPECT_NEAR(pipe(10).Rashod, 14, 1e-9);
    EXPECT_NEAR(pipe(11).Rashod, 12, 1e-9);
    EXPECT_NEAR(pipe(11).Slope, 0.005, 1e-9); // from the inverts
    EXPECT_NEAR(r.Rashod, 14, 1e-9);
    // Ø100 at 0.005 passes about 5.7 l/s: 12 l/s overload it.
    EXPECT_TRUE(pipe(11).Overloaded);
    EXPECT_DOUBLE_EQ(pipe(11).HD, 1);
    EXPECT_FALSE(pipe(10).Overloaded);
    ASSERT_EQ(r.Messages.size(), 1);
    EXPECT_EQ(r.Messages[0].ObjId, 11);
}

// A sewer laid where the ground rises towards its outfall goes deeper at every metre: past the
// depth a trench reaches it is told, while a deep one under falling ground or a shallow one
// under rising ground is not.
TEST(NetworkCalcTest, ASewerDeepAgainstTheFallOfTheGroundIsTold)
{
    const struct
    {
        double GroundUp, GroundDown, InvertDown;
        bool Told;
    } cases[] = {{100, 104, 95, true}, {100, 104, 97, false}, {104, 100, 91, false}, {100, 100, 91, false}};
    for (const auto& c : cases) {
        TDrainInput in;
        in.Facility = 1;
        in.Pipes = {{10, 2, 1, 200, 200, 0, 0}};
        in.Invert = {{2, c.InvertDown + 1}, {1, c.InvertDown}};
        in.Geo = {{2, c.GroundUp}, {1, c.GroundDown}};
        in.Discharge = {{2, 3}};
        const TDrainResult r = CalcDrain(in);
        const std::string what =
            std::to_string(c.GroundUp) + " " + std::to_string(c.GroundDown) + " " + std::to_string(c.InvertDown);
        ASSERT_EQ(r.Messages.size(), c.Told ? 1u : 0u) << what;
        if (c.Told) {
            EXPECT_EQ(r.Messages[0].ObjId, 10);
            EXPECT_EQ(r.Messages[0].ObjType, ObjKind::Pipe);
            EXPECT_TRUE(r.Messages[0].Text.contains(QStringLiteral("9.0 м"))) << r.Messages[0].Text.toStdString();
        }
    }
}

TEST(NetworkCalcTest, TheReachStopsAtShutValvesAndOtherSources)
{
    // 1 -a- 2 -b- 3 -c- 4, and 5 feeds 1 through d.
    const QList<TEdge> edges = {{100, 1, 2}, {101, 2, 3}, {102, 3, 4}, {103, 5, 1}};
    const TReach all = Reach(1, edges);
    EXPECT_EQ(all.Objects, (QSet<int> {1, 2, 3, 4, 5}));
    const TReach stopped = Reach(1, edges, {3}, true);
    EXPECT_EQ(stopped.Objects, (QSet<int> {1, 2, 3}));
    EXPECT_EQ(stopped.Edges, (QSet<int> {100, 101}));
    EXPECT_EQ(stopped.Order, (QList<int> {100, 2, 101, 3}));
}

TEST(NetworkCalcTest, TheReachKeepsTheOrderOfTheEdgesWhateverTheIds)
{
    // 5 -d- 1 -a- 2 =b= 3 -c- 4 -e- (unbound), b listed twice, f a loop on its own; the ids as
    // they are (numbered through a table) and far apart (through a hash).
    for (const int shift : {0, 1'000'000'000}) {
        const auto at = [shift](QList<int> ids) {
            for (int& id : ids)
                id += shift;
            return ids;
        };
        const auto set = [&](const QList<int>& ids) {
            const QList<int> shifted = at(ids);
            return QSet<int>(shifted.cbegin(), shifted.cend());
        };
        const QList<TEdge> edges = {{100 + shift, 1 + shift, 2 + shift}, {101 + shift, 2 + shift, 3 + shift},
            {102 + shift, 3 + shift, 4 + shift}, {103 + shift, 5 + shift, 1 + shift},
            {101 + shift, 2 + shift, 3 + shift}, {104 + shift, 4 + shift, 0}, {105 + shift, 6 + shift, 6 + shift}};
        const TReach all = Reach(1 + shift, edges);
        EXPECT_EQ(all.Order, at({100, 2, 103, 5, 101, 3, 102, 4, 104})) << shift;
        EXPECT_EQ(all.Objects, set({1, 2, 3, 4, 5})) << shift;
        EXPECT_EQ(all.Edges, set({100, 101, 102, 103, 104})) << shift;
        // Stopped at 3, leaving 1 only forwards: 5 is not reached.
        const TReach stopped = Reach(1 + shift, edges, {3 + shift}, true);
        EXPECT_EQ(stopped.Order, at({100, 2, 101, 3})) << shift;
        // A start of no line reaches itself alone.
        EXPECT_EQ(Reach(7 + shift, edges).Objects, QSet<int> {7 + shift}) << shift;
        EXPECT_TRUE(Reach(7 + shift, edges).Order.isEmpty()) << shift;
    }
}

TEST(NetworkCalcTest, TheParameterTextIsReadStrictly)
{
    const struct
    {
        const char* Text;
        bool Ok;
        double Temp;
    } cases[] = {{"Temp=-5, Ras_Tochnost=0.00100000004749745, IsPadTemp=1", true, -5}, {"", true, 7},
        {"Unknown=3, Temp=2.5", true, 2.5}, {"Temp=2,5", false, 0}, {"Temp=abc", false, 0}, {"Temp", false, 0}};
    for (const auto& c : cases) {
        TCalcParams p;
        const QString error = p.Parse(QString::fromUtf8(c.Text));
        EXPECT_EQ(error.isEmpty(), c.Ok) << c.Text;
        if (c.Ok)
            EXPECT_DOUBLE_EQ(p.Number(QStringLiteral("temp"), 7), c.Temp) << c.Text;
    }
    TCalcParams p;
    EXPECT_TRUE(p.Parse(QStringLiteral("Temp=abc")).contains(QStringLiteral("Temp")));
}

} // namespace
