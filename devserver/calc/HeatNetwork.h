#pragma once
// The hydraulic and thermal state of a two-pipe heating network fed by one source: the
// supply and return lines as one circuit between the source's two fixed heads, each
// heat-use system a link from its supply to its return node.

#include "CalcTypes.h"

#include <QHash>
#include <QSet>

#include <vector>

namespace calc {

struct THeatPipe
{
    int Id = 0;
    int Start = 0; // objects at the ends (an outlet as the object itself)
    int End = 0;
    double LengthP = 0, LengthO = 0; // m
    double DiamP = 0, DiamO = 0; // inner, mm
    double RoughP = 0.5, RoughO = 0.5; // mm
    double LossKoefP = 0; // W/(m·K) the supply line loses per kelvin above the soil; 0: normative
};

// Heat lost by a metre of insulated pipe per kelvin above the soil, W/(m·K): the normative
// figure of the inner diameter (m).
double NormativeLossKoef(double diameterM);

// System kinds (potr_systems.SysType).
namespace SysKind {
constexpr int DependentHeating = 1;
constexpr int ParallelHotWater = 2;
constexpr int MixedHotWater = 3;
constexpr int SerialHotWaterAndHeating = 4;
constexpr int OpenHotWater = 5;
constexpr int VentilationLow = 6;
constexpr int VentilationHigh = 7;
constexpr int IndependentHeating = 9;
constexpr int PreHotWaterAndHeating = 10;
constexpr int ColdWater = 11;
} // namespace SysKind
// The head a system needs at its input, m: what its data state, else an elevator's (connection
// 0) or a direct connection's.
double RequiredHead(double stated, int connection);
// Heating and ventilation follow the outdoor temperature; hot water does not.
bool FollowsOutdoor(int sysType);
// Hot water and dependent heating on one input (two-stage serial, pre-connected): each half
// is figured as a system of its own kind and the input takes both.
bool IsCombined(int sysType);

struct THeatSystem
{
    int Id = 0;
    int Consumer = 0;
    int SysType = 0;
    double Load = 0; // design heat load, Mcal/h
    double Temper = 0; // room (or supplied air, hot water) temperature, °C; 0: the schedule's
    double TempObr = 0; // return water of a hot-water system, °C; 0: the schedule's
    double RequiredHead = 0; // m
    double MixTemp = 0; // water after an elevator, °C (0: none)
    // A combined system: the design load and the temperature of its hot-water half; Load less
    // this is the heating half's, Temper its room's.
    double HotWaterLoad = 0;
    double HotWaterTemper = 0;
    bool Shut = false; // its supply or return is shut at the input: it takes nothing
    // The throttle devices at the input (washers, an elevator's nozzle), m per (t/h)²: an
    // ordinary run (mode 1) adds them to the system's own resistance.
    double DeviceS = 0;
};

// The design temperatures of the source's schedule and its cut-offs (0: none).
struct TSchedule
{
    double Tnvoz = -25; // design outdoor air
    double Tvvoz = 18; // indoor air
    double T1 = 150; // supply water at Tnvoz
    double T2 = 70; // return water at Tnvoz
    double LowCut = 0; // supply water never below
    double HighCut = 0; // supply water never above
    // Outdoor temperature to supply water temperature.
    double Supply(double outdoor) const;
    // (Tvv - t) / (Tvv - Tnvoz), not below 0.
    double Share(double outdoor, double indoor) const;
};

// The flow a system (or half) of a design load (Mcal/h) draws at the schedule's design
// temperatures, t/h: heating cools the water to the schedule's return, hot water to its own
// return temperature when it states one.
double PlanFlow(const TSchedule& sch, double load, bool heating, double tempObr);

struct THeatInput
{
    int Source = 0;
    int SourceType = 71;
    double HeadP = 0, HeadO = 0; // absolute, m
    std::vector<THeatPipe> Pipes;
    std::vector<THeatSystem> Systems;
    QHash<int, double> Geo; // ground level by object
    QSet<int> ClosedP, ClosedO; // objects (valves) that shut the supply or the return line
    TSchedule Schedule;
    double Outdoor = -25;
    bool PadTemp = false; // supply water cools towards the soil along each pipe
    double SoilTemp = 5;
    int Mode = 2; // 1: systems as resistances; 2: systems draw their plan flow
    double Tolerance = 0.001; // t/h
    int MaxIterations = 100;
};

struct THeatPipeResult
{
    int Id = 0;
    double RashodP = 0, RashodO = 0; // t/h: start→end on supply, end→start on return
    double PoteriP = 0, PoteriO = 0; // m, in the direction of the flow
    double NaporPN = 0, NaporON = 0, NaporPK = 0, NaporOK = 0, GeoN = 0, GeoK = 0; // absolute, m
    double TempPN = 0, TempPK = 0, TempON = 0, TempOK = 0;
    double VelocityP = 0, VelocityO = 0, LambdaP = 0, LambdaO = 0;
    bool StepP = false, StepO = false; // the line is shut at one of its ends
};

struct THeatNodeResult
{
    int Id = 0;
    double Geo = 0, NaporP = 0, NaporO = 0, TempP = 0, TempO = 0;
};

// The figures of a system, or of one half of a combined system.
struct THeatPart
{
    double PlanFlow = 0, Flow = 0; // t/h
    double PlanLoad = 0, Load = 0; // Mcal/h at the outdoor temperature, actual
    double TempOutPlan = 0, TempOut = 0; // water leaving it
    double Temper = 0, TempFact = 0; // required and reached room (hot water) temperature
};

struct THeatSystemResult
{
    int Id = 0;
    int Consumer = 0;
    int SysType = 0;
    bool Fed = false; // both lines reach the source
    double PlanFlow = 0; // t/h at the design temperatures
    double Flow = 0; // t/h actual
    double PlanLoad = 0; // Mcal/h at the outdoor temperature
    double Load = 0; // Mcal/h actual
    double Napor = 0; // available head, m
    double NaporP = 0, NaporO = 0, Geo = 0; // absolute, m
    double TempIn = 0; // supply water at the inlet
    double TempOutPlan = 0, TempOut = 0; // water leaving the system
    double Temper = 0, TempFact = 0; // required and reached room (hot water) temperature
    double KoefSm = 0; // elevator mixing ratio
    THeatPart HotWater, Heating; // the halves of a combined system
    double Koef() const { return PlanFlow > 0 ? Flow / PlanFlow : 0; }
    THeatPart Whole() const { return {PlanFlow, Flow, PlanLoad, Load, TempOutPlan, TempOut, Temper, TempFact}; }
};

struct THeatResult : TRunResult
{
    std::vector<THeatPipeResult> Pipes;
    std::vector<THeatNodeResult> Nodes;
    std::vector<THeatSystemResult> Systems;
    double NaporPN = 0, NaporON = 0, RashodP = 0, RashodO = 0, TempPN = 0, TempON = 0;
};

THeatResult CalcHeat(const THeatInput& in, const TProgressFn& progress = {});

} // namespace calc
