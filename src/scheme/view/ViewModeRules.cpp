/*
 * Turns the values of a row into colours, line widths, line styles and state keys, without keeping
 * anything between calls. For the coefficient rule the caller first feeds the rows to
 * TKoefLimits::Add and only then asks for colours, since the shades are scaled between the
 * collected limits. An empty optional tells the caller to leave a colour as it is.
 */
#include "scheme/view/ViewModeRules.h"

#include "platform/core/LocaleNumber.h"

#include "platform/core/Rounding.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

void TKoefLimits::Add(double koef)
{
    if (koef > 1.0) {
        MaxAbove = std::max(MaxAbove, koef);
        MinAbove = std::min(MinAbove, koef);
    } else if (koef > 0.0 && koef < 1.0) {
        MaxBelow = std::max(MaxBelow, koef);
        MinBelow = std::min(MinBelow, koef);
    }
}

std::optional<TViewColors> KoefColors(double koef, const TKoefLimits& l, double t)
{
    using namespace ViewColors;
    if (koef < 0)
        return std::nullopt;
    if (koef == 0)
        return TViewColors {Grey, GreyBorder};
    if (koef > 1 + t) {
        // A single value above 1 leaves no range to divide by, so a fixed shade is used.
        if (l.MaxAbove == l.MinAbove)
            return TViewColors {RGBToColor(250, 139, 118), NormalBorder};
        // With limits 1.5 and 2.5, a koef of 1.5 gives 225, a pale red, and 2.5 gives 0, full red.
        // A koef of 3 outside those limits gives -112.5 and falls to black below.
        const double v = (1 - (koef - l.MinAbove) / (l.MaxAbove - l.MinAbove)) * 225;
        if (!std::isfinite(v) || v < 0 || v > 255)
            return TViewColors {RGBToColor(0, 0, 0), NormalBorder};
        const int c = RoundHalfEven(v);
        return TViewColors {RGBToColor(255, c, c), NormalBorder};
    }
    if (koef < 1 - t) {
        if (l.MaxBelow == l.MinBelow)
            return TViewColors {Short, NormalBorder};
        // With limits 0.2 and 0.8, a koef of 0.5 gives s = 0.5 and the colour 135, 172, 255.
        // Values outside the limits take the nearest end shade.
        const double s = std::clamp((koef - l.MinBelow) / (l.MaxBelow - l.MinBelow), 0.0, 1.0);
        return TViewColors {RGBToColor(RoundHalfEven(s * 120) + 75, RoundHalfEven(s * 84) + 130, 255), NormalBorder};
    }
    return TViewColors {Normal, NormalBorder};
}

QString KoefLimitsText(const TKoefLimits& l)
{
    // A side without any coefficient keeps its start value of -10000 or 10000, which makes the
    // difference negative and gives 1-1.
    if (l.MaxAbove - l.MinBelow <= 0.01)
        return QStringLiteral("Пределы: 1-1");
    return QStringLiteral("Пределы: ") + LocaleNumber(l.MinBelow, 2) + QStringLiteral(" - ") +
        LocaleNumber(l.MaxAbove, 2);
}

TViewColors PerepadColors(int sposob, double napor, double perepadElev, double sopr)
{
    const double need = sposob == 0 ? perepadElev : sopr;
    // Head equal to the need counts as too little: 15 against 15 gives Short.
    if (need < napor)
        return {ViewColors::Normal, ViewColors::NormalBorder};
    return {ViewColors::Short, std::nullopt};
}

TViewColors UrovenObrColors(double geo, double potrVisota, double napor, double maxNaporObr)
{
    // Tested first, so it wins over Excess. With geo 100 and height 20, a head of 124 is short and
    // 125 is enough.
    if (geo + potrVisota + 5 > napor)
        return {ViewColors::Short, std::nullopt};
    if (napor - geo >= maxNaporObr)
        return {ViewColors::Excess, std::nullopt};
    return {ViewColors::Normal, ViewColors::NormalBorder};
}

float SpecificLoss(double rashod, double poteri, double dlina)
{
    if (rashod == 0)
        return -1;
    return static_cast<float>(std::fabs(poteri / dlina) * 1000);
}

std::optional<TColor> HydroPoteriColor(const THydroRow& r, const THydroLimits& l)
{
    const float sP = SpecificLoss(r.RashodP, r.PoteriP, r.DlinaP);
    const float sO = SpecificLoss(r.RashodO, r.PoteriO, r.DlinaO);
    const float s = std::max(sP, sO);
    // SpecificLoss gives -1 only without flow, so a maximum of -1 means that neither line flows.
    if (s == -1 && r.StepP == 0 && r.StepO == 0)
        return RGBToColor(3, 60, 250);
    const int closed = (r.StepP > 0 ? 1 : 0) + (r.StepO > 0 ? 1 : 0);
    const TColor noFlow = RGBToColor(81, 88, 164);
    switch (closed) {
    case 0:
        if (sP == -1)
            return noFlow;
        // Upper limits are inclusive: with the default limits a loss of 8 is still in the second
        // class. The return line's loss is not classed.
        if (sP <= l.UdPot0)
            return RGBToColor(129, 175, 205);
        if (sP <= l.UdPot1)
            return RGBToColor(32, 146, 98);
        if (sP <= l.UdPot2)
            return RGBToColor(255, 0, 0);
        return RGBToColor(164, 23, 23);
    case 1:
        if (sP == -1)
            return noFlow;
        return std::nullopt;
    default:
        return RGBToColor(0, 0, 0);
    }
}

int DiamWidth(double d, double maxD)
{
    if (d <= 0 || maxD <= 0)
        return 1;
    // With maxD 500, a d of 250 gives 11, while 10 gives 0.44, rounds to 0 and is raised to 1.
    return std::max(1, RoundHalfEven(22 / (maxD / d)));
}

quint8 ProkladkaStyle(int uTip, int tip)
{
    // Not given, channel, overhead, channel-less, basement or tunnel, indoors.
    static constexpr quint8 kStyles[] = {1, 2, 4, 3, 5, 5};
    const int code = uTip > 0 ? uTip : tip;
    return code >= 0 && code < 6 ? kStyles[code] : 1;
}

int ZadState(bool infoZad, int stepP, int stepO)
{
    if (infoZad)
        return 0;
    if (stepP == 0 && stepO == 0)
        return 1;
    if (stepP >= 1 && stepO >= 1)
        return 2;
    return 3;
}

QString ZadStateColorKey(int state)
{
    // The order follows the numbers ZadState returns; a state outside 0 to 3 takes the nearest
    // key.
    static const char* const kKeys[] = {"ZadInfo", "ZadOpen", "ZadClose", "ZadOpenClose"};
    return QString::fromLatin1(kKeys[std::clamp(state, 0, 3)]);
}
