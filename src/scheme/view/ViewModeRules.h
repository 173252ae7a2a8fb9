#pragma once
// The colour rules of the view modes, each a function of the values of one answered row (and
// of the limits over all rows where a rule needs them), so that they can be checked case by
// case without a server or a scheme.

#include "platform/core/Color.h"

#include <QString>

#include <optional>

// Fixed colours the rules give.
namespace ViewColors {
inline constexpr TColor Grey = RGBToColor(133, 133, 133);
inline constexpr TColor GreyBorder = RGBToColor(95, 95, 95);
inline constexpr TColor DarkGrey = RGBToColor(105, 105, 105);
inline constexpr TColor Normal = RGBToColor(30, 200, 140);
inline constexpr TColor NormalBorder = RGBToColor(8, 95, 61);
inline constexpr TColor Short = RGBToColor(73, 184, 221);
inline constexpr TColor Excess = RGBToColor(230, 0, 0);
inline constexpr TColor PipeGrey = RGBToColor(128, 128, 128);
} // namespace ViewColors

// A fill and a border; a rule that leaves the border as it is says so.
struct TViewColors
{
    TColor Fill = 0;
    std::optional<TColor> Border;
    bool operator==(const TViewColors&) const = default;
};

// The limits of the coefficient rule over every row: the largest and smallest coefficient
// above 1, and those between 0 and 1.
struct TKoefLimits
{
    double MaxAbove = -10000;
    double MinAbove = 10000;
    double MaxBelow = -10000;
    double MinBelow = 10000;
    void Add(double koef);
};

// The colours of a consumer or CTP with that coefficient (t: the half-width of the normal band
// around 1); nothing for a coefficient below 0, which keeps its colours.
std::optional<TViewColors> KoefColors(double koef, const TKoefLimits& limits, double t);
// The status text of the limits: "Пределы: 1-1", or "Пределы: 0,50 - 2,00" with the system's
// decimal separator.
QString KoefLimitsText(const TKoefLimits& limits);

// The pressure drop at the inlet: the need is the elevator's drop (connection 0) or the
// system's resistance; enough head gives the normal colours, too little the blue fill.
TViewColors PerepadColors(int sposob, double napor, double perepadElev, double sopr);

// The head in the return line: blue when it does not fill the building with 5 m to spare, red
// when it stands maxNaporObr or more above the ground, else the normal colours.
TViewColors UrovenObrColors(double geo, double potrVisota, double napor, double maxNaporObr);

// A row of the specific-head-loss mode.
struct THydroRow
{
    double RashodP = 0, RashodO = 0;
    double PoteriP = 0, PoteriO = 0;
    double DlinaP = 0, DlinaO = 0;
    double StepP = 0, StepO = 0;
};
// The class limits in mm/m (each limit belongs to its class).
struct THydroLimits
{
    float UdPot0 = 5, UdPot1 = 8, UdPot2 = 25;
};
// The specific head loss of a line in mm/m: |losses / length| x 1000 in single precision, -1
// without flow.
float SpecificLoss(double rashod, double poteri, double dlina);
// The line colour of a pipe by its row; nothing when it keeps its colour.
std::optional<TColor> HydroPoteriColor(const THydroRow& row, const THydroLimits& limits);

// The line width of a pipe of diameter d when the thickest of the answer is maxD: 22 pixels for
// the thickest, in proportion below it, at least 1.
int DiamWidth(double d, double maxD);

// The line style (TPipe's PaintStyle) of a laying code: the pipe's own code when above 0, else
// the code of its section.
quint8 ProkladkaStyle(int uTip, int tip);

// The state of a valve: 0 it only informs, 1 open, 2 closed, 3 partly open.
int ZadState(bool infoZad, int stepP, int stepO);
// The colour key of a valve state ("ZadInfo", "ZadOpen", "ZadClose", "ZadOpenClose").
QString ZadStateColorKey(int state);
