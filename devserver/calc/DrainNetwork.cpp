/*
 * Computes a gravity drain network in passes that build on one another. A breadth-first walk from
 * the facility gives each pipe it takes a direction, the discharges are summed back along that
 * order, and then each reached pipe gets its slope, inverts and fill. Consumer levels come last,
 * since they need the fill of the outlet pipe. Pipes the walk does not take keep only their id.
 */
#include "DrainNetwork.h"

#include <QSet>

#include <cmath>
#include <numbers>

namespace calc {

double ManningN(double roughMm)
{
    if (roughMm <= 0)
        return 0.013;
    // The roughness is turned from mm to m: 1 mm gives 0.001^(1/6) / 26, about 0.0122.
    return std::pow(roughMm / 1000, 1.0 / 6) / 26;
}

namespace {

// The wetted area and the flow of a round pipe at a depth over diameter.
struct TSection
{
    double Area = 0;
    double Flow = 0; // m³/s
};

TSection At(double hd, double d, double slope, double n)
{
    // The angle the water surface spans at the pipe's centre. At half depth it is pi, and the area
    // becomes pi d² / 8, half the circle.
    const double theta = 2 * std::acos(1 - 2 * hd);
    TSection s;
    s.Area = d * d / 8 * (theta - std::sin(theta));
    const double wetted = d * theta / 2;
    // A dry pipe has no wetted perimeter to divide by; its flow stays 0.
    if (wetted <= 0)
        return s;
    s.Flow = s.Area * std::pow(s.Area / wetted, 2.0 / 3) * std::sqrt(slope) / n;
    return s;
}

// Depth over diameter at which a round pipe passes the most.
constexpr double kMostAt = 0.9381;

} // namespace

TFill PartFill(double flowLps, double diamM, double slope, double n)
{
    TFill f;
    const double q = flowLps / 1000;
    // A round pipe passes more at this depth than when full, so capacity is taken here.
    f.Capacity = At(kMostAt, diamM, slope, n).Flow * 1000;
    if (q <= 0)
        return f;
    // Beyond the capacity no part-full depth carries the flow, so the pipe counts as full and the
    // velocity is over its whole section.
    if (q > f.Capacity / 1000) {
        f.Overloaded = true;
        f.HD = 1;
        f.Velocity = q / (std::numbers::pi * diamM * diamM / 4);
        return f;
    }
    // Up to this depth the flow grows with the depth, so exactly one depth fits. Above it the flow
    // falls again and a second depth could match. Sixty halvings narrow the range to about the
    // precision of a double.
    double lo = 0, hi = kMostAt;
    for (int i = 0; i < 60; ++i) {
        const double mid = (lo + hi) / 2;
        (At(mid, diamM, slope, n).Flow < q ? lo : hi) = mid;
    }
    f.HD = (lo + hi) / 2;
    f.Velocity = q / At(f.HD, diamM, slope, n).Area;
    return f;
}

double DrainSlope(const TDrainPipe& p, const QHash<int, double>& invert)
{
    if (p.Slope > 0)
        return p.Slope;
    // Without a length and both inverts there is no slope to derive; CalcDrain marks such a pipe
    // NoFall. With inverts 101.5 and 100 over 300 m the slope is 0.005.
    if (p.Length <= 0 || !invert.contains(p.Start) || !invert.contains(p.End))
        return 0;
    // The water runs from the higher invert; the slope is the fall over the length.
    return std::abs(invert.value(p.Start) - invert.value(p.End)) / p.Length;
}

TDrainResult CalcDrain(const TDrainInput& in, const TProgressFn& progress)
{
    TDrainResult r;
    if (progress)
        progress(QStringLiteral("Расчет сети водоотведения"), QStringLiteral("Сбор расходов"));
    // The tree by breadth from the facility: each object drains by the pipe it was reached through.
    QHash<int, QList<int>> at;
    for (int i = 0; i < static_cast<int>(in.Pipes.size()); ++i) {
        at[in.Pipes[i].Start].append(i);
        at[in.Pipes[i].End].append(i);
    }
    r.Pipes.resize(in.Pipes.size());
    QList<int> order {in.Facility};
    QSet<int> seen {in.Facility};
    QHash<int, int> outlet; // object -> its pipe towards the facility
    // The list grows while it is walked, hence the index and the size read anew each time.
    for (qsizetype k = 0; k < order.size(); ++k) {
        const int here = order[k];
        for (int i : at.value(here)) {
            TDrainPipeResult& x = r.Pipes[i];
            if (x.Reached)
                continue;
            const TDrainPipe& p = in.Pipes[i];
            const int other = p.Start == here ? p.End : p.Start;
            // A pipe leading to an object already seen would close a loop; it is left out, so each
            // object has one outlet and the sums below count its flow once.
            if (other <= 0 || seen.contains(other))
                continue;
            x.Reached = true;
            x.Up = other;
            x.Down = here;
            seen.insert(other);
            outlet.insert(other, i);
            order.append(other);
        }
    }
    // Flows summed from the far ends towards the facility.
    QHash<int, double> flow = in.Discharge;
    // Going backwards, every object comes after all that drain into it, so its sum is complete
    // when passed on. If 3 drains to 2 and 2 to the facility, with discharges 3 and 5, the pipes
    // carry 3 and 8. Index 0 is the facility, which has no outlet.
    for (qsizetype k = order.size() - 1; k > 0; --k) {
        const int obj = order[k];
        const int i = outlet.value(obj);
        r.Pipes[i].Rashod = flow.value(obj);
        flow[r.Pipes[i].Down] += r.Pipes[i].Rashod;
    }
    r.Rashod = flow.value(in.Facility);

    if (progress)
        progress(QStringLiteral("Расчет сети водоотведения"), QStringLiteral("Наполнение труб"));
    for (size_t i = 0; i < in.Pipes.size(); ++i) {
        const TDrainPipe& p = in.Pipes[i];
        TDrainPipeResult& x = r.Pipes[i];
        x.Id = p.Id;
        if (!x.Reached)
            continue;
        x.Slope = DrainSlope(p, in.Invert);
        x.Poteri = x.Slope * p.Length;
        // A known invert wins; otherwise the lower end is the upper one less the fall, with ground
        // level standing in for an unknown upper invert. From 100 at slope 0.01 over 50 m the
        // lower end is at 99.5.
        x.InvertDown =
            in.Invert.contains(x.Down) ? in.Invert.value(x.Down) : in.Invert.value(x.Up, in.Geo.value(x.Up)) - x.Poteri;
        // This uses InvertDown, so it must follow it. When both inverts are known, both stay as
        // given even if the pipe's own slope implies another fall.
        x.InvertUp = in.Invert.contains(x.Up) ? in.Invert.value(x.Up) : x.InvertDown + x.Poteri;
        // Water that runs where the ground rises goes ever deeper below it: past a depth an
        // open trench reaches, the laying wants a pumping station or another route.
        if (in.Geo.contains(x.Up) && in.Geo.contains(x.Down) && in.Geo.value(x.Down) > in.Geo.value(x.Up)) {
            const double depth = in.Geo.value(x.Down) - x.InvertDown;
            if (depth > kDeepestLaying)
                r.Messages.append(
                    {QStringLiteral("Участок проложен против уклона местности на глубине %1 м").arg(depth, 0, 'f', 1),
                        p.Id, ObjKind::Pipe});
        }
        // Such a pipe would make PartFill divide by zero or give no flow, so it is only shown as
        // full or empty.
        if (x.Slope <= 0 || p.Diam <= 0) {
            x.NoFall = true;
            x.HD = x.Rashod > 0 ? 1 : 0;
            r.Messages.append({QStringLiteral("Участок без уклона: наполнение не рассчитано"), p.Id, ObjKind::Pipe});
            continue;
        }
        const TFill f = PartFill(x.Rashod, p.Diam / 1000, x.Slope, ManningN(p.Rough));
        x.HD = f.HD;
        x.Velocity = f.Velocity;
        x.Overloaded = f.Overloaded;
        if (f.Overloaded)
            r.Messages.append({QStringLiteral("Участок перегружен: расход %1 л/с больше пропускной способности %2 л/с")
                                   .arg(x.Rashod, 0, 'f', 2)
                                   .arg(f.Capacity, 0, 'f', 2),
                p.Id, ObjKind::Pipe});
    }
    for (auto it = in.Discharge.cbegin(); it != in.Discharge.cend(); ++it) {
        TDrainConsumerResult c;
        c.Id = it.key();
        // A consumer the walk did not reach is still listed, with no flow and a level of 0.
        c.Rashod = seen.contains(it.key()) ? it.value() : 0;
        c.Geo = in.Geo.value(it.key());
        if (outlet.contains(it.key())) {
            const TDrainPipeResult& x = r.Pipes[outlet.value(it.key())];
            // The level is the invert at the consumer's end plus the water depth: half fill of a
            // 200 mm pipe adds 0.1 m.
            c.Napor = x.InvertUp + x.HD * in.Pipes[outlet.value(it.key())].Diam / 1000;
        }
        r.Consumers.push_back(c);
    }
    return r;
}

} // namespace calc
