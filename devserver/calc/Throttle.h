#pragma once
// The throttle devices an adjustment run sizes at a consumer's input: washers (orifice plates)
// that take off the head the system does not need, the elevator (jet pump) of a dependent
// heating system with its nozzle and mixing chamber, and the back-pressure washer on the return
// line. Pure numerics; heads in m, flows in t/h, diameters in mm, temperatures in °C.

namespace calc {

struct TThrottleLimits
{
    double MaxNapor = 25; // the most head one nozzle or one washer takes off
    double MinSoplo = 3; // the smallest nozzle
    double MinShaiba = 3; // the smallest washer
};

// The orifice law d = 10·⁴√(G²/ΔH): the bore that takes off ΔH at the flow G; 0 without flow
// or head.
double OrificeDiameter(double flow, double head);

// The other way round: the head in m a bore of diam mm takes off per (t/h)² of the flow through
// it, (10/d)⁴; 0 for no bore.
double OrificeResistance(double diam);

struct TWashers
{
    int Count = 0;
    double Diam = 0; // each
    double Head = 0; // all of them together
};
// Washers in series taking off head: as few as keep each under MaxNapor and none below
// MinShaiba (the head shared equally); none for no head or no flow.
TWashers SizeWashers(double flow, double head, const TThrottleLimits& limits);

// The elevator's mixing coefficient u = (τ1 − τ3)/(τ3 − τ2) of the supply, mixed and return
// water; 0 when the temperatures leave nothing to mix.
double MixingCoefficient(double t1, double t3, double t2);
// The mixing chamber (throat) of an elevator: d = 8.5·⁴√(G²(1+u)²/h) for the network water G,
// the mixing coefficient u and the heating system's resistance h (devserver/README.md names
// the relation's source).
double ElevatorChamber(double flow, double u, double systemHead);
// The number of the standard elevator whose chamber is the first at least that wide (1 to 7,
// chambers 15, 20, 25, 30, 35, 47 and 59 mm); 0 for none.
int ElevatorNumber(double chamber);

struct TThrottleCase
{
    double Flow = 0; // the network water the system draws
    double Available = 0; // between the supply and the return line at the input
    double Required = 0; // what the system itself needs
    bool Elevator = false; // a dependent heating system on an elevator
    double T1 = 150, T3 = 95, T2 = 70; // supply, mixed and return water at design
    double ReturnHead = 0; // of the return line over the ground at the input
    double Height = 0; // of the building
};

struct TThrottleDevices
{
    double NaVvode = 0; // the head at the input left after the back-pressure washer
    double NaporPodpor = 0, DiamPodpor = 0; // the back-pressure washer
    double DiamKam = 0, Soplo = 0, NaporSoplo = 0; // the elevator
    int NumElev = 0;
    double KoefSm = -1; // negative: no elevator
    int Kol = 0; // the throttle washers
    double Diam = 0, NaporSh = 0;
};

// Reserve of head over the building's height that keeps its top filled, m.
constexpr double kFillReserve = 5;

// The devices of one input: a back-pressure washer when the return line's head does not keep
// the building filled (its height and the reserve) and the input has the head to spare; then
// the elevator's nozzle takes off the surplus up to MaxNapor (an elevator needs it to mix) and
// washers take off what is left, so that the system keeps exactly the head it needs.
TThrottleDevices SizeThrottles(const TThrottleCase& c, const TThrottleLimits& limits);

} // namespace calc
