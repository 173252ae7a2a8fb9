#pragma once
// A gravity wastewater network: a tree falling to its treatment facility, each pipe running
// part full by Manning's formula at its slope.

#include "CalcTypes.h"

#include <QHash>

#include <vector>

namespace calc {

struct TDrainPipe
{
    int Id = 0;
    int Start = 0, End = 0;
    double Length = 0; // m
    double Diam = 0; // inner, mm
    double Rough = 0; // mm; 0: n = 0.013
    double Slope = 0; // 0: from the inverts of the end wells
};

struct TDrainInput
{
    int Facility = 0;
    std::vector<TDrainPipe> Pipes;
    QHash<int, double> Geo; // ground level by object
    QHash<int, double> Invert; // invert level of the objects whose depth is known
    QHash<int, double> Discharge; // l/s entering at an object (a consumer's outlet)
    QHash<int, int> Kind; // message kind of the objects (1 consumer, 101 well, ...)
};

// Manning's n from the equivalent roughness by Strickler (n = k^(1/6) / 26, k in m);
// 0.013 for no roughness.
double ManningN(double roughMm);

struct TFill
{
    double HD = 0; // depth over diameter
    double Velocity = 0; // m/s
    double Capacity = 0; // l/s, the largest the pipe passes part full
    bool Overloaded = false;
};
// The fill of a round pipe passing flowLps at the slope, found by bisection of the depth.
TFill PartFill(double flowLps, double diamM, double slope, double n);

struct TDrainPipeResult
{
    int Id = 0;
    int Up = 0, Down = 0; // the objects the water comes from and goes to
    double Rashod = 0; // l/s
    double Velocity = 0, HD = 0, Slope = 0, Poteri = 0;
    double InvertUp = 0, InvertDown = 0;
    bool Overloaded = false, NoFall = false, Reached = false;
};

struct TDrainConsumerResult
{
    int Id = 0;
    double Rashod = 0; // l/s
    double Napor = 0; // level of the water at its outlet, m
    double Geo = 0;
};

struct TDrainResult
{
    std::vector<TDrainPipeResult> Pipes;
    std::vector<TDrainConsumerResult> Consumers;
    double Rashod = 0; // l/s reaching the facility
    QList<TCalcMessage> Messages;
};

// The depth of an invert below the ground beyond which a pipe laid against the fall of the
// ground gets a warning, m.
inline constexpr double kDeepestLaying = 8;

TDrainResult CalcDrain(const TDrainInput& in, const TProgressFn& progress = {});

// The slope a pipe runs at: its own, else the fall between the inverts over its length; 0: none.
double DrainSlope(const TDrainPipe& p, const QHash<int, double>& invert);

} // namespace calc
