#pragma once

// The characteristics of a source's circulation pump group against its network, in one chart:
// the pump group, the network, the pump group with the throttle that would match it to the
// network at the design flow, and the outlet of the source's heating system (the pump group less
// the loss in the boiler equipment), with the heads at the design flow as bubbles. From that
// design point the central throttle washer's diameter follows.

#include "platform/chart/Chart.h"

#include <QString>

// The inputs, as the pump group's record, the network's design values and the source's row give
// them.
struct TPumpGroupInput
{
    int Kol = 1; // number of pumps; only its low byte counts
    double Nominal = 0; // Gn: a pump's nominal flow, t/h
    double Napor = 0; // H0: a pump's head at zero flow, m
    double Sopr = 0; // S: the impeller's resistance, m·h²/t²
    int Schem = 0; // 0 parallel, any other series
    double RashodP = 0; // G: the network's design flow, t/h
    double NaporP = 0; // Hp, Ho: the supply and return head at the source, m
    double NaporO = 0;
    double Geo = 0; // the source's ground level, m
    double SoprSP = 0; // Sk: the boiler equipment's resistance
    bool Absolute = false; // heads above sea level: the return head less the ground level
    bool PumpMarks = true; // the values written at the pump group's and the outlet's bubbles
    bool NetworkMarks = true; // the value written at the network's bubble
};

// The heads at the design flow of the last build.
struct TPumpDesignPoint
{
    double RashodSeti = 0; // G
    double NaporNasos = 0; // the pump group's head at G
    double NaporPodogrev = 0; // the heating system's outlet head at G
    double NaporIstok = 0; // the network's head at G
};

enum class TPumpBuild {
    Built,
    NetworkTooHigh, // the network curve passed 1000 m: the rest and the design point not drawn
    Failed, // missing or impossible data: the series keep what they had
};

// The series of the chart, in this order.
enum TPumpSeries { kPumpCurve, kNetworkCurve, kThrottledCurve, kPumpPoint, kNetworkPoint, kOutletCurve, kOutletPoint };

// No curve has more points than this: a far design flow widens the step.
inline constexpr int kMaxCurvePoints = 1000;

// The chart with its seven series, empty, and its axes' captions.
void SetUpPumpChart(TChart& chart);

// The step of the pump curves for a pump's nominal flow: a fiftieth of the range from 0.6 to
// 1.25 nominal flows, rounded to a whole (halves to the even one), and 1 where that is not above 0.
double PumpCurveStep(double nominal);

// Builds the seven series from the inputs; the design point's values that the build reached
// are set in `point`, the others keep theirs.
TPumpBuild BuildPumpChart(const TPumpGroupInput& in, TChart& chart, TPumpDesignPoint& point);

// The text of the central washer's message for a design point, lines separated by a line break.
QString CentralWasherText(const TPumpDesignPoint& p);

inline const QString kPumpChartFailed =
    QStringLiteral("Не могу построить график. Возможно не хватает данных или введены некорректно.");
inline const QString kPumpNetworkTooHigh =
    QStringLiteral("Некорректные исходные данные для построения характеристкик!");
