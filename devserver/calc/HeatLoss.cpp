/*
 * Turns the normative loss table and a pipe's size and temperature into heat loss and leakage. The
 * table's rows are sorted once into diameters with their temperatures, and look-ups then
 * interpolate between the nearest entries. PipeLoss combines such a look-up with the water density
 * to give a section's figures. Around and Line do the interpolation for both the loss table and
 * the density table, and need keys that are sorted and not empty.
 */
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

// The indices of the two neighbouring keys around x (the nearest two at either end); one key
// gives it twice.
template <class TKeys> std::pair<std::size_t, std::size_t> Around(const TKeys& keys, double x)
{
    if (keys.size() == 1)
        return {0, 0};
    // With keys 50, 100, 150 an x of 170 ends at {1, 2} and an x of 20 at {0, 1}, so Line extends
    // the outermost segment.
    auto hi = std::upper_bound(keys.begin(), keys.end(), x);
    if (hi == keys.begin())
        ++hi;
    if (hi == keys.end())
        --hi;
    const auto i = std::size_t(hi - keys.begin());
    return {i - 1, i};
}

} // namespace

TNormLossTable::TNormLossTable(const QList<TNormLossRow>& rows)
{
    // The nested maps sort both keys and drop repeats, which the binary searches in Specific and
    // Around rely on.
    QMap<double, QMap<double, double>> byDiam;
    for (const TNormLossRow& r : rows)
        byDiam[r.Diam].insert(r.Temp, r.Poteri);
    fDiams.reserve(std::size_t(byDiam.size()));
    for (auto d = byDiam.cbegin(); d != byDiam.cend(); ++d) {
        TDiam x;
        x.Diam = d.key();
        for (auto t = d->cbegin(); t != d->cend(); ++t) {
            x.Temps.push_back(t.key());
            x.Poteri.push_back(t.value());
        }
        fDiams.push_back(std::move(x));
    }
}

double TNormLossTable::Specific(double diam, double temp) const
{
    if (fDiams.empty())
        return 0;
    // The loss of one tabulated diameter at the temperature, never below zero.
    const auto atTemp = [temp](const TDiam& d) {
        const auto [t0, t1] = Around(d.Temps, temp);
        return std::max(0.0, Line(d.Temps[t0], d.Poteri[t0], d.Temps[t1], d.Poteri[t1], temp));
    };
    // Clamping holds the edge diameter's loss outside the table, while atTemp lets the temperature
    // run beyond its range.
    const double x = std::clamp(diam, fDiams.front().Diam, fDiams.back().Diam);
    const auto hi =
        std::upper_bound(fDiams.cbegin(), fDiams.cend(), x, [](double v, const TDiam& d) { return v < d.Diam; });
    std::size_t i1 = std::size_t(hi - fDiams.cbegin()), i0 = 0;
    if (fDiams.size() == 1) {
        i1 = 0;
    } else {
        // At the largest diameter upper_bound returns the end, so the index is pulled back to the
        // last pair.
        i1 = std::clamp<std::size_t>(i1, 1, fDiams.size() - 1);
        i0 = i1 - 1;
    }
    const TDiam& d0 = fDiams[i0];
    const TDiam& d1 = fDiams[i1];
    return Line(d0.Diam, atTemp(d0), d1.Diam, atTemp(d1), x);
}

double NormSpecificLoss(const QList<TNormLossRow>& table, double diam, double temp)
{
    return TNormLossTable(table).Specific(diam, temp);
}

double WaterDensity(double temp)
{
    static const QList<double> temps = {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150};
    static const QList<double> rho = {
        999.8, 999.7, 998.2, 995.7, 992.2, 988.0, 983.2, 977.8, 971.8, 965.3, 958.4, 951.0, 943.1, 934.8, 926.1, 917.0};
    // Unlike the loss table, density is not extrapolated: 75 °C gives 974.8, and 170 °C gives the
    // 917.0 of 150 °C.
    const double t = std::clamp(temp, temps.first(), temps.last());
    const auto [t0, t1] = Around(temps, t);
    return Line(temps[qsizetype(t0)], rho[qsizetype(t0)], temps[qsizetype(t1)], rho[qsizetype(t1)], t);
}

TPipeLoss PipeLoss(const TNormLossTable& table, const TLossPipe& pipe, double coldWater)
{
    TPipeLoss r;
    r.Norm = table.Specific(pipe.Diam, pipe.Temp) * pipe.Length / 1000;
    r.Ras = r.Norm * pipe.Koef;
    const double d = pipe.Diam / 1000;
    const double volume = std::numbers::pi * d * d / 4 * pipe.Length;
    r.Utech = kLeakSharePerHour * volume;
    // For 100 mm, 100 m, 90 °C and cold water of 5 °C: 0.00196 m³/h × 965.3 × 85 / 1000 is about
    // 0.161 Mcal/h.
    r.UtechT = r.Utech * WaterDensity(pipe.Temp) * std::max(0.0, pipe.Temp - coldWater) / 1000;
    return r;
}

} // namespace calc
