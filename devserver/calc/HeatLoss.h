#pragma once
// The heat losses of a pipe section on the normative figures, the way the application server
// figures them for the heat-loss summary:
//   - the normative loss of a pipe is the specific loss of the laying kind's table (kcal per
//     metre and hour of one pipe) at the pipe's diameter and mean coolant temperature, times
//     the pipe's length; the table is interpolated linearly between its diameters (clamped to
//     its first and last one) and between its temperatures (beyond them along the nearest two,
//     never below zero, since the loss follows the head over the surroundings);
//   - the calculated loss is the normative one times the section's correction factor (1 unless
//     the section has one: aged or damaged insulation);
//   - the normative leakage is 0.25 % of the pipe's water volume per hour, and the heat it
//     carries away is its mass at the water's density times the head of the coolant over the
//     cold water (1 kcal per kg and kelvin).
// Heat comes out in Mcal/h (1 Mcal = 1000 kcal), leakage in m3/h.

#include <QList>

#include <utility>
#include <vector>

namespace calc {

// One row of a one-pipe normative table: diameter mm, mean coolant temperature °C, loss
// kcal/(m·h).
struct TNormLossRow
{
    double Diam = 0;
    double Temp = 0;
    double Poteri = 0;
};

// A normative table sorted once for the many look-ups of a network's pipes: its diameters in
// order, each with its temperatures in order (a repeated diameter and temperature keeps the last
// row's loss).
class TNormLossTable
{
public:
    TNormLossTable() = default;
    TNormLossTable(const QList<TNormLossRow>& rows); // NOLINT(google-explicit-constructor): a table is its rows
    // The specific loss at a diameter and temperature; 0 for an empty table.
    double Specific(double diam, double temp) const;

private:
    struct TDiam
    {
        double Diam = 0;
        std::vector<double> Temps, Poteri;
    };
    std::vector<TDiam> fDiams;
};

// The table's specific loss at a diameter and temperature; 0 for an empty table.
double NormSpecificLoss(const QList<TNormLossRow>& table, double diam, double temp);

// The density of water, kg/m3, at a temperature (°C) from the tabulated values, interpolated.
double WaterDensity(double temp);

inline constexpr double kLeakSharePerHour = 0.0025;

// The water a consumer's heat-use systems hold, m3 per Gcal/h of their design load: heating
// systems on radiators, and the air heaters of ventilation.
inline constexpr double kHeatingVolumePerGcal = 30;
inline constexpr double kVentilationVolumePerGcal = 8.5;
// The water a pressure regulator's protection lets off in a year, m3.
inline constexpr double kSarzVolumePerYear = 12;

// The air of rooms and of basements that pipes laid there lose their heat to, °C.
inline constexpr double kRoomAir = 18;
inline constexpr double kBasementAir = 8;

struct TLossPipe
{
    double Diam = 0; // inner, mm
    double Length = 0; // m
    double Temp = 0; // mean coolant, °C
    double Koef = 1; // the section's correction factor
};

struct TPipeLoss
{
    double Norm = 0; // Mcal/h
    double Ras = 0; // Mcal/h
    double Utech = 0; // m3/h
    double UtechT = 0; // Mcal/h
};

TPipeLoss PipeLoss(const TNormLossTable& table, const TLossPipe& pipe, double coldWater);

} // namespace calc
