#include "calc/HeatLoss.h"

#include <QMap>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace calc {

namespace {

// Linear through (x0, y0) and (x1, y1) at x; the first value when the two points coincide.
double Line(double x0, double y0, double x1, double y1, double x)
{
    return x1 == x0 ? y0 : y0 + (y1 - y0) * (x - x0) / (x1 - x0);
}

// The two neighbouring keys around x (the nearest two at either end); one key gives it twice.
std::pair<double, double> Around(const QList<double>& keys, double x)
{
    if (keys.size() == 1)
        return {keys.first(), keys.first()};
    auto hi = std::upper_bound(keys.cbegin(), keys.cend(), x);
    if (hi == keys.cbegin())
        ++hi;
    if (hi == keys.cend())
        --hi;
    return {*(hi - 1), *hi};
}

// The loss of one tabulated diameter at a temperature.
double AtTemp(const QMap<double, double>& byTemp, double temp)
{
    const QList<double> temps = byTemp.keys();
    const auto [t0, t1] = Around(temps, temp);
    return std::max(0.0, Line(t0, byTemp.value(t0), t1, byTemp.value(t1), temp));
}

} // namespace

double NormSpecificLoss(const QList<TNormLossRow>& table, double diam, double temp)
{
    QMap<double, QMap<double, double>> rows;
    for (const TNormLossRow& r : table)
        rows[r.Diam].insert(r.Temp, r.Poteri);
    if (rows.isEmpty())
        return 0;
    const QList<double> diams = rows.keys();
    const double d = std::clamp(diam, diams.first(), diams.last());
    const auto [d0, d1] = Around(diams, d);
    return Line(d0, AtTemp(rows[d0], temp), d1, AtTemp(rows[d1], temp), d);
}

double WaterDensity(double temp)
{
    static const QList<double> temps = {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150};
    static const QList<double> rho = {
        999.8, 999.7, 998.2, 995.7, 992.2, 988.0, 983.2, 977.8, 971.8, 965.3, 958.4, 951.0, 943.1, 934.8, 926.1, 917.0};
    const double t = std::clamp(temp, temps.first(), temps.last());
    const auto [t0, t1] = Around(temps, t);
    return Line(t0, rho[temps.indexOf(t0)], t1, rho[temps.indexOf(t1)], t);
}

TPipeLoss PipeLoss(const QList<TNormLossRow>& table, const TLossPipe& pipe, double coldWater)
{
    TPipeLoss r;
    r.Norm = NormSpecificLoss(table, pipe.Diam, pipe.Temp) * pipe.Length / 1000;
    r.Ras = r.Norm * pipe.Koef;
    const double d = pipe.Diam / 1000;
    const double volume = std::numbers::pi * d * d / 4 * pipe.Length;
    r.Utech = kLeakSharePerHour * volume;
    r.UtechT = r.Utech * WaterDensity(pipe.Temp) * std::max(0.0, pipe.Temp - coldWater) / 1000;
    return r;
}

} // namespace calc
